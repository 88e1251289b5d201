// The signed-in landing page: the brand, the account and signing out.
import QtQuick
import Kestrow.App

RoutePage {
    id: page

    // The route made it for this page; RoutePage only knows it as an object.
    readonly property HomeViewModel vm: viewModel // qmllint disable type

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    CenteredForm {
        spacing: 16

        BrandLogo {
            anchors.horizontalCenter: parent.horizontalCenter
            size: 96
        }
        Item { width: 1; height: 8 }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Kestrow VPN"
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 28 * Theme.textScale
            font.weight: Font.Bold
        }
        Text {
            objectName: "homeEmail"
            width: parent.width
            visible: text !== ""
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideMiddle
            text: page.vm ? page.vm.email : ""
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: 15 * Theme.textScale
        }
        Item { width: 1; height: 8 }
        PrimaryButton {
            objectName: "homeSignOut"
            width: parent.width
            text: Texts.current.signOut
            iconName: "logOut"
            onActivated: page.vm.signOut()
        }
    }
}
