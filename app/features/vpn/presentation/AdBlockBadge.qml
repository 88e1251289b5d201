// The blocked ads and trackers so far, shown once at least one was blocked and only where ad blocking is
// available.
import QtQuick
import QtQuick.Layouts
import Kestrow.Core
import Kestrow.Vpn

Rectangle {
    id: badge
    objectName: "homeAdBlock"

    required property HomeViewModel vm

    visible: vm.adBlockShown
    implicitHeight: 56
    radius: 16
    // Opaque, so that the neon network behind does not show through.
    color: Qt.tint(Theme.card, Qt.rgba(0.06, 0.73, 0.51, Theme.dark ? 0.10 : 0.08))
    border.width: 1
    border.color: Qt.rgba(0.06, 0.73, 0.51, 0.35)

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 12

        AppIcon {
            name: "shieldCheck"
            size: 22
            color: "#10B981"
        }
        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignLeft
            text: Texts.current.adsTrackersBlockedShort
            elide: Text.ElideRight
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: 14 * Theme.textScale
        }
        Text {
            objectName: "homeAdBlockTotal"
            text: badge.vm.adBlockTotal
            color: Theme.success
            font.family: Theme.fontFamily
            font.pixelSize: 18 * Theme.textScale
            font.weight: Font.Bold
        }
    }
}
