// The auto-connect triggers as the settings screen shows them: the rows the feature switches offer, and
// the way to the system's own network settings.
import QtQuick
import Kestrow.Core
import Kestrow.Settings

Column {
    id: group

    // None while the screen is being taken down.
    required property AutoConnectTriggers triggers

    width: parent ? parent.width : implicitWidth
    spacing: 10
    visible: triggers !== null && triggers.offered

    SettingsSwitchTile {
        switchName: "tileReconnectOnRestart"
        visible: group.triggers !== null && group.triggers.bootOffered
        iconName: "computer"
        title: Texts.current.reconnectOnRestart
        subtitle: Texts.current.reconnectBootSub
        value: group.triggers !== null && group.triggers.boot
        onChangeRequested: enabled => group.triggers.setBoot(enabled)
    }
    SettingsSwitchTile {
        switchName: "tileAutoConnectWifi"
        visible: group.triggers !== null && group.triggers.networkOffered
        iconName: "signal"
        title: Texts.current.autoConnectWifi
        subtitle: Texts.current.autoConnectWifiSub
        value: group.triggers !== null && group.triggers.wifi
        onChangeRequested: enabled => group.triggers.setWifi(enabled)
    }
    SettingsSwitchTile {
        switchName: "tileAutoConnectMobile"
        visible: group.triggers !== null && group.triggers.networkOffered
        iconName: "phone"
        title: Texts.current.autoConnectMobile
        subtitle: Texts.current.autoConnectMobileSub
        value: group.triggers !== null && group.triggers.mobile
        onChangeRequested: enabled => group.triggers.setMobile(enabled)
    }
    SettingsTile {
        objectName: "tileAlwaysOnVpn"
        iconName: "shieldCheck"
        title: Texts.current.alwaysOnVpn
        subtitle: Texts.current.alwaysOnVpnSub
        trailingIcon: "externalLink"
        onClicked: group.triggers.openNetworkSettings()
    }
}
