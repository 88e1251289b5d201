// One row of the devices and sessions lists: an icon, a name with an optional badge, a quiet line
// beneath, and at the far end the row's action. The row of this machine or this session carries a
// coloured border.
import QtQuick
import QtQuick.Layouts
import Kestrow.Core

Rectangle {
    id: tile

    property string iconName
    property string title
    property string subtitle
    property string badge
    property color highlight: Theme.accent
    property bool highlighted: false
    default property alias action: actionSlot.data

    implicitHeight: 76
    radius: 14
    color: Theme.card
    border.width: highlighted ? 1.5 : 1
    border.color: highlighted ? highlight : Theme.divider

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 12
        spacing: 14

        Rectangle {
            Layout.preferredWidth: 44
            Layout.preferredHeight: 44
            radius: 12
            color: Qt.rgba(tile.highlight.r, tile.highlight.g, tile.highlight.b, tile.highlighted ? 0.16 : 0.1)

            AppIcon {
                anchors.centerIn: parent
                name: tile.iconName
                size: 22
                color: tile.highlighted ? tile.highlight : Theme.textSecondary
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4

            // The name keeps its length and gives way only to the badge beside it.
            Item {
                Layout.fillWidth: true
                implicitHeight: Math.max(name.implicitHeight, tag.implicitHeight)

                Text {
                    id: name
                    objectName: tile.objectName + "Name"
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, parent.width - (tag.visible ? tag.width + 8 : 0))
                    horizontalAlignment: Text.AlignLeft
                    text: tile.title
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: Theme.textPrimary
                    font.family: Theme.fontFamily
                    font.pixelSize: 15 * Theme.textScale
                    font.weight: Font.DemiBold
                }
                OutlinedTag {
                    id: tag
                    anchors.left: name.right
                    anchors.leftMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    visible: tile.badge !== ""
                    text: tile.badge
                    tint: tile.highlight
                }
            }
            Text {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignLeft
                text: tile.subtitle
                elide: Text.ElideRight
                color: Theme.textTertiary
                font.family: Theme.fontFamily
                font.pixelSize: 12.5 * Theme.textScale
            }
        }

        Item {
            id: actionSlot
            Layout.preferredWidth: childrenRect.width
            Layout.preferredHeight: childrenRect.height
        }
    }
}
