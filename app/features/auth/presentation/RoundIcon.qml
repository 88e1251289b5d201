// An icon on a soft disc of its colour, above a screen's heading.
import QtQuick
import Kestrow.Core

Rectangle {
    id: disc

    property string name
    property color tint: Theme.accent

    width: 84
    height: 84
    radius: 42
    color: Qt.rgba(tint.r, tint.g, tint.b, Theme.dark ? 0.14 : 0.12)

    AppIcon {
        anchors.centerIn: parent
        name: disc.name
        size: 40
        lineWidth: 1.7
        color: disc.tint
    }
}
