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
    readonly property bool highlighted: enabled && (visualFocus || (activeFocus && Theme.tv))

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

    Rectangle {
        objectName: "focusOutline"
        anchors.fill: parent
        z: 1
        radius: control.radius
        color: "transparent"
        border.width: 2.5
        border.color: control.highlighted ? Theme.accent
                                          : Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0)
        Behavior on border.color {
            ColorAnimation { duration: 120 }
        }
    }

    Component.onCompleted: {
        if (control.autofocus)
            control.forceActiveFocus(Qt.OtherFocusReason);
    }
}
