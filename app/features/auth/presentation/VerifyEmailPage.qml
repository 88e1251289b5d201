// Where a new account lands: it asks the user to verify the address the account was created with.
import QtQuick
import Kestrow.Core

RoutePage {
    id: page

    readonly property string email: route && route.extra ? String(route.extra) : ""

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    CenteredForm {
        spacing: 18

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 84
            height: 84
            radius: 42
            color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, Theme.dark ? 0.14 : 0.12)

            AppIcon {
                anchors.centerIn: parent
                name: "mailCheck"
                size: 40
                lineWidth: 1.7
                color: Theme.accent
            }
        }
        Text {
            objectName: "verifyEmailHeading"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: Texts.current.verifyYourEmail
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 28 * Theme.textScale
            font.weight: Font.Bold
        }
        Text {
            objectName: "verifyEmailAddress"
            width: parent.width
            visible: page.email !== ""
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WrapAnywhere
            text: page.email
            color: Theme.accent
            font.family: Theme.fontFamily
            font.pixelSize: 16 * Theme.textScale
            font.weight: Font.DemiBold
        }
        Item { width: 1; height: 6 }
        PrimaryButton {
            objectName: "verifyBackToSignIn"
            width: parent.width
            text: Texts.current.backToSignIn
            iconName: "arrowBack"
            onActivated: Router.go("/login")
        }
    }
}
