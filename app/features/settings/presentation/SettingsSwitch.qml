// The settings area's switch. It shows the stored value; flipping it asks for the other one and falls back
// to the stored value until the store has it, so it never shows a change that did not happen.
import QtQuick
import QtQuick.Templates as T
import Kestrow.Core

T.Switch {
    id: toggle

    // The stored value.
    property bool value

    signal changeRequested(bool enabled)

    implicitWidth: 48
    implicitHeight: 28
    focusPolicy: Qt.StrongFocus
    checked: value

    // Enter and Return flip it as Space does; Up and Down move on through the list it stands in.
    Keys.onReturnPressed: toggle.flip()
    Keys.onEnterPressed: toggle.flip()
    Keys.onUpPressed: toggle.nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
    Keys.onDownPressed: toggle.nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)

    function flip() {
        toggle.toggle();
        toggle.toggled();
    }

    onToggled: {
        const wanted = checked;
        checked = Qt.binding(() => toggle.value);
        toggle.changeRequested(wanted);
    }

    indicator: Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: toggle.checked ? Theme.accent : Theme.muted
        border.width: toggle.visualFocus ? 2.5 : 1
        border.color: toggle.visualFocus ? Theme.textPrimary : Theme.divider
        Behavior on color {
            enabled: !Theme.reduceMotion
            ColorAnimation { duration: 150 }
        }

        Rectangle {
            width: parent.height - 6
            height: width
            radius: width / 2
            y: 3
            x: toggle.checked === !toggle.mirrored ? parent.width - width - 3 : 3
            color: "white"
            border.width: toggle.checked ? 0 : 1
            border.color: Theme.divider
            Behavior on x {
                enabled: !Theme.reduceMotion
                NumberAnimation { duration: 150; easing.type: Easing.OutCubic }
            }
        }
    }
}
