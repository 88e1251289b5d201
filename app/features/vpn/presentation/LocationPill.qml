// The location pill under the dial: the server's location and the protocol badge while connected,
// "Choose Location" otherwise; it opens the location screen. Hidden while a connect or disconnect runs.
import QtQuick
import QtQuick.Layouts
import Kestrow.Core
import Kestrow.Vpn

FocusableTap {
    id: pill
    objectName: "homeLocationPill"

    required property HomeViewModel vm
    // The protected green, deepened on light backgrounds where the bright one would not read.
    readonly property color green: Theme.dark ? "#00FF87" : "#047857"
    readonly property color tint: vm.connected ? green : Theme.textPrimary

    visible: vm.pillShown
    radius: height / 2
    implicitHeight: 52
    implicitWidth: Math.min(row.implicitWidth + 36, 420)
    Accessible.name: vm.pillText
    Accessible.description: vm.protocolBadge
    onClicked: vm.openLocations()

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        // Opaque, so that the neon network behind does not show through.
        color: pill.vm.connected ? Qt.tint(Theme.card, Qt.rgba(0, 1, 0.53, 0.08)) : Theme.card
        border.width: 1
        border.color: pill.vm.connected ? Qt.rgba(0, 1, 0.53, 0.45) : Theme.divider
        scale: pill.pressed ? 0.98 : 1
        Behavior on scale {
            NumberAnimation { duration: 90 }
        }
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 18
        anchors.rightMargin: 18
        spacing: 10

        AppIcon {
            name: "globe"
            size: 20
            color: pill.tint
        }
        Text {
            objectName: "homeLocationText"
            Layout.fillWidth: true
            Layout.maximumWidth: 220
            horizontalAlignment: Text.AlignLeft
            text: pill.vm.pillText
            elide: Text.ElideRight
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 15 * Theme.textScale
            font.weight: Font.DemiBold
        }
        Rectangle {
            visible: pill.vm.protocolBadge !== ""
            implicitWidth: badge.implicitWidth + 14
            implicitHeight: badge.implicitHeight + 6
            radius: height / 2
            color: Qt.rgba(0, 1, 0.53, 0.14)
            Text {
                id: badge
                objectName: "homeProtocolBadge"
                anchors.centerIn: parent
                text: pill.vm.protocolBadge
                color: pill.green
                font.family: Theme.fontFamily
                font.pixelSize: 11 * Theme.textScale
                font.weight: Font.Bold
            }
        }
        AppIcon {
            name: "arrowForward"
            size: 18
            color: pill.vm.connected ? pill.tint : Theme.textSecondary
        }
    }
}
