// The stealth panel: shown only while the connection runs over the stealth protocol, engaging until the
// tunnel is up and active after. Its height opens and closes over 350 ms; one 3-second loop drives the
// shield's glow and the scan bar.
import QtQuick
import QtQuick.Layouts
import Kestrow.Core
import Kestrow.Vpn

Item {
    id: root
    objectName: "stealthPanel"

    required property StealthPanelModel panel
    property bool animating: true
    readonly property color violet: "#8B5CF6"
    readonly property color cyan: "#22D3EE"
    // 0 … 1 through each 3-second cycle.
    readonly property real cycle: (clock.seconds % 3) / 3

    readonly property real targetHeight: panel.shown ? card.implicitHeight : 0
    // The opening or closing is over and laid out: the animation ends exactly on its target, and only
    // once the layout has followed does a closed panel stop being shown.
    readonly property bool settled: implicitHeight === targetHeight && height === targetHeight

    implicitHeight: targetHeight
    // A layout lays an item whose implicit height is 0 out at its last height instead, which would leave a
    // closed panel a pixel high and shown.
    Layout.preferredHeight: implicitHeight
    // Closed, it takes no space and is not shown.
    visible: height > 0
    clip: true
    Behavior on implicitHeight {
        NumberAnimation { duration: 350; easing.type: Easing.OutCubic }
    }

    // Not a looping animation: that would ask the window for frames of its own, on top of the dial's.
    MotionTime {
        id: clock
        running: root.panel.shown && root.animating
    }

    Rectangle {
        id: card
        width: parent.width
        implicitHeight: content.implicitHeight + 28
        radius: 16
        // Tinted, yet opaque: the neon network behind must not show through the card.
        color: Qt.tint(Theme.card,
                       Qt.rgba(root.violet.r, root.violet.g, root.violet.b, Theme.dark ? 0.12 : 0.08))
        border.width: 1
        border.color: Qt.rgba(root.violet.r, root.violet.g, root.violet.b, 0.45)

        ColumnLayout {
            id: content
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 14
            spacing: 10

            RowLayout {
                Layout.fillWidth: true
                spacing: 12

                Item {
                    implicitWidth: 40
                    implicitHeight: 40
                    Rectangle {
                        anchors.centerIn: parent
                        width: 40
                        height: 40
                        radius: 20
                        color: root.violet
                        // A sine pulse over the cycle.
                        opacity: 0.18 + 0.14 * Math.sin(root.cycle * 2 * Math.PI)
                    }
                    AppIcon {
                        anchors.centerIn: parent
                        name: "shieldCheck"
                        filled: root.panel.active
                        size: 22
                        color: root.panel.active ? root.violet : Qt.lighter(root.violet, 1.3)
                    }
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 3
                    RowLayout {
                        spacing: 8
                        Text {
                            text: root.panel.title
                            color: Theme.textPrimary
                            font.family: Theme.fontFamily
                            font.pixelSize: 15 * Theme.textScale
                            font.weight: Font.Bold
                            font.letterSpacing: 1.5
                        }
                        Rectangle {
                            implicitWidth: tag.implicitWidth + 12
                            implicitHeight: tag.implicitHeight + 4
                            radius: height / 2
                            color: Qt.rgba(root.violet.r, root.violet.g, root.violet.b, 0.22)
                            Text {
                                id: tag
                                objectName: "stealthTag"
                                anchors.centerIn: parent
                                text: root.panel.tag
                                color: root.panel.active ? (Theme.dark ? "#C4B5FD" : "#6D28D9")
                                                         : (Theme.dark ? "#FCD34D" : "#B45309")
                                font.family: Theme.fontFamily
                                font.pixelSize: 10 * Theme.textScale
                                font.weight: Font.Bold
                                font.letterSpacing: Theme.letterSpacing(text, 1)
                            }
                        }
                    }
                    Text {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignLeft
                        text: root.panel.subtitle
                        // A longer language or a larger text takes a second line rather than losing words.
                        wrapMode: Text.WordWrap
                        color: Theme.textSecondary
                        font.family: Theme.fontFamily
                        font.pixelSize: 12 * Theme.textScale
                    }
                }
            }

            // The scan bar: a highlight sweeping across, half the bar wide at half speed once active.
            Rectangle {
                id: scanBar
                Layout.fillWidth: true
                implicitHeight: 4
                radius: 2
                color: Qt.rgba(root.violet.r, root.violet.g, root.violet.b, 0.2)
                clip: true
                Rectangle {
                    readonly property real travel: scanBar.width + width
                    width: scanBar.width * root.panel.scanWidth
                    height: parent.height
                    radius: 2
                    x: (root.cycle * root.panel.scanSpeed * 2 % 1) * travel - width
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: "transparent" }
                        GradientStop { position: 0.5; color: root.cyan }
                        GradientStop { position: 1; color: "transparent" }
                    }
                }
            }

            Flow {
                Layout.fillWidth: true
                spacing: 6
                Repeater {
                    model: root.panel.chips
                    delegate: Rectangle {
                        id: chip
                        required property string modelData
                        implicitWidth: chipRow.implicitWidth + 14
                        implicitHeight: chipRow.implicitHeight + 8
                        radius: 8
                        color: Theme.dark ? Qt.rgba(1, 1, 1, 0.05) : Qt.rgba(0, 0, 0, 0.04)
                        border.width: 1
                        border.color: Theme.divider
                        Row {
                            id: chipRow
                            anchors.centerIn: parent
                            spacing: 4
                            AppIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: "check"
                                size: 12
                                lineWidth: 2.4
                                color: "#10B981"
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: chip.modelData
                                color: Theme.textSecondary
                                font.family: Theme.fontFamily
                                font.pixelSize: 10 * Theme.textScale
                                font.weight: Font.DemiBold
                                font.letterSpacing: Theme.letterSpacing(text, 0.8)
                            }
                        }
                    }
                }
            }
        }
    }
}
