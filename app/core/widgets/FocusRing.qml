// The accent outline of whatever holds the keyboard focus, faded in over 120 ms. Placed inside a control
// (filling it, above its content) with the control's corner radius; `shown` says when the focus came from
// the keyboard.
import QtQuick
import Kestrow.Core

Rectangle {
    property bool shown: false

    objectName: "focusOutline"
    anchors.fill: parent
    z: 1
    color: "transparent"
    border.width: 2.5
    border.color: shown ? Theme.accent : Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0)
    Behavior on border.color {
        ColorAnimation { duration: 120 }
    }
}
