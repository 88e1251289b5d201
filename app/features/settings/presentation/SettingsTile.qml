// A rounded settings card that leads somewhere when tapped: an icon, a title (and a line under it) and a
// chevron, or — for the account's irreversible actions — a red icon and title without one.
import QtQuick
import Kestrow.Core

FocusableTap {
    id: tile

    property string iconName
    property string title
    // A line under the title; none by default.
    property string subtitle
    property bool danger: false
    // What the tile's end shows: where the tile leads.
    property string trailingIcon: "chevronForward"

    width: parent ? parent.width : implicitWidth
    implicitHeight: Math.max(56, label.implicitHeight + 28)
    radius: 14
    Accessible.name: tile.title
    Accessible.description: tile.subtitle
    arrowsMove: true

    Rectangle {
        anchors.fill: parent
        radius: tile.radius
        color: tile.hovered || tile.pressed ? Theme.muted : Theme.card
        border.width: 1
        border.color: Theme.divider
    }

    AppIcon {
        id: glyph
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        name: tile.iconName
        size: 22
        color: tile.danger ? Theme.error : Theme.accent
    }

    Column {
        id: label
        anchors.left: glyph.right
        anchors.leftMargin: 14
        anchors.right: chevron.visible ? chevron.left : parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        Text {
            width: parent.width
            horizontalAlignment: Text.AlignLeft
            text: tile.title
            wrapMode: Text.Wrap
            color: tile.danger ? Theme.error : Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 15 * Theme.textScale
            font.weight: Font.Medium
        }
        Text {
            width: parent.width
            visible: tile.subtitle.length > 0
            horizontalAlignment: Text.AlignLeft
            text: tile.subtitle
            wrapMode: Text.Wrap
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: 13 * Theme.textScale
        }
    }

    AppIcon {
        id: chevron
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        visible: !tile.danger
        name: tile.trailingIcon
        size: 18
        color: Theme.textTertiary
    }
}
