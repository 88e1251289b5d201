// The forgotten-password screen: one step at a time — the address, the mailed code, the new password
// typed twice, done — with one button that advances each step.
import QtQuick
import Kestrow.Core
import Kestrow.Auth

RoutePage {
    id: page

    // The route made it for this page; RoutePage only knows it as an object.
    readonly property PasswordResetViewModel vm: viewModel // qmllint disable type
    readonly property string step: vm ? vm.step : "email"
    // Each step's first field, or at the end the button back to sign-in.
    readonly property Item stepFocus: {
        switch (step) {
        case "email":
            return emailField.input;
        case "code":
            return codeField.input;
        case "password":
            return newPasswordField.input;
        default:
            return submitButton;
        }
    }

    firstFocus: stepFocus
    onStepFocusChanged: stepFocus.forceActiveFocus(Qt.OtherFocusReason)

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    CenteredForm {
        spacing: 16

        AuthAppBar {
            width: parent.width
            title: Texts.current.resetPassword
            backName: "forgotBack"
            onBack: page.vm.backToSignIn()
        }

        Column {
            width: parent.width
            spacing: 18
            visible: page.step === "email"

            FormHeading {
                width: parent.width
                title: Texts.current.forgotYourPassword
                body: Texts.current.resetCodeIntro
            }
            AuthTextField {
                id: emailField
                width: parent.width
                fieldName: "forgotEmail"
                label: Texts.current.emailAddress
                hint: "name@example.com"
                keyboard: "email"
                icon: "mail"
                action: "done"
                onTextChanged: {
                    if (page.vm)
                        page.vm.email = text;
                }
                onSubmitted: page.vm.submit()
            }
        }

        Column {
            width: parent.width
            spacing: 18
            visible: page.step === "code"

            FormHeading {
                width: parent.width
                title: Texts.current.enterYourCode
                body: Texts.current.codeSentTo.arg(page.vm ? page.vm.sentTo : "")
            }
            CodeField {
                id: codeField
                width: parent.width
                fieldName: "forgotCode"
                onTextChanged: {
                    if (page.vm)
                        page.vm.code = text;
                }
                onSubmitted: page.vm.submit()
            }
        }

        Column {
            width: parent.width
            spacing: 18
            visible: page.step === "password"

            FormHeading {
                width: parent.width
                title: Texts.current.setNewPassword
                body: Texts.current.setNewPasswordBody
            }
            AuthTextField {
                id: newPasswordField
                width: parent.width
                fieldName: "forgotNewPassword"
                label: Texts.current.newPassword
                obscure: true
                icon: "lock"
                nextField: confirmField.input
                onTextChanged: {
                    if (page.vm)
                        page.vm.newPassword = text;
                }
            }
            AuthTextField {
                id: confirmField
                width: parent.width
                fieldName: "forgotConfirmPassword"
                label: Texts.current.confirmPassword
                obscure: true
                icon: "lock"
                action: "done"
                onTextChanged: {
                    if (page.vm)
                        page.vm.confirmPassword = text;
                }
                onSubmitted: page.vm.submit()
            }
        }

        Column {
            width: parent.width
            spacing: 18
            visible: page.step === "done"

            RoundIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "check"
                tint: Theme.success
            }
            FormHeading {
                width: parent.width
                titleName: "forgotDoneHeading"
                title: Texts.current.passwordUpdated
                body: Texts.current.passwordUpdatedBody
            }
        }

        Item { width: 1; height: 2 }

        PrimaryButton {
            id: submitButton
            objectName: "forgotSubmit"
            width: parent.width
            text: page.step === "email" ? Texts.current.sendCode
                : page.step === "code" ? Texts.current.verifyCode
                : page.step === "password" ? Texts.current.updatePasswordAction
                : Texts.current.backToSignIn
            iconName: page.step === "done" ? "arrowBack" : "arrowForward"
            busy: page.vm !== null && page.vm.busy
            onActivated: page.vm.submit()
        }

        LinkText {
            objectName: "forgotResend"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: page.step === "code"
            enabled: page.vm !== null && !page.vm.busy
            text: Texts.current.resendCodePrompt
            onClicked: page.vm.resendCode()
        }
    }
}
