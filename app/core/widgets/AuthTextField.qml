// The labelled single-line field of the account forms: a label above, an optional leading icon, a hint,
// hidden text with an eye to reveal it, and the form's message for it underneath. Return moves to the
// next field or submits, as the form says. fieldName names the text field itself, which is what takes
// the keyboard focus.
import QtQuick
import QtQuick.Controls
import Kestrow.Core

Column {
    id: field

    property string fieldName
    property string label
    property string hint
    property bool obscure: false
    // "text", "email" or "number".
    property string keyboard: "text"
    property string errorText
    // "next" moves the focus to nextField; "done" emits submitted.
    property string action: "next"
    property Item nextField
    property string icon
    property alias text: input.text
    property alias validator: input.validator
    readonly property alias input: input
    property bool revealed: false

    signal submitted()

    spacing: 6
    // A field that hides its text has no name of its own for screen readers (Qt Quick Controls drop it),
    // so the label names the group around it, which readers announce as the field takes the focus.
    Accessible.role: Accessible.Grouping
    Accessible.name: field.label || field.hint

    function focusInput() {
        input.forceActiveFocus();
    }

    // Left, mirrored to the right in right-to-left layouts, whatever the language of the text itself.
    Text {
        width: parent.width
        horizontalAlignment: Text.AlignLeft
        text: field.label
        color: Theme.textSecondary
        font.family: Theme.fontFamily
        font.pixelSize: 13 * Theme.textScale
        font.weight: Font.Medium
    }

    TextField {
        id: input

        objectName: field.fieldName
        Accessible.name: field.label || field.hint
        Accessible.description: field.errorText
        width: parent.width
        height: 50
        color: Theme.textPrimary
        placeholderText: field.hint
        placeholderTextColor: Theme.textTertiary
        selectionColor: Theme.accent
        selectedTextColor: "white"
        font.family: Theme.fontFamily
        font.pixelSize: 15 * Theme.textScale
        echoMode: field.obscure && !field.revealed ? TextInput.Password : TextInput.Normal
        passwordCharacter: "•"
        inputMethodHints: field.keyboard === "email" ? Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                        : field.keyboard === "number" ? Qt.ImhDigitsOnly
                        : field.obscure ? Qt.ImhSensitiveData | Qt.ImhNoPredictiveText : Qt.ImhNone
        readonly property real startPadding: field.icon ? 46 : 16
        readonly property real endPadding: field.obscure ? 48 : 16
        leftPadding: field.LayoutMirroring.enabled ? endPadding : startPadding
        rightPadding: field.LayoutMirroring.enabled ? startPadding : endPadding
        verticalAlignment: TextInput.AlignVCenter

        background: Rectangle {
            radius: 12
            color: Theme.card
            border.width: input.activeFocus || field.errorText ? 1.5 : 1
            border.color: field.errorText ? Theme.error : input.activeFocus ? Theme.accent : Theme.divider
            Behavior on border.color { ColorAnimation { duration: 140 } }
        }

        onAccepted: {
            if (field.action === "next" && field.nextField)
                field.nextField.forceActiveFocus();
            else if (field.action === "done")
                field.submitted();
        }

        AppIcon {
            anchors.left: parent.left
            anchors.leftMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            visible: field.icon !== ""
            name: field.icon
            size: 19
            color: input.activeFocus ? Theme.accent : Theme.textTertiary
        }

        AbstractButton {
            id: revealButton
            objectName: field.fieldName + "Reveal"
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            width: 42
            height: 42
            visible: field.obscure
            Accessible.name: Texts.current.showPassword
            Accessible.checkable: true
            Accessible.checked: field.revealed
            // Tab reaches it after the field, so the keyboard can show the text too.
            focusPolicy: Qt.TabFocus
            onClicked: field.revealed = !field.revealed
            Keys.onReturnPressed: revealButton.clicked()
            Keys.onEnterPressed: revealButton.clicked()

            FocusRing {
                radius: 10
                shown: revealButton.visualFocus
            }

            contentItem: Item {
                AppIcon {
                    anchors.centerIn: parent
                    name: field.revealed ? "eye" : "eyeOff"
                    size: 19
                    color: Theme.textTertiary
                }
            }
            background: Item {}
        }
    }

    Text {
        width: parent.width
        visible: field.errorText !== ""
        horizontalAlignment: Text.AlignLeft
        text: field.errorText
        color: Theme.error
        wrapMode: Text.Wrap
        font.family: Theme.fontFamily
        font.pixelSize: 12.5 * Theme.textScale
    }
}
