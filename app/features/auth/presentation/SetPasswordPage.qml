// Offered after a social sign-in: a password of the account's own, so that it can still be reached
// without the social account. Closes with true once saved, false when skipped.
import QtQuick
import Kestrow.Core
import Kestrow.Auth

RoutePage {
    id: page

    // The route made it for this page; RoutePage only knows it as an object.
    readonly property SetPasswordViewModel vm: viewModel // qmllint disable type

    firstFocus: passwordField.input

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    CenteredForm {
        spacing: 16

        AuthAppBar {
            width: parent.width
            title: Texts.current.setPasswordTitle
        }
        RoundIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "lock"
        }
        FormHeading {
            width: parent.width
            body: Texts.current.setPasswordBody
        }
        AuthTextField {
            id: passwordField
            width: parent.width
            fieldName: "setPasswordNew"
            label: Texts.current.setPasswordTitle
            obscure: true
            icon: "lock"
            nextField: confirmField.input
            errorText: page.vm ? page.vm.passwordError : ""
            onTextChanged: {
                if (page.vm)
                    page.vm.password = text;
            }
        }
        AuthTextField {
            id: confirmField
            width: parent.width
            fieldName: "setPasswordConfirm"
            label: Texts.current.confirmPassword
            obscure: true
            icon: "lock"
            action: "done"
            errorText: page.vm ? page.vm.confirmError : ""
            onTextChanged: {
                if (page.vm)
                    page.vm.confirmPassword = text;
            }
            onSubmitted: page.vm.save()
        }
        Text {
            objectName: "setPasswordError"
            width: parent.width
            visible: text !== ""
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: page.vm ? page.vm.saveError : ""
            color: Theme.error
            font.family: Theme.fontFamily
            font.pixelSize: 13.5 * Theme.textScale
        }

        Item { width: 1; height: 2 }

        PrimaryButton {
            objectName: "setPasswordSubmit"
            width: parent.width
            text: Texts.current.setPasswordCta
            iconName: "check"
            busy: page.vm !== null && page.vm.saving
            onActivated: page.vm.save()
        }
        LinkText {
            objectName: "setPasswordSkip"
            anchors.horizontalCenter: parent.horizontalCenter
            enabled: page.vm !== null && !page.vm.saving
            weight: Font.Medium
            text: Texts.current.skipForNow
            onClicked: page.vm.skip()
        }
    }
}
