// Shortcuts to the locations, the devices and the settings; a tile shows only once its page exists.
import QtQuick
import QtQuick.Layouts
import Kestrow.Core
import Kestrow.Vpn

ColumnLayout {
    id: quick

    required property HomeViewModel vm

    spacing: 10

    Text {
        horizontalAlignment: Text.AlignLeft
        Layout.fillWidth: true
        text: Texts.current.quickAccess
        color: Theme.textTertiary
        font.family: Theme.fontFamily
        font.pixelSize: 11 * Theme.textScale
        font.weight: Font.DemiBold
        font.letterSpacing: Theme.letterSpacing(text, 1.6)
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 10

        QuickTile {
            objectName: "homeQuickLocations"
            Layout.fillWidth: true
            iconName: "globe"
            label: Texts.current.locations
            onClicked: quick.vm.openLocations()
        }
        QuickTile {
            objectName: "homeQuickDevices"
            Layout.fillWidth: true
            visible: Router.hasRoute("/settings/devices")
            iconName: "devices"
            label: Texts.current.devices
            onClicked: quick.vm.openDevices()
        }
        QuickTile {
            objectName: "homeQuickSettings"
            Layout.fillWidth: true
            visible: Router.hasRoute("/settings")
            iconName: "settings"
            label: Texts.current.settings
            onClicked: quick.vm.openSettings()
        }
    }
}
