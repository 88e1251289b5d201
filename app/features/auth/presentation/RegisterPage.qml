// The registration screen: names, e-mail, a strong password twice, and the two consent boxes.
import QtQuick
import QtQuick.Controls
import Kestrow.Core
import Kestrow.Auth

RoutePage {
    id: page

    // The route made it for this page; RoutePage only knows it as an object.
    readonly property RegisterViewModel vm: viewModel // qmllint disable type

    firstFocus: firstNameField.input

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    CenteredForm {
        spacing: 14

        Item {
            width: parent.width
            height: 40

            AbstractButton {
                id: backButton
                objectName: "registerBack"
                Accessible.name: Texts.current.back
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                width: 40
                height: 40
                hoverEnabled: true
                onClicked: page.vm.back()

                contentItem: Item {
                    AppIcon {
                        anchors.centerIn: parent
                        name: "arrowBack"
                        size: 22
                        color: Theme.textPrimary
                    }
                }
                background: Rectangle {
                    radius: 12
                    color: backButton.hovered ? Theme.card : "transparent"
                }
                Keys.onReturnPressed: backButton.clicked()
                Keys.onEnterPressed: backButton.clicked()

                FocusRing {
                    radius: 12
                    shown: backButton.visualFocus
                }
            }
        }

        Column {
            width: parent.width
            spacing: 6

            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: Texts.current.createAccount
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: 28 * Theme.textScale
                font.weight: Font.Bold
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: Texts.current.joinPrivacy
                color: Theme.textSecondary
                font.family: Theme.fontFamily
                font.pixelSize: 15 * Theme.textScale
            }
        }
        Item { width: 1; height: 2 }

        Row {
            width: parent.width
            spacing: 12

            AuthTextField {
                id: firstNameField
                width: (parent.width - parent.spacing) / 2
                fieldName: "registerFirstName"
                label: Texts.current.firstName
                icon: "user"
                nextField: lastNameField.input
                onTextChanged: {
                    if (page.vm)
                        page.vm.firstName = text;
                }
            }
            AuthTextField {
                id: lastNameField
                width: (parent.width - parent.spacing) / 2
                fieldName: "registerLastName"
                label: Texts.current.lastName
                nextField: emailField.input
                onTextChanged: {
                    if (page.vm)
                        page.vm.lastName = text;
                }
            }
        }
        AuthTextField {
            id: emailField
            width: parent.width
            fieldName: "registerEmail"
            label: Texts.current.emailAddress
            hint: "name@example.com"
            keyboard: "email"
            icon: "mail"
            nextField: passwordField.input
            errorText: page.vm ? page.vm.emailError : ""
            onTextChanged: {
                if (page.vm)
                    page.vm.email = text;
            }
        }
        Column {
            width: parent.width
            spacing: 6

            AuthTextField {
                id: passwordField
                width: parent.width
                fieldName: "registerPassword"
                label: Texts.current.password
                obscure: true
                icon: "lock"
                nextField: confirmField.input
                errorText: page.vm ? page.vm.passwordError : ""
                onTextChanged: {
                    if (page.vm)
                        page.vm.password = text;
                }
            }
            Text {
                width: parent.width
                wrapMode: Text.Wrap
                text: Texts.current.passwordRequirements
                color: Theme.textTertiary
                font.family: Theme.fontFamily
                font.pixelSize: 12.5 * Theme.textScale
            }
        }
        AuthTextField {
            id: confirmField
            width: parent.width
            fieldName: "registerConfirm"
            label: Texts.current.confirmPassword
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

        Item { width: 1; height: 2 }

        ConsentTermsRow {
            width: parent.width
            namePrefix: "register"
            checked: page.vm !== null && page.vm.acceptTerms
            onToggled: checked => page.vm.acceptTerms = checked
            onTermsRequested: page.vm.openTerms()
            onPrivacyRequested: page.vm.openPrivacy()
        }
        CheckRow {
            width: parent.width
            boxName: "registerDiagnostics"
            text: Texts.current.consentShareDiagnostics
            pixelSize: 13.5
            checked: page.vm !== null && page.vm.shareDiagnostics
            onToggled: checked => page.vm.shareDiagnostics = checked
        }

        Item { width: 1; height: 2 }

        PrimaryButton {
            objectName: "registerSubmit"
            width: parent.width
            text: Texts.current.createAccount
            iconName: "userPlus"
            busy: page.vm !== null && page.vm.loading
            onActivated: page.vm.submit()
        }

        SocialAuthButtons {
            width: parent.width
            vm: page.vm ? page.vm.social : null
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: Texts.current.alreadyHaveAccount
                color: Theme.textSecondary
                font.family: Theme.fontFamily
                font.pixelSize: 14 * Theme.textScale
            }
            LinkText {
                objectName: "registerSignInLink"
                anchors.verticalCenter: parent.verticalCenter
                text: Texts.current.signIn
                onClicked: page.vm.back()
            }
        }
    }

    SocialWaitingView {
        anchors.fill: parent
        vm: page.vm ? page.vm.social : null
    }
}
