// A quick-access tile: it shrinks a little while pressed and acts on release.
import QtQuick
import QtQuick.Layouts
import Kestrow.Core

FocusableTap {
    id: tile

    property string iconName
    property string label

    radius: 16
    Accessible.name: tile.label
    implicitHeight: 88
    implicitWidth: 100

    Rectangle {
        anchors.fill: parent
        radius: 16
        color: tile.hovered ? Theme.surface : Theme.card
        border.width: 1
        border.color: Theme.divider
        scale: tile.pressed ? 0.95 : 1
        Behavior on scale {
            NumberAnimation { duration: 90 }
        }

        ColumnLayout {
            anchors.centerIn: parent
            spacing: 8
            AppIcon {
                Layout.alignment: Qt.AlignHCenter
                name: tile.iconName
                size: 22
                color: Theme.accent
            }
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: tile.label
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: 13 * Theme.textScale
                font.weight: Font.DemiBold
            }
        }
    }
}
