// Asks for the password before the account goes for good. The password is handed on exactly as typed.
import QtQuick
import QtQuick.Controls
import Kestrow.Core

Popup {
    id: dialog

    signal confirmed(string password)

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(420, parent ? parent.width - 48 : 420)
    padding: 24
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    onOpened: {
        password.text = "";
        password.focusInput();
    }

    Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.55)
    }

    background: Rectangle {
        radius: 18
        color: Theme.surface
        border.width: 1
        border.color: Theme.divider
    }

    Column {
        width: dialog.availableWidth
        spacing: 14

        Text {
            width: parent.width
            horizontalAlignment: Text.AlignLeft
            wrapMode: Text.Wrap
            text: Texts.current.deleteAccount
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 20 * Theme.textScale
            font.weight: Font.Bold
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignLeft
            wrapMode: Text.Wrap
            text: Texts.current.deleteAccountWarning
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: 14 * Theme.textScale
        }
        AuthTextField {
            id: password
            width: parent.width
            fieldName: "deleteAccountPassword"
            label: Texts.current.confirmPassword
            icon: "lock"
            obscure: true
            action: "done"
            onSubmitted: confirm.clicked()
        }
        Row {
            anchors.right: parent.right
            spacing: 10

            Button {
                id: cancel
                objectName: "deleteAccountCancel"
                text: Texts.current.cancel
                flat: true
                font.family: Theme.fontFamily
                font.pixelSize: 15 * Theme.textScale
                onClicked: dialog.close()

                contentItem: Text {
                    text: cancel.text
                    font: cancel.font
                    color: Theme.textPrimary
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    implicitHeight: 44
                    implicitWidth: 96
                    radius: 12
                    color: cancel.hovered ? Theme.muted : "transparent"
                    border.width: cancel.visualFocus ? 2 : 0
                    border.color: Theme.accent
                }
            }
            Button {
                id: confirm
                objectName: "deleteAccountConfirm"
                text: Texts.current.deleteLabel
                font.family: Theme.fontFamily
                font.pixelSize: 15 * Theme.textScale
                font.weight: Font.DemiBold
                onClicked: {
                    const typed = password.text;
                    dialog.close();
                    dialog.confirmed(typed);
                }

                contentItem: Text {
                    text: confirm.text
                    font: confirm.font
                    color: "white"
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    implicitHeight: 44
                    implicitWidth: 96
                    radius: 12
                    color: confirm.down ? Qt.darker(Theme.error, 1.2) : Theme.error
                    border.width: confirm.visualFocus ? 2 : 0
                    border.color: Theme.textPrimary
                }
            }
        }
    }
}
