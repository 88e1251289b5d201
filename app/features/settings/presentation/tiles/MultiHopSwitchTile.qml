// The multi-hop tile: hidden until the backend said whether two hops are possible, and a question before
// they are switched on.
import QtQuick
import Kestrow.Core
import Kestrow.Settings

SettingsSwitchTile {
    id: tile

    // None while the screen is being taken down.
    required property MultiHopTile model

    switchName: "tileMultiHop"
    visible: model !== null && model.loaded
    iconName: "globe"
    title: Texts.current.multiHop
    subtitle: model ? model.subtitle : ""
    value: model !== null && model.value
    onChangeRequested: enabled => model.request(enabled)

    Connections {
        target: tile.model
        function onConfirmationNeeded() {
            confirm.open();
        }
    }

    ConfirmDialog {
        id: confirm
        objectName: "multiHopDialog"
        title: Texts.current.enableMultiHopTitle
        text: Texts.current.enableMultiHopBody
        confirmLabel: Texts.current.enable
        confirmName: "multiHopEnable"
        destructive: false
        onConfirmed: tile.model.confirm()
    }
}
