// The dark disc the brand mark sits on in the light theme, with a soft glow of the accent colour around it.
// Its colour is the dark theme's background on purpose: the mark is drawn for dark surroundings.
import QtQuick
import QtQuick.Shapes
import Kestrow.Core

Item {
    id: badge

    readonly property color disc: "#0F0F1A"
    property bool glow: true

    Shape {
        // The glow reaches a fifth of the size beyond the disc.
        anchors.centerIn: parent
        visible: badge.glow
        width: badge.width * 1.4
        height: width
        antialiasing: true

        ShapePath {
            strokeColor: "transparent"
            fillGradient: RadialGradient {
                centerX: badge.width * 0.7
                centerY: badge.width * 0.7
                centerRadius: badge.width * 0.7
                focalX: centerX
                focalY: centerY
                GradientStop { position: 0.6; color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.35) }
                GradientStop { position: 1.0; color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0) }
            }
            startX: 0
            startY: badge.width * 0.7
            PathArc {
                x: badge.width * 1.4
                y: badge.width * 0.7
                radiusX: badge.width * 0.7
                radiusY: badge.width * 0.7
            }
            PathArc {
                x: 0
                y: badge.width * 0.7
                radiusX: badge.width * 0.7
                radiusY: badge.width * 0.7
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: badge.disc
    }
}
