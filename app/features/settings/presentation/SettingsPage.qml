// The settings screen: the account's pages, the VPN switches, notifications, privacy, the theme, and
// signing out or deleting the account, one rounded card under the other.
import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Kestrow.Core
import Kestrow.Settings

RoutePage {
    id: page

    // The route made it for this page; RoutePage only knows it as an object.
    readonly property SettingsViewModel vm: viewModel // qmllint disable type

    firstFocus: firstTile

    // Tabbing to a tile out of view scrolls the list to it; a click needs no help.
    function reveal(item: Item) {
        for (let at = item; at; at = at.parent) {
            if (at !== tiles)
                continue;
            const flick = scroller.contentItem as Flickable;
            const top = item.mapToItem(tiles, 0, 0).y;
            const bottom = top + item.height;
            if (top < flick.contentY)
                flick.contentY = Math.max(0, top - 12);
            else if (bottom > flick.contentY + flick.height)
                flick.contentY = Math.min(tiles.height - flick.height, bottom - flick.height + 12);
            return;
        }
    }

    Connections {
        target: page.Window.window
        function onActiveFocusItemChanged() {
            const control = page.Window.activeFocusItem as T.AbstractButton;
            // Only the Tab key moves the list; focus given back when a page closes must not.
            if (control && (control.focusReason === Qt.TabFocusReason
                            || control.focusReason === Qt.BacktabFocusReason))
                page.reveal(control);
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    // Shapes drawn by the software renderer ignore the list's clipping; tiles scrolled up stay behind this.
    Rectangle {
        z: 1
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: scroller.y
        color: Theme.background
    }

    PageTitleBar {
        id: titleBar
        z: 2
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        anchors.topMargin: 16
        title: Texts.current.settings
        backName: "settingsBack"
        onBack: page.vm.back()
    }

    Spinner {
        anchors.centerIn: parent
        visible: page.vm !== null && page.vm.loading
    }

    ScrollView {
        id: scroller
        objectName: "settingsList"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: titleBar.bottom
        anchors.topMargin: 4
        anchors.bottom: parent.bottom
        visible: page.vm !== null && !page.vm.loading
        contentWidth: availableWidth
        clip: true

        Column {
            id: tiles
            x: 24
            width: scroller.availableWidth - 48
            spacing: 10
            bottomPadding: 32

            SettingsSectionHeader { title: Texts.current.account }
            SettingsTile {
                id: firstTile
                objectName: "settingsChangePassword"
                iconName: "lock"
                title: Texts.current.changePassword
                visible: Router.hasRoute("/change-password")
                onClicked: page.vm.openPage("/change-password")
            }
            SettingsTile {
                objectName: "settingsDevices"
                iconName: "devices"
                title: Texts.current.devices
                visible: Router.hasRoute("/settings/devices")
                onClicked: page.vm.openPage("/settings/devices")
            }
            SettingsTile {
                objectName: "settingsSessions"
                iconName: "sessions"
                title: Texts.current.activeSessions
                visible: Router.hasRoute("/settings/sessions")
                onClicked: page.vm.openPage("/settings/sessions")
            }

            SettingsSectionHeader { title: Texts.current.vpn }
            SettingsSwitchTile {
                switchName: "settingsKillSwitch"
                visible: page.vm !== null && page.vm.killSwitchOffered
                iconName: "shield"
                title: Texts.current.killSwitch
                subtitle: Texts.current.killSwitchSub
                value: page.vm !== null && page.vm.killSwitch
                onChangeRequested: enabled => page.vm.setKillSwitch(enabled)
            }
            SettingsSwitchTile {
                switchName: "settingsSplitTunneling"
                visible: page.vm !== null && page.vm.splitTunnelingOffered
                iconName: "split"
                title: Texts.current.splitTunneling
                subtitle: Texts.current.splitTunnelingSub
                value: page.vm !== null && page.vm.splitTunneling
                onChangeRequested: enabled => page.vm.setSplitTunneling(enabled)
            }
            SettingsTile {
                objectName: "settingsChooseApps"
                visible: page.vm !== null && page.vm.splitTunnelingOffered && page.vm.splitTunneling
                         && Router.hasRoute("/settings/split-tunnel")
                iconName: "apps"
                title: Texts.current.chooseAppsToExclude
                onClicked: page.vm.openPage("/settings/split-tunnel")
            }
            SettingsSwitchTile {
                switchName: "settingsAutoConnect"
                iconName: "bolt"
                title: Texts.current.autoConnect
                subtitle: Texts.current.autoConnectSub
                value: page.vm !== null && page.vm.autoConnect
                onChangeRequested: enabled => page.vm.setAutoConnect(enabled)
            }
            AutoConnectTriggersTiles {
                triggers: page.vm ? page.vm.autoConnectTriggers : null
            }
            SettingsSwitchTile {
                switchName: "tileBiometric"
                visible: page.vm !== null && page.vm.biometric.available
                iconName: "lock"
                title: Texts.current.biometricLogin
                subtitle: Texts.current.biometricSub
                value: page.vm !== null && page.vm.biometric.value
                onChangeRequested: enabled => page.vm.biometric.request(enabled)
            }
            MultiHopSwitchTile {
                model: page.vm ? page.vm.multiHop : null
            }

            SettingsSectionHeader { title: Texts.current.notifications }
            SettingsSwitchTile {
                switchName: "settingsNotifications"
                iconName: "bell"
                title: Texts.current.pushNotifications
                subtitle: Texts.current.notificationsSub
                value: page.vm !== null && page.vm.notifications
                onChangeRequested: enabled => page.vm.setNotifications(enabled)
            }

            SettingsSectionHeader { title: Texts.current.privacy }
            SettingsSwitchTile {
                switchName: "tileDiagnostics"
                iconName: "shieldCheck"
                title: Texts.current.shareDiagnostics
                subtitle: Texts.current.diagnosticsSub
                value: page.vm !== null && page.vm.diagnostics.value
                onChangeRequested: enabled => page.vm.diagnostics.request(enabled)
            }
            SettingsTile {
                objectName: "settingsExport"
                visible: Router.hasRoute("/settings/export")
                iconName: "download"
                title: Texts.current.exportMyData
                onClicked: page.vm.openPage("/settings/export")
            }
            SettingsTile {
                objectName: "settingsPrivacyPolicy"
                iconName: "document"
                title: Texts.current.privacyPolicy
                onClicked: page.vm.openPrivacyPolicy()
            }
            SettingsTile {
                objectName: "settingsTerms"
                iconName: "document"
                title: Texts.current.termsOfUse
                onClicked: page.vm.openTerms()
            }

            SettingsSectionHeader { title: Texts.current.appearance }
            ThemeSelector {
                mode: page.vm !== null ? page.vm.themeMode : ThemeCubit.System
                onPicked: mode => page.vm.setTheme(mode)
            }

            SettingsSectionHeader { title: Texts.current.accountActions }
            SettingsTile {
                objectName: "settingsSignOut"
                danger: true
                enabled: page.vm !== null && !page.vm.busy
                iconName: "logOut"
                title: Texts.current.signOut
                onClicked: page.vm.signOut()
            }
            SettingsTile {
                objectName: "settingsDeleteAccount"
                danger: true
                enabled: page.vm !== null && !page.vm.busy
                iconName: "trash"
                title: Texts.current.deleteAccount
                onClicked: deleteDialog.open()
            }
        }
    }

    DeleteAccountDialog {
        id: deleteDialog
        onDeletionConfirmed: password => page.vm.deleteAccount(password)
    }
}
