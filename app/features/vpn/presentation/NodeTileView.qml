// One node of the location list, from start to end: its flag, the country with the stealth and dedicated
// badges and the address or city under it, the latency, the load and the favourite star. Activating the
// tile anywhere but on the star picks the node; the star only toggles the favourite.
import QtQuick
import Kestrow.Core
import Kestrow.Vpn

FocusableTap {
    id: tile

    required property string nodeId
    required property string flag
    required property string title
    required property string protocolBadge
    required property bool dedicated
    required property string subtitle
    required property bool subtitleIsAddress
    required property bool probing
    required property bool hasLatency
    required property string latencyText
    required property color latencyColor
    required property string loadText
    required property color loadColor
    required property real loadFraction
    required property bool favorite

    signal starToggled()

    readonly property color amber: "#F59E0B"

    function followedBy(text: string, part: string): string {
        return part === "" ? text : text === "" ? part : text + ", " + part;
    }

    objectName: "node_" + nodeId
    implicitHeight: 72 * Theme.textScale
    radius: 14
    // Read out as the row shows it: where the server is and how fast it answers, then the rest.
    Accessible.name: hasLatency ? title + ", " + latencyText : title
    Accessible.description: followedBy(followedBy(subtitle, protocolBadge), loadText)
    scale: tile.down ? 0.99 : 1

    Behavior on scale {
        NumberAnimation { duration: 90 }
    }

    Rectangle {
        anchors.fill: parent
        radius: tile.radius
        color: tile.hovered ? Qt.tint(Theme.card, Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.05))
                            : Theme.card
        border.width: 1
        border.color: tile.hovered ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.45) : Theme.divider

        Behavior on border.color {
            ColorAnimation { duration: 120 }
        }
    }

    Rectangle {
        id: flagDisc
        anchors.left: parent.left
        anchors.leftMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        width: 44
        height: 44
        radius: 12
        color: Theme.muted

        Text {
            anchors.centerIn: parent
            text: tile.flag
            // Color emoji are bitmaps: drawn as they are, not as distance fields.
            renderType: Text.NativeRendering
            font.family: "Noto Color Emoji"
            font.pixelSize: 24
        }
    }

    FocusableTap {
        id: star
        objectName: "nodeStar_" + tile.nodeId
        // In a list, only the current row's star is a stop of the tab chain.
        focusPolicy: tile.focusPolicy
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        width: 40
        height: 40
        radius: 20
        Accessible.role: Accessible.CheckBox
        Accessible.name: Texts.current.favorites
        Accessible.checkable: true
        Accessible.checked: tile.favorite
        onClicked: tile.starToggled()

        Rectangle {
            anchors.fill: parent
            radius: star.radius
            color: star.hovered ? Theme.muted : "transparent"
        }
        AppIcon {
            anchors.centerIn: parent
            name: "star"
            size: 20
            filled: tile.favorite
            color: tile.favorite ? tile.amber : Theme.textTertiary
        }
    }

    LoadMeter {
        id: load
        anchors.right: star.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: tile.loadText
        tint: tile.loadColor
        fraction: tile.loadFraction
    }

    LatencyBadge {
        id: latency
        anchors.right: load.left
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        probing: tile.probing
        hasLatency: tile.hasLatency
        text: tile.latencyText
        tint: tile.latencyColor
    }

    Column {
        anchors.left: flagDisc.right
        anchors.leftMargin: 14
        anchors.right: latency.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        Row {
            id: titleRow
            width: parent.width
            spacing: 8

            readonly property real badgesWidth: (nembra.visible ? nembra.width + spacing : 0)
                                                + (dedicatedTag.visible ? dedicatedTag.width + spacing : 0)

            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, titleRow.width - titleRow.badgesWidth)
                horizontalAlignment: Text.AlignLeft
                text: tile.title
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: 15 * Theme.textScale
                font.weight: Font.DemiBold
            }
            NembraBadge {
                id: nembra
                anchors.verticalCenter: parent.verticalCenter
                visible: tile.protocolBadge !== ""
                text: tile.protocolBadge
            }
            OutlinedTag {
                id: dedicatedTag
                anchors.verticalCenter: parent.verticalCenter
                visible: tile.dedicated
                text: Texts.current.dedicatedBadge
                tint: Theme.accent
            }
        }

        Text {
            width: parent.width
            visible: text !== ""
            horizontalAlignment: Text.AlignLeft
            text: tile.subtitle
            elide: Text.ElideRight
            maximumLineCount: 1
            color: Theme.textSecondary
            // Digits of equal width, so that addresses line up from row to row.
            font.family: tile.subtitleIsAddress ? "monospace" : Theme.fontFamily
            font.pixelSize: (tile.subtitleIsAddress ? 12.5 : 13) * Theme.textScale
        }
    }
}
