// Every painted part of the home screen side by side, in the current theme: the dial in its three
// states with the rim hint, the statistics wave at two heights, over the neon network and the ambient
// background. Motion is stopped so that every run draws the same picture.
import QtQuick
import Kestrow.Core
import Kestrow.Vpn

Rectangle {
    id: gallery

    readonly property var stateColors: ["#FF2D55", "#FFB800", "#00FF87"]
    readonly property var fills: [0, 0.45, 1]
    readonly property var hints: ["TAP TO CONNECT", "CONNECTING…", ""]
    readonly property var sweeps: [0, 0.15, 0.4]

    width: 1120
    height: 620
    color: Theme.background

    AmbientBackground {
        objectName: "ambient"
        anchors.fill: parent
        firstGlow: Theme.dark ? "#2600F0FF" : "#1A0284C7"
        secondGlow: Theme.dark ? "#268B5CF6" : "#1A7C3AED"
    }

    NeonNetwork {
        objectName: "network"
        anchors.fill: parent
        running: false
        color: Theme.dark ? "#9900F0FF" : "#800284C7"
    }

    Row {
        x: 40
        y: 30
        spacing: 60

        Repeater {
            model: 3

            Item {
                id: dial

                required property int index

                width: 300
                height: 300

                DialGauge {
                    id: gauge

                    objectName: "gauge" + dial.index
                    anchors.fill: parent
                    running: false
                    color: gallery.stateColors[dial.index]
                    fill: gallery.fills[dial.index]
                    sweepSpeed: gallery.sweeps[dial.index]
                    pulsing: dial.index > 0
                    trackColor: Theme.divider
                    discColor: Theme.card
                }

                BrandLogo {
                    anchors.centerIn: parent
                    size: gauge.discRadius * 1.1
                    opacity: [0.6, 0.85, 1][dial.index]
                }

                CurvedHintText {
                    objectName: "hint" + dial.index
                    anchors.fill: parent
                    visible: text !== ""
                    text: gallery.hints[dial.index]
                    radius: gauge.trackRadius
                    atBottom: true
                    color: gauge.color
                    font.family: Theme.fontFamily
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    font.letterSpacing: 2
                }
            }
        }
    }

    Row {
        x: 40
        y: 400
        spacing: 60

        Repeater {
            model: [0.3, 1]

            Rectangle {
                id: panel

                required property real modelData

                width: 480
                height: 150
                radius: 18
                color: Theme.card
                border.color: Theme.divider

                StatisticsWave {
                    objectName: "wave" + panel.modelData
                    anchors.fill: parent
                    anchors.margins: 16
                    anchors.bottomMargin: 60
                    running: false
                    amplitude: panel.modelData
                    color: Theme.dark ? "#00FF87" : "#047857"
                }

                Text {
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 18
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "amplitude " + panel.modelData
                    color: Theme.textSecondary
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                }
            }
        }
    }
}
