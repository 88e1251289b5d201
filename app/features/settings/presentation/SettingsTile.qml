// A rounded settings card that leads somewhere when tapped: an icon, a title and a chevron, or — for the
// account's irreversible actions — a red icon and title without one.
import QtQuick
import Kestrow.Core

FocusableTap {
    id: tile

    property string iconName
    property string title
    property bool danger: false

    width: parent ? parent.width : implicitWidth
    implicitHeight: Math.max(56, label.implicitHeight + 28)
    radius: 14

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

    Text {
        id: label
        anchors.left: glyph.right
        anchors.leftMargin: 14
        anchors.right: chevron.visible ? chevron.left : parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        horizontalAlignment: Text.AlignLeft
        text: tile.title
        wrapMode: Text.Wrap
        color: tile.danger ? Theme.error : Theme.textPrimary
        font.family: Theme.fontFamily
        font.pixelSize: 15 * Theme.textScale
        font.weight: Font.Medium
    }

    AppIcon {
        id: chevron
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        visible: !tile.danger
        name: "chevronForward"
        size: 18
        color: Theme.textTertiary
    }
}
