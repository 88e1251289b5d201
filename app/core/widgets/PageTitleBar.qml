// The title bar of a page further in: a back arrow and the page's title, with room for actions at the end.
import QtQuick
import QtQuick.Layouts
import Kestrow.Core

Item {
    id: bar

    property string title
    // Names the back button for scripts.
    property string backName
    // Actions shown after the title (a copy button, "Sign Out All").
    default property alias actions: actionRow.data

    signal back()

    implicitHeight: 64

    // Content scrolled up under the bar stays hidden behind it.
    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 8

        FocusableTap {
            id: backButton
            objectName: bar.backName
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40
            radius: 20
            Accessible.name: "Back"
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
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignLeft
            text: bar.title
            elide: Text.ElideRight
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 22 * Theme.textScale
            font.weight: Font.Bold
        }
        Row {
            id: actionRow
            spacing: 8
        }
    }
}
