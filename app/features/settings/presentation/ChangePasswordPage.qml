// The password change: the current password, the new one twice, and "Update Password", which checks the
// form before anything is sent and shows a spinner while the backend changes it.
import QtQuick
import Kestrow.Core
import Kestrow.Settings

RoutePage {
    id: page

    // The route made it for this page; RoutePage only knows it as an object.
    readonly property ChangePasswordViewModel vm: viewModel // qmllint disable type

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    PageTitleBar {
        id: titleBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        anchors.topMargin: 16
        title: Texts.current.changePassword
        backName: "changePasswordBack"
        onBack: page.vm.back()
    }

    Item {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: titleBar.bottom
        anchors.bottom: parent.bottom

        CenteredForm {
            spacing: 16

            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 72
                height: 72
                radius: 36
                color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, Theme.dark ? 0.14 : 0.12)

                AppIcon {
                    anchors.centerIn: parent
                    name: "lock"
                    size: 34
                    lineWidth: 1.7
                    color: Theme.accent
                }
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: Texts.current.updateYourPassword
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: 24 * Theme.textScale
                font.weight: Font.Bold
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: Texts.current.changePasswordIntro
                color: Theme.textSecondary
                font.family: Theme.fontFamily
                font.pixelSize: 14 * Theme.textScale
            }
            AuthTextField {
                id: currentField
                width: parent.width
                fieldName: "changePasswordCurrent"
                label: Texts.current.currentPassword
                obscure: true
                icon: "lock"
                nextField: newField.input
                errorText: page.vm ? page.vm.currentPasswordError : ""
                onTextChanged: {
                    if (page.vm)
                        page.vm.currentPassword = text;
                }
            }
            Column {
                width: parent.width
                spacing: 6

                AuthTextField {
                    id: newField
                    width: parent.width
                    fieldName: "changePasswordNew"
                    label: Texts.current.newPassword
                    obscure: true
                    icon: "lock"
                    nextField: confirmField.input
                    errorText: page.vm ? page.vm.newPasswordError : ""
                    onTextChanged: {
                        if (page.vm)
                            page.vm.newPassword = text;
                    }
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignLeft
                    wrapMode: Text.Wrap
                    text: Texts.current.passwordRequirements
                    color: Theme.textTertiary
                    font.family: Theme.fontFamily
                    font.pixelSize: 12 * Theme.textScale
                }
            }
            AuthTextField {
                id: confirmField
                width: parent.width
                fieldName: "changePasswordConfirm"
                label: Texts.current.confirmNewPassword
                obscure: true
                icon: "lock"
                action: "done"
                errorText: page.vm ? page.vm.confirmPasswordError : ""
                onTextChanged: {
                    if (page.vm)
                        page.vm.confirmPassword = text;
                }
                onSubmitted: page.vm.submit()
            }
            Item { width: 1; height: 4 }
            PrimaryButton {
                objectName: "changePasswordSubmit"
                width: parent.width
                text: Texts.current.updatePassword
                iconName: "shieldCheck"
                busy: page.vm !== null && page.vm.saving
                onActivated: page.vm.submit()
            }
        }
    }
}
