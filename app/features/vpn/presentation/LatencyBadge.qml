// A node's latency: a small spinner while its probe runs, "—" when there is none, otherwise a signal icon
// and the milliseconds in the colour that rates them. Fixed in width, so the badges of a list line up.
import QtQuick
import Kestrow.Core

Rectangle {
    id: badge

    property bool probing: false
    property bool hasLatency: false
    property string text
    property color tint: Theme.textTertiary

    implicitWidth: 84
    implicitHeight: 28
    radius: height / 2
    color: hasLatency && !probing ? Qt.rgba(tint.r, tint.g, tint.b, 0.13) : Theme.muted

    Spinner {
        anchors.centerIn: parent
        visible: badge.probing
        size: 14
        color: Theme.textTertiary
    }

    Row {
        anchors.centerIn: parent
        visible: !badge.probing
        spacing: 5

        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            visible: badge.hasLatency
            name: "signal"
            size: 14
            lineWidth: 2.6
            color: badge.tint
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: badge.text
            color: badge.hasLatency ? Theme.textShade(badge.tint) : Theme.textTertiary
            font.family: Theme.fontFamily
            font.pixelSize: 12.5 * Theme.textScale
            font.weight: Font.DemiBold
        }
    }
}
