// The home screen's reminder to verify the address: nothing on the page itself, only the dialog that
// offers a new code when the reminder asks for it. Tapping outside closes it like "Verify Later".
import QtQuick
import QtQuick.Controls
import Kestrow.Core
import Kestrow.Auth

Item {
    id: banner

    required property EmailVerificationReminder viewModel

    readonly property bool dialogWanted: banner.viewModel.dialogOpen

    onDialogWantedChanged: {
        if (dialogWanted)
            dialog.open();
        else
            dialog.close();
    }

    Popup {
        id: dialog
        objectName: "verifyDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(parent ? parent.width - 48 : 400, 400)
        modal: true
        dim: true
        padding: 24
        closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
        // The keyboard moves into the dialog, on its main button, and Escape closes it.
        focus: true
        onOpened: resendButton.forceActiveFocus(Qt.OtherFocusReason)
        onClosed: banner.viewModel.dismissDialog()

        Overlay.modal: Rectangle {
            color: Qt.rgba(0, 0, 0, 0.55)
        }

        background: Rectangle {
            radius: 20
            color: Theme.surface
            border.width: 1
            border.color: Theme.divider
        }

        Column {
            width: dialog.availableWidth
            spacing: 16

            RoundIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "mailCheck"
            }
            FormHeading {
                width: parent.width
                title: Texts.current.verifyYourEmail
                body: Texts.current.verifyAddressToSecure.arg(banner.viewModel.email)
            }
            Rectangle {
                width: parent.width
                height: warning.implicitHeight + 24
                radius: 12
                color: Qt.rgba(Theme.error.r, Theme.error.g, Theme.error.b, 0.08)
                border.width: 1
                border.color: Theme.error

                Text {
                    id: warning
                    anchors.centerIn: parent
                    width: parent.width - 24
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    text: Texts.current.unverifiedEmailWarning
                    color: Theme.error
                    font.family: Theme.fontFamily
                    font.pixelSize: 13 * Theme.textScale
                }
            }
            PrimaryButton {
                id: resendButton
                objectName: "verifyDialogResend"
                width: parent.width
                text: Texts.current.resendVerificationEmail
                iconName: "mail"
                onActivated: banner.viewModel.resendFromDialog()
            }
            LinkText {
                objectName: "verifyDialogLater"
                anchors.horizontalCenter: parent.horizontalCenter
                weight: Font.Medium
                text: Texts.current.verifyLater
                onClicked: banner.viewModel.dismissDialog()
            }
        }
    }
}
