// The multi-hop tile: hidden until the backend said whether two hops are possible, and a question before
// they are switched on.
import QtQuick
import Kestrow.Settings

SettingsSwitchTile {
    id: tile

    // None while the screen is being taken down.
    required property MultiHopTile model

    switchName: "tileMultiHop"
    visible: model !== null && model.loaded
    iconName: "globe"
    title: "Multi-hop (2 hops)"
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
        title: "Enable multi-hop?"
        text: "Multi-hop routes your traffic through two servers, hiding your real IP behind an extra relay for "
              + "the highest privacy.\n\nExpect slower speeds. Recommended only when you need maximum anonymity."
        confirmLabel: "Enable"
        confirmName: "multiHopEnable"
        destructive: false
        onConfirmed: tile.model.confirm()
    }
}
