// The location screen's three tabs as one segmented control: the highlight slides to the tab chosen.
import QtQuick
import Kestrow.Core

Rectangle {
    id: bar

    property int current: 0
    readonly property var names: ["locationTabAll", "locationTabFavorites", "locationTabRecent"]
    readonly property var labels: [Texts.current.all, Texts.current.favorites, Texts.current.recent]
    readonly property real segment: (width - 8) / 3

    signal selected(int index)

    implicitHeight: 44 * Theme.textScale
    radius: 12
    color: Theme.card
    border.width: 1
    border.color: Theme.divider

    Rectangle {
        objectName: "locationTabHighlight"
        // Positions are not mirrored the way anchors and rows are: the first tab stands at the right in
        // right-to-left languages.
        x: 4 + (bar.LayoutMirroring.enabled ? 2 - bar.current : bar.current) * bar.segment
        y: 4
        width: bar.segment
        height: bar.height - 8
        radius: 9
        color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, Theme.dark ? 0.18 : 0.14)
        border.width: 1
        border.color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.35)

        Behavior on x {
            NumberAnimation { duration: 180; easing.type: Easing.OutCubic }
        }
    }

    Row {
        anchors.fill: parent
        anchors.margins: 4

        Repeater {
            model: 3

            FocusableTap {
                id: tab

                required property int index
                readonly property bool chosen: index === bar.current // qmllint disable unqualified

                objectName: bar.names[index] // qmllint disable unqualified
                width: bar.segment // qmllint disable unqualified
                height: parent.height
                radius: 9
                Accessible.role: Accessible.PageTab
                Accessible.name: bar.labels[tab.index] // qmllint disable unqualified
                Accessible.checkable: true
                Accessible.checked: tab.chosen
                onClicked: bar.selected(index) // qmllint disable unqualified

                Text {
                    anchors.centerIn: parent
                    width: parent.width - 12
                    horizontalAlignment: Text.AlignHCenter
                    text: bar.labels[tab.index] // qmllint disable unqualified
                    elide: Text.ElideRight
                    color: tab.chosen ? Theme.accentText : tab.hovered ? Theme.textPrimary : Theme.textSecondary
                    font.family: Theme.fontFamily
                    font.pixelSize: 14 * Theme.textScale
                    font.weight: tab.chosen ? Font.DemiBold : Font.Medium
                }
            }
        }
    }
}
