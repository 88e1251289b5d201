// The message bar at the bottom of the window: red for a failure, green for a confirmation. It shows
// whatever MessageBar holds and slides away when that hides; a tap dismisses it early.
import QtQuick
import Kestrow.Core

Rectangle {
    id: bar

    readonly property string text: MessageBar.text
    readonly property bool error: MessageBar.error

    objectName: "messageBar"
    width: Math.min(parent.width - 32, Math.max(280, label.implicitWidth + 40), 560)
    height: label.implicitHeight + 28
    anchors.horizontalCenter: parent.horizontalCenter
    y: MessageBar.shown ? parent.height - height - 20 : parent.height + 8
    radius: 12
    color: error ? Theme.errorFill : Theme.successFill
    opacity: MessageBar.shown ? 1 : 0
    visible: opacity > 0

    Behavior on y { NumberAnimation { duration: 220; easing.type: Easing.OutCubic } }
    Behavior on opacity { NumberAnimation { duration: 220 } }

    Text {
        id: label
        anchors.centerIn: parent
        width: Math.min(implicitWidth, bar.width - 40)
        text: bar.text
        color: "white"
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        font.family: Theme.fontFamily
        font.pixelSize: 14 * Theme.textScale
        font.weight: Font.Medium
    }

    TapHandler {
        objectName: "messageBarDismiss"
        onTapped: MessageBar.hide()
    }
}
