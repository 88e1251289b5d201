// A check box in the theme's colours, ticked with the accent; automation clicks it by its objectName. Space,
// Enter and Return toggle it.
import QtQuick
import QtQuick.Controls
import Kestrow.Core

CheckBox {
    id: box

    padding: 0
    implicitWidth: 22
    implicitHeight: 22

    indicator: Rectangle {
        width: 22
        height: 22
        radius: 6
        color: box.checked ? Theme.accent : "transparent"
        border.width: box.checked ? 0 : 1.5
        border.color: box.visualFocus ? Theme.accent : Theme.textTertiary
        Behavior on color { ColorAnimation { duration: 120 } }

        AppIcon {
            anchors.centerIn: parent
            visible: box.checked
            name: "check"
            size: 16
            lineWidth: 2.6
            color: "white"
        }
    }
    contentItem: Item {}
    Keys.onReturnPressed: box.flip()
    Keys.onEnterPressed: box.flip()

    // As a click does: the box changes and says so.
    function flip() {
        box.toggle();
        box.toggled();
    }

    FocusRing {
        anchors.margins: -4
        radius: 9
        shown: box.visualFocus
    }
}
