// A rounded settings card with a switch: icon, title, a line that explains it, and the switch showing the
// stored value. Flipping it (or tapping anywhere on the card) asks for the other value; the switch follows
// only once the new value has been stored, so it never shows a change that did not happen.
import QtQuick
import QtQuick.Templates as T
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
        onClicked: {
            toggle.toggle();
            toggle.toggled();
        }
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

    T.Switch {
        id: toggle
        objectName: tile.switchName
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: 48
        implicitHeight: 28
        focusPolicy: Qt.StrongFocus
        checked: tile.value
        Accessible.name: tile.title
        Accessible.description: tile.subtitle

        onToggled: {
            const wanted = checked;
            // Back to the stored value until the store has the new one.
            checked = Qt.binding(() => tile.value);
            tile.changeRequested(wanted);
        }

        indicator: Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: toggle.checked ? Theme.accent : Theme.muted
            border.width: toggle.visualFocus ? 2.5 : 1
            border.color: toggle.visualFocus ? Theme.textPrimary : Theme.divider
            Behavior on color {
                enabled: !Theme.reduceMotion
                ColorAnimation { duration: 150 }
            }

            Rectangle {
                width: parent.height - 6
                height: width
                radius: width / 2
                y: 3
                x: toggle.checked === !toggle.mirrored ? parent.width - width - 3 : 3
                color: "white"
                border.width: toggle.checked ? 0 : 1
                border.color: Theme.divider
                Behavior on x {
                    enabled: !Theme.reduceMotion
                    NumberAnimation { duration: 150; easing.type: Easing.OutCubic }
                }
            }
        }
    }
}
