// One row of the sidebar: an icon and a label, tinted with the accent while selected.
import QtQuick
import Kestrow.Core

FocusableTap {
    id: row

    property string iconName
    property string label
    property bool selected: false
    // Colours while not selected.
    property color iconColor: Theme.textSecondary
    property color labelColor: Theme.textPrimary

    implicitHeight: 44 * Theme.textScale
    radius: 10
    Accessible.name: row.label

    Rectangle {
        anchors.fill: parent
        radius: row.radius
        color: row.selected ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.14)
                            : row.hovered ? Theme.muted : "transparent"
    }

    AppIcon {
        id: glyph
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        name: row.iconName
        color: row.selected ? Theme.accent : row.iconColor
        size: 20
    }

    Text {
        horizontalAlignment: Text.AlignLeft
        anchors.left: glyph.right
        anchors.leftMargin: 12
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        text: row.label
        color: row.selected ? Theme.accentText : row.labelColor
        elide: Text.ElideRight
        font.family: Theme.fontFamily
        font.pixelSize: 14 * Theme.textScale
        font.weight: row.selected ? Font.DemiBold : Font.Medium
    }
}
