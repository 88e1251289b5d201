// Asks for the password before the account goes for good. The password is handed on exactly as typed.
import QtQuick
import Kestrow.Core

ConfirmDialog {
    id: dialog

    signal deletionConfirmed(string password)

    title: Texts.current.deleteAccount
    text: Texts.current.deleteAccountWarning
    confirmLabel: Texts.current.deleteLabel
    confirmName: "deleteAccountConfirm"

    onOpened: {
        password.text = "";
        password.focusInput();
    }
    onConfirmed: dialog.deletionConfirmed(password.text)

    AuthTextField {
        id: password
        width: parent.width
        fieldName: "deleteAccountPassword"
        label: Texts.current.confirmPassword
        icon: "lock"
        obscure: true
        action: "done"
        onSubmitted: {
            dialog.close();
            dialog.confirmed();
        }
    }
}
