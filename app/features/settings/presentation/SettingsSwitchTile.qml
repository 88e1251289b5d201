// A rounded settings card with a switch: icon, title, a line that explains it, and the switch showing the
// stored value. Flipping it (or tapping anywhere on the card) asks for the other value.
import QtQuick
import Kestrow.Core

Rectangle {
    id: tile

    property string iconName
    property string title
    property string subtitle
    // The stored value.
    property bool value
    // Names the switch, which is what takes the focus and reports `checked`.
    property string switchName

    signal changeRequested(bool enabled)

    width: parent ? parent.width : implicitWidth
    implicitHeight: Math.max(68, texts.implicitHeight + 28)
    radius: 14
    color: tapArea.containsMouse ? Theme.muted : Theme.card
    border.width: 1
    border.color: Theme.divider

    // Beneath the switch, so a tap on the switch itself reaches only the switch.
    MouseArea {
        id: tapArea
        anchors.fill: parent
        hoverEnabled: true
        onClicked: toggle.flip()
    }

    AppIcon {
        id: glyph
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        name: tile.iconName
        size: 22
        color: Theme.accent
    }

    Column {
        id: texts
        anchors.left: glyph.right
        anchors.leftMargin: 14
        anchors.right: toggle.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        Text {
            width: parent.width
            horizontalAlignment: Text.AlignLeft
            text: tile.title
            wrapMode: Text.Wrap
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 15 * Theme.textScale
            font.weight: Font.Medium
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignLeft
            text: tile.subtitle
            wrapMode: Text.Wrap
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: 13 * Theme.textScale
        }
    }

    SettingsSwitch {
        id: toggle
        objectName: tile.switchName
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        value: tile.value
        Accessible.name: tile.title
        Accessible.description: tile.subtitle
        onChangeRequested: enabled => tile.changeRequested(enabled)
    }
}
