// One entry of the profile drawer: an icon and a label across the drawer's width, and at its far end a red
// badge with a number while there is one to show.
import QtQuick
import Kestrow.Core

FocusableTap {
    id: row

    property string iconName
    property string label
    property color iconColor: Theme.textSecondary
    property color labelColor: Theme.textPrimary
    property string badgeName
    property int badgeCount: 0

    implicitHeight: 50 * Theme.textScale
    radius: 0
    Accessible.name: row.label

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
        anchors.right: badge.visible ? badge.left : parent.right
        anchors.rightMargin: badge.visible ? 12 : 24
        anchors.verticalCenter: parent.verticalCenter
        text: row.label
        color: row.labelColor
        elide: Text.ElideRight
        font.family: Theme.fontFamily
        font.pixelSize: 15 * Theme.textScale
        font.weight: Font.Medium
    }

    Rectangle {
        id: badge

        property alias text: count.text

        objectName: row.badgeName
        anchors.right: parent.right
        anchors.rightMargin: 24
        anchors.verticalCenter: parent.verticalCenter
        visible: row.badgeCount > 0
        width: Math.max(height, count.implicitWidth + 12)
        height: 20 * Theme.textScale
        radius: height / 2
        color: Theme.errorFill

        Text {
            id: count
            anchors.centerIn: parent
            text: String(row.badgeCount)
            color: "white"
            font.family: Theme.fontFamily
            font.pixelSize: 11 * Theme.textScale
            font.weight: Font.Bold
        }
    }
}
