// One application on the split-tunnelling screen: its icon (or its initial where it has none), its name,
// its executable's name — marked while it bypasses the tunnel — and the switch that keeps it out.
import QtQuick
import Kestrow.Core

Rectangle {
    id: row

    property string packageName
    property string label
    // An image URL; empty shows the initial instead.
    property string icon
    property string initial
    property bool excluded

    signal changeRequested(bool excluded)

    readonly property color bypassColor: Theme.dark ? "#F59E0B" : "#B45309"

    implicitHeight: Math.max(64, texts.implicitHeight + 24)
    radius: 14
    color: tapArea.containsMouse ? Theme.muted : Theme.card
    border.width: 1
    border.color: row.excluded ? row.bypassColor : Theme.divider

    MouseArea {
        id: tapArea
        anchors.fill: parent
        hoverEnabled: true
        onClicked: row.changeRequested(!row.excluded)
    }

    Rectangle {
        id: avatar
        anchors.left: parent.left
        anchors.leftMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        width: 36
        height: 36
        radius: 10
        color: row.icon.length > 0 ? "transparent" : Theme.muted

        Image {
            objectName: "splitIcon_" + row.packageName
            anchors.fill: parent
            visible: row.icon.length > 0
            source: row.icon
            sourceSize.width: 48
            sourceSize.height: 48
            fillMode: Image.PreserveAspectFit
            smooth: true
            asynchronous: true
        }
        Text {
            anchors.centerIn: parent
            visible: row.icon.length === 0
            text: row.initial
            color: Theme.accentText
            font.family: Theme.fontFamily
            font.pixelSize: 17 * Theme.textScale
            font.weight: Font.Bold
        }
    }

    Column {
        id: texts
        anchors.left: avatar.right
        anchors.leftMargin: 14
        anchors.right: toggle.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        Text {
            width: parent.width
            horizontalAlignment: Text.AlignLeft
            text: row.label
            elide: Text.ElideRight
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 15 * Theme.textScale
            font.weight: Font.Medium
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.StyledText
            text: (row.excluded ? "<font color=\"" + row.bypassColor + "\">Bypasses VPN · </font>" : "")
                  + row.packageName.replace(/&/g, "&amp;").replace(/</g, "&lt;")
            elide: Text.ElideRight
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: 12 * Theme.textScale
        }
    }

    SettingsSwitch {
        id: toggle
        objectName: "splitApp_" + row.packageName
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        value: row.excluded
        Accessible.name: row.label
        onChangeRequested: enabled => row.changeRequested(enabled)
    }
}
