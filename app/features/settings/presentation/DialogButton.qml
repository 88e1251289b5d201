// A text button of the settings area's dialogs and title bars, in one colour with a faint wash of it
// under the pointer.
import QtQuick
import Kestrow.Core

FocusableTap {
    id: button

    property color tint: Theme.accent

    radius: 10
    implicitWidth: label.implicitWidth + 28
    implicitHeight: 40

    Rectangle {
        anchors.fill: parent
        radius: button.radius
        color: Qt.rgba(button.tint.r, button.tint.g, button.tint.b, button.down ? 0.2 : button.hovered ? 0.12 : 0)
    }
    Text {
        id: label
        anchors.centerIn: parent
        text: button.text
        color: Theme.textShade(button.tint)
        font.family: Theme.fontFamily
        font.pixelSize: 14 * Theme.textScale
        font.weight: Font.DemiBold
    }
}
