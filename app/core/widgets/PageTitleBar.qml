// The title bar of a page further in: the way back, the page's title and, at the far end, the page's own
// actions (a copy button, "Sign Out All").
import QtQuick
import Kestrow.Core

Item {
    id: bar

    property string title
    property string backName
    default property alias actions: actionRow.data

    signal back()

    height: 48

    FocusableTap {
        id: backButton
        objectName: bar.backName
        anchors.left: parent.left
        anchors.leftMargin: -8
        anchors.verticalCenter: parent.verticalCenter
        width: 40
        height: 40
        radius: 20
        Accessible.name: Texts.current.back
        onClicked: bar.back()

        Rectangle {
            anchors.fill: parent
            radius: backButton.radius
            color: backButton.hovered ? Theme.muted : "transparent"
        }
        AppIcon {
            anchors.centerIn: parent
            name: "arrowBack"
            size: 22
            color: Theme.textPrimary
        }
    }

    Text {
        anchors.left: backButton.right
        anchors.leftMargin: 8
        anchors.right: actionRow.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        horizontalAlignment: Text.AlignLeft
        Accessible.role: Accessible.Heading
        Accessible.name: text
        text: bar.title
        elide: Text.ElideRight
        color: Theme.textPrimary
        font.family: Theme.fontFamily
        font.pixelSize: 22 * Theme.textScale
        font.weight: Font.Bold
    }

    Row {
        id: actionRow
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
    }
}
