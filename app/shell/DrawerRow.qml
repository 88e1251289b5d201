// One entry of the profile drawer: an icon and a label across the drawer's width.
import QtQuick
import Kestrow.Core

FocusableTap {
    id: row

    property string iconName
    property string label
    property color iconColor: Theme.textSecondary
    property color labelColor: Theme.textPrimary

    implicitHeight: 50 * Theme.textScale
    radius: 0

    Rectangle {
        anchors.fill: parent
        color: row.hovered || row.pressed ? Theme.muted : "transparent"
    }

    AppIcon {
        id: glyph
        anchors.left: parent.left
        anchors.leftMargin: 24
        anchors.verticalCenter: parent.verticalCenter
        name: row.iconName
        color: row.iconColor
        size: 22
    }

    Text {
        horizontalAlignment: Text.AlignLeft
        anchors.left: glyph.right
        anchors.leftMargin: 16
        anchors.right: parent.right
        anchors.rightMargin: 24
        anchors.verticalCenter: parent.verticalCenter
        text: row.label
        color: row.labelColor
        elide: Text.ElideRight
        font.family: Theme.fontFamily
        font.pixelSize: 15 * Theme.textScale
        font.weight: Font.Medium
    }
}
