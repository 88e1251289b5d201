// The round action at the end of a list row: one icon in one colour, a faint wash of it under the pointer.
import QtQuick
import Kestrow.Core

FocusableTap {
    id: button

    property string iconName
    property color tint: Theme.error

    width: 40
    height: 40
    radius: 20

    Rectangle {
        anchors.fill: parent
        radius: button.radius
        color: Qt.rgba(button.tint.r, button.tint.g, button.tint.b, button.down ? 0.22 : button.hovered ? 0.14 : 0)
    }
    AppIcon {
        anchors.centerIn: parent
        name: button.iconName
        size: 20
        color: button.tint
    }
}
