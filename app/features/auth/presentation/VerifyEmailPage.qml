// E-mail verification: the address (asked for only when the screen did not get one), the mailed code,
// a way to have it mailed again once the cool-down is over, and the way on to sign-in.
import QtQuick
import Kestrow.Core
import Kestrow.Auth

RoutePage {
    id: page

    // The route made it for this page; RoutePage only knows it as an object.
    readonly property VerifyEmailViewModel vm: viewModel // qmllint disable type

    firstFocus: page.addressGiven ? codeField.input : emailField.input
    readonly property bool addressGiven: vm !== null && vm.addressGiven

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    CenteredForm {
        spacing: 18

        // Pushed from the home screen's reminder, the screen leads back there.
        AuthAppBar {
            width: parent.width
            visible: Router.depth > 1
            backName: "verifyBack"
            onBack: Router.pop()
        }

        RoundIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "mailCheck"
        }
        FormHeading {
            width: parent.width
            titleName: "verifyEmailHeading"
            title: Texts.current.verifyYourEmail
        }
        Text {
            objectName: "verifyEmailMessage"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: page.addressGiven
                  ? Texts.current.codeSentToVerify.arg(page.vm.givenEmail)
                  : Texts.current.enterEmailAndCode
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: 15 * Theme.textScale
            lineHeight: 1.15
        }
        AuthTextField {
            id: emailField
            width: parent.width
            visible: !page.addressGiven
            fieldName: "verifyEmail"
            label: Texts.current.emailAddress
            hint: "name@example.com"
            keyboard: "email"
            icon: "mail"
            nextField: codeField.input
            text: page.vm ? page.vm.email : ""
            onTextChanged: {
                if (page.vm)
                    page.vm.email = text;
            }
        }
        CodeField {
            id: codeField
            width: parent.width
            fieldName: "verifyCode"
            onTextChanged: {
                if (page.vm)
                    page.vm.code = text;
            }
            onSubmitted: page.vm.verify()
        }

        Item { width: 1; height: 2 }

        PrimaryButton {
            objectName: "verifySubmit"
            width: parent.width
            text: Texts.current.verifyEmailAction
            iconName: "shieldCheck"
            busy: page.vm !== null && page.vm.busy
            onActivated: page.vm.verify()
        }
        LinkText {
            objectName: "verifyResend"
            anchors.horizontalCenter: parent.horizontalCenter
            enabled: page.vm !== null && page.vm.resendEnabled
            text: page.vm ? page.vm.resendLabel : ""
            onClicked: page.vm.resend()
        }
        LinkText {
            objectName: "verifySignIn"
            anchors.horizontalCenter: parent.horizontalCenter
            enabled: page.vm !== null && !page.vm.busy
            weight: Font.Medium
            text: Texts.current.iVerifiedSignIn
            onClicked: page.vm.signIn()
        }
    }
}
