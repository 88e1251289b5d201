// Makes its content focusable and clickable for mouse, keyboard and remote control alike: a click, Space,
// Enter or Return emits clicked. While the focus came from the keyboard (or on a television, where there is
// no pointer) the content gets an accent outline with the given corner radius, faded in over 120 ms.
// Without a clicked handler it should be disabled (enabled: false), which also takes it out of the tab
// chain.
import QtQuick
import QtQuick.Templates as T
import Kestrow.Core

T.AbstractButton {
    id: control

    property real radius: 12
    // Takes the keyboard focus when first shown.
    property bool autofocus: false
    // The current row of a list the arrow keys move through: the list hands it the focus without a
    // keyboard reason, and it shows the outline all the same.
    property bool marked: false
    // A row of a column of rows (a drawer, a picker, a settings list): Up and Down move the focus to the
    // row before and after, as Shift+Tab and Tab do.
    property bool arrowsMove: false
    readonly property bool highlighted: enabled && (visualFocus || (activeFocus && (Theme.tv || marked)))

    // A button to screen readers unless the user says otherwise; the user names it with Accessible.name,
    // since its content is drawn rather than told.
    Accessible.role: Accessible.Button
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    padding: 0
    implicitWidth: implicitContentWidth
    implicitHeight: implicitContentHeight

    Keys.onReturnPressed: control.clicked()
    Keys.onEnterPressed: control.clicked()
    Keys.onUpPressed: event => control.moveFocus(event, false)
    Keys.onDownPressed: event => control.moveFocus(event, true)

    function moveFocus(event: KeyEvent, forward: bool) {
        event.accepted = control.arrowsMove;
        if (control.arrowsMove)
            control.nextItemInFocusChain(forward).forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason);
    }

    FocusRing {
        radius: control.radius
        shown: control.highlighted
    }

    Component.onCompleted: {
        if (control.autofocus)
            control.forceActiveFocus(Qt.OtherFocusReason);
    }
}
