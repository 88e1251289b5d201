// The speed test's dial: 80 ticks on an arc of 280° from 130°, lit up to the needle's place in the phase's
// colours, a glowing marker at that place, particles circling while a test runs and a spinner while no
// transfer does. In its centre the start button before the first test, then the phase and the eased speed.
// A click starts a test from idle; while one runs the dial takes no clicks.
import QtQuick
import Kestrow.Core
import Kestrow.Tools

FocusableTap {
    id: dial

    required property SpeedTestViewModel vm // qmllint disable type
    // The view model goes before the page during its exit transition.
    readonly property string phase: dial.vm ? dial.vm.phase : "idle"
    readonly property real position: dial.vm ? dial.vm.position : 0
    readonly property real particlePhase: dial.vm ? dial.vm.particlePhase : 0

    readonly property real startAngle: 130
    readonly property real sweep: 280
    readonly property int tickCount: 80
    readonly property bool idle: dial.phase === "idle"
    readonly property color fromColour: dial.phase === "upload" ? "#a855f7" : "#22d3ee"
    readonly property color toColour: dial.phase === "upload" ? "#6366f1" : "#3b82f6"
    // Joined scripts are not spread out.
    readonly property real tracking: Language.language === "ar" || Language.language === "hi" ? 0 : 1
    readonly property real radiusOut: Math.min(width, height) / 2 - 6

    function mix(a, b, t) {
        return Qt.rgba(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1);
    }

    objectName: "speedGauge"
    radius: width / 2
    enabled: dial.idle
    Accessible.name: Texts.current.go
    onClicked: dial.vm?.start()

    // The delegates below read the dial by its id.
    // qmllint disable unqualified
    Repeater {
        model: dial.tickCount

        Item {
            id: tick

            required property int index
            readonly property real fraction: index / (dial.tickCount - 1)
            readonly property bool lit: fraction <= dial.position && dial.position > 0

            anchors.fill: parent
            rotation: dial.startAngle + dial.sweep * fraction + 90

            Rectangle {
                x: (parent.width - width) / 2
                y: parent.height / 2 - dial.radiusOut
                width: 3
                height: tick.index % 8 === 0 ? 16 : 9
                radius: 1.5
                color: tick.lit ? dial.mix(dial.fromColour, dial.toColour, tick.fraction) : Theme.divider
            }
        }
    }

    // The marker at the needle's place.
    Item {
        anchors.fill: parent
        visible: !dial.idle
        rotation: dial.startAngle + dial.sweep * dial.position + 90

        Rectangle {
            x: (parent.width - width) / 2
            y: parent.height / 2 - dial.radiusOut - 4
            width: 14
            height: 14
            radius: 7
            color: dial.mix(dial.fromColour, dial.toColour, dial.position)
            border.width: 3
            border.color: Qt.rgba(color.r, color.g, color.b, 0.35)
        }
    }

    Repeater {
        model: dial.phase === "idle" || dial.phase === "done" ? 0 : 36

        Rectangle {
            id: particle

            required property int index
            // Each particle is a step further along the shared way out (or in) and round.
            readonly property real way: (index / 36 + dial.particlePhase) % 1
            readonly property real angle: (index * 10 + dial.particlePhase * 90) * Math.PI / 180
            readonly property real distance: dial.radiusOut * (0.45 + 0.4 * way)

            width: 4
            height: 4
            radius: 2
            color: dial.fromColour
            opacity: 0.55 * Math.sin(way * Math.PI)
            x: dial.width / 2 + Math.cos(angle) * distance - 2
            y: dial.height / 2 + Math.sin(angle) * distance - 2
        }
    }

    // qmllint enable unqualified

    Spinner {
        anchors.centerIn: parent
        size: dial.radiusOut * 1.3
        color: Qt.rgba(dial.fromColour.r, dial.fromColour.g, dial.fromColour.b, 0.5)
        visible: dial.phase === "ping"
    }

    // The start button.
    Rectangle {
        anchors.centerIn: parent
        visible: dial.idle
        width: dial.radiusOut * 0.9
        height: width
        radius: width / 2
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.fillUnderWhite("#22d3ee") }
            GradientStop { position: 1; color: Theme.fillUnderWhite("#3b82f6") }
        }
        opacity: dial.hovered ? 0.9 : 1

        Text {
            anchors.centerIn: parent
            text: Texts.current.go.toUpperCase()
            color: "white"
            font.family: Theme.fontFamily
            font.pixelSize: 30 * Theme.textScale
            font.weight: Font.Bold
        }
    }

    Column {
        anchors.centerIn: parent
        visible: !dial.idle
        spacing: 2

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: dial.phase === "ping" ? Texts.current.ping.toUpperCase()
                : dial.phase === "upload" ? Texts.current.upload.toUpperCase()
                : Texts.current.download.toUpperCase()
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: 13 * Theme.textScale
            font.weight: Font.DemiBold
            font.letterSpacing: 1.5 * dial.tracking
        }
        Text {
            objectName: "speedValue"
            anchors.horizontalCenter: parent.horizontalCenter
            text: dial.vm ? dial.vm.shownSpeedText : ""
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 52 * Theme.textScale
            font.weight: Font.Bold
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: Texts.current.megabitsPerSecond
            color: Theme.textTertiary
            font.family: Theme.fontFamily
            font.pixelSize: 14 * Theme.textScale
        }
    }
}
