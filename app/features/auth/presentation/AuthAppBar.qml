// The top row of a pushed account screen: a way back (when it has a name) and the screen's title.
import QtQuick
import QtQuick.Controls
import Kestrow.Core

Item {
    id: bar

    property string title
    // The back button's automation name; without one there is no back button.
    property string backName

    signal back()

    height: 44

    AbstractButton {
        id: backButton
        objectName: bar.backName
        Accessible.name: Texts.current.back
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        width: 40
        height: 40
        visible: bar.backName !== ""
        hoverEnabled: true
        onClicked: bar.back()

        contentItem: Item {
            AppIcon {
                anchors.centerIn: parent
                name: "arrowBack"
                size: 22
                color: Theme.textPrimary
            }
        }
        background: Rectangle {
            radius: 12
            color: backButton.hovered ? Theme.card : "transparent"
        }
        Keys.onReturnPressed: backButton.clicked()
        Keys.onEnterPressed: backButton.clicked()

        FocusRing {
            radius: 12
            shown: backButton.visualFocus
        }
    }
    Text {
        anchors.centerIn: parent
        width: parent.width - 2 * 48
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        Accessible.role: Accessible.Heading
        Accessible.name: text
        text: bar.title
        color: Theme.textPrimary
        font.family: Theme.fontFamily
        font.pixelSize: 17 * Theme.textScale
        font.weight: Font.DemiBold
    }
}
