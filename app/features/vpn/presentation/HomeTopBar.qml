// The home screen's top bar: the drawer's menu button (narrow windows only), the user's avatar or the
// brand logo before the session is known, the title and the settings button.
import QtQuick
import QtQuick.Layouts
import Kestrow.Core
import Kestrow.Shell
import Kestrow.Vpn

Item {
    id: bar

    required property HomeViewModel vm
    property bool menuShown: true

    signal menuRequested()

    implicitHeight: 64

    ProfileDrawerModel {
        id: profile
        session: bar.vm ? bar.vm.session : null
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 12

        RoundIconButton {
            objectName: "homeMenu"
            visible: bar.menuShown
            iconName: "menu"
            Accessible.name: Texts.current.menu
            onClicked: bar.menuRequested()
        }
        ProfileAvatar {
            objectName: "homeAvatar"
            visible: profile.hasUser
            size: 36
            initials: profile.initials
            avatarColor: profile.avatarColor
        }
        BrandLogo {
            visible: !profile.hasUser
            size: 36
        }
        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignLeft
            text: "Kestrow VPN"
            elide: Text.ElideRight
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 19 * Theme.textScale
            font.weight: Font.Bold
        }
        RoundIconButton {
            objectName: "homeSettings"
            visible: Router.hasRoute("/settings")
            iconName: "settings"
            Accessible.name: Texts.current.settings
            onClicked: bar.vm.openSettings()
        }
    }
}
