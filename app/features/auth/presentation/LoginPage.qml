// The sign-in screen: brand, e-mail and password, remember me, and the ways to a new account or a reset.
import QtQuick
import Kestrow.Core
import Kestrow.Auth

RoutePage {
    id: page

    // The route made it for this page; RoutePage only knows it as an object.
    readonly property SignInViewModel vm: viewModel // qmllint disable type

    firstFocus: emailField.input

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    CenteredForm {
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12

            BrandLogo {
                anchors.verticalCenter: parent.verticalCenter
                size: 44
                glow: false
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "Kestrow VPN"
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: 22 * Theme.textScale
                font.weight: Font.Bold
            }
        }
        Item { width: 1; height: 4 }
        Column {
            width: parent.width
            spacing: 6

            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: Texts.current.welcomeBack
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: 28 * Theme.textScale
                font.weight: Font.Bold
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: Texts.current.signInToAccount
                color: Theme.textSecondary
                font.family: Theme.fontFamily
                font.pixelSize: 15 * Theme.textScale
            }
        }
        Item { width: 1; height: 4 }

        AuthTextField {
            id: emailField
            width: parent.width
            fieldName: "loginEmail"
            label: Texts.current.emailAddress
            hint: "name@example.com"
            keyboard: "email"
            icon: "mail"
            action: "next"
            nextField: passwordField.input
            errorText: page.vm ? page.vm.emailError : ""
            text: page.vm ? page.vm.email : ""
            onTextChanged: {
                if (page.vm)
                    page.vm.email = text;
            }
        }
        AuthTextField {
            id: passwordField
            width: parent.width
            fieldName: "loginPassword"
            label: Texts.current.password
            obscure: true
            icon: "lock"
            action: "done"
            errorText: page.vm ? page.vm.passwordError : ""
            onTextChanged: {
                if (page.vm)
                    page.vm.password = text;
            }
            onSubmitted: page.vm.submit()
        }

        Item {
            width: parent.width
            height: Math.max(remember.implicitHeight, forgot.implicitHeight)

            CheckRow {
                id: remember
                anchors.left: parent.left
                anchors.right: forgot.visible ? forgot.left : parent.right
                anchors.rightMargin: forgot.visible ? 12 : 0
                anchors.verticalCenter: parent.verticalCenter
                boxName: "loginRememberMe"
                text: Texts.current.rememberMe
                checked: page.vm !== null && page.vm.rememberMe
                onToggled: checked => page.vm.rememberMe = checked
            }
            LinkText {
                id: forgot
                objectName: "loginForgotPassword"
                // Offered once this build has the page that resets a password.
                visible: Router.hasRoute("/forgot-password")
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: Texts.current.forgotPassword
                onClicked: page.vm.openForgotPassword()
            }
        }

        Item { width: 1; height: 2 }

        PrimaryButton {
            objectName: "loginSubmit"
            width: parent.width
            text: Texts.current.signIn
            iconName: "unlock"
            busy: page.vm !== null && page.vm.loading
            onActivated: page.vm.submit()
        }

        SocialAuthButtons {
            width: parent.width
            vm: page.vm ? page.vm.social : null
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 0

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: Texts.current.dontHaveAccount
                color: Theme.textSecondary
                font.family: Theme.fontFamily
                font.pixelSize: 14 * Theme.textScale
            }
            LinkText {
                objectName: "loginRegisterLink"
                anchors.verticalCenter: parent.verticalCenter
                text: Texts.current.signUp
                onClicked: page.vm.openRegister()
            }
        }
    }

    SocialWaitingView {
        anchors.fill: parent
        vm: page.vm ? page.vm.social : null
    }
}
