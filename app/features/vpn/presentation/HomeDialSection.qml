// The dial and what stands under it: the gauge in the state's colour with the brand animation inside and
// the hint along its rim, the status label, the connection timer or the exposure notice, and the stealth
// panel. A tap (or Enter and Space) connects or disconnects; while busy the view model ignores it.
import QtQuick
import QtQuick.Layouts
import Kestrow.Core
import Kestrow.Vpn

ColumnLayout {
    id: section

    required property HomeViewModel vm
    property bool animating: true
    readonly property real dialSize: 300
    // Spacing letters apart breaks the joins of connected scripts: Arabic's letters and Devanagari's
    // headline.
    readonly property real tracking: Language.language === "ar" || Language.language === "hi" ? 0 : 1
    readonly property real targetFill: Theme.reduceMotion ? vm.stillGaugeFill : vm.gaugeFill
    // Every change of state has finished moving: the gauge's fill, the label's fade and the stealth panel.
    readonly property bool settled: Math.abs(gauge.fill - targetFill) < 0.001 && statusLabel.opacity === 1
                                    && statusLabel.y === 0 && stealth.settled

    objectName: "homeDialSection"
    // The home screen's first control, which takes the keyboard focus when the screen comes in.
    readonly property alias dial: dial

    // The dial keeps the state's bright colour; the texts about the state take its readable shade.
    readonly property color stateText: vm.connected ? Theme.protectedText
                                                    : vm.busy ? Theme.busyText : Theme.exposedText

    spacing: 10

    FocusableTap {
        id: dial
        objectName: "homeDial"
        Layout.alignment: Qt.AlignHCenter
        implicitWidth: section.dialSize
        implicitHeight: section.dialSize
        radius: width / 2
        Accessible.name: section.vm.connected ? Texts.current.disconnectVpn : Texts.current.connectVpn
        Accessible.description: ProtectionStatus.text
        onClicked: section.vm.tapDial()

        DialGauge {
            id: gauge
            anchors.fill: parent
            color: section.vm.stateColor
            trackColor: Theme.divider
            discColor: Theme.card
            fill: section.targetFill
            sweepSpeed: section.vm.connected ? 0.5 : (section.vm.busy ? 0.18 : 0)
            pulsing: section.vm.connected || section.vm.busy
            running: section.animating
            Behavior on fill {
                enabled: !Theme.reduceMotion
                NumberAnimation { duration: 900; easing.type: Easing.OutCubic }
            }
            Behavior on color {
                ColorAnimation { duration: 400 }
            }
        }

        // The animation has a size of its own, so it is scaled rather than resized, and drawn at the size
        // it is shown at rather than drawn large and shrunk. Only the light theme's mark goes through a
        // layer, so that the dark disc under it is filtered when scaled and fades with the mark as one: a
        // layer costs a second repaint of every frame the animation makes. The item leaves room around the
        // mark for the disc's glow.
        Item {
            id: brandFrame
            readonly property bool throughLayer: !Theme.dark
            anchors.centerIn: parent
            width: brand.implicitWidth * 1.4
            height: brand.implicitHeight * 1.4
            scale: parent.width * 0.42 / brand.implicitWidth
            layer.enabled: throughLayer
            layer.smooth: true
            opacity: section.vm.brandOpacity
            Behavior on opacity {
                NumberAnimation { duration: 400 }
            }

            AnimatedKestrow {
                id: brand
                anchors.centerIn: parent
                running: section.animating
                // The layer is drawn at the frame's own size and shrinks the whole.
                shownScale: brandFrame.throughLayer ? 1 : brandFrame.scale
            }
        }

        CurvedHintText {
            objectName: "homeDialHint"
            anchors.fill: parent
            visible: section.vm.hint !== ""
            text: section.vm.hint
            color: section.stateText
            radius: gauge.trackRadius
            maxSweep: 90
            atBottom: true
            font.family: Theme.fontFamily
            font.pixelSize: 11 * Theme.textScale
            font.weight: Font.DemiBold
            font.letterSpacing: 2 * section.tracking
        }
    }

    Item {
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 6
        implicitWidth: statusLabel.implicitWidth
        implicitHeight: statusLabel.implicitHeight

        Text {
            id: statusLabel
            objectName: "homeStatusLabel"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            text: section.vm.statusLabel
            color: section.stateText
            font.family: Theme.fontFamily
            font.pixelSize: 26 * Theme.textScale
            font.weight: Font.Bold
            font.letterSpacing: 3 * section.tracking

            // A short fade-and-slide whenever the label changes.
            onTextChanged: if (!Theme.reduceMotion) change.restart()
            SequentialAnimation {
                id: change
                ParallelAnimation {
                    NumberAnimation { target: statusLabel; property: "opacity"; from: 0; to: 1; duration: 260 }
                    NumberAnimation {
                        target: statusLabel; property: "y"; from: 8; to: 0; duration: 260
                        easing.type: Easing.OutCubic
                    }
                }
            }
        }
    }

    Text {
        objectName: "homeTimer"
        Layout.alignment: Qt.AlignHCenter
        visible: section.vm.connected
        text: section.vm.timerText
        color: Theme.textPrimary
        font.family: Theme.fontFamily
        font.pixelSize: 20 * Theme.textScale
        font.weight: Font.Medium
    }

    Text {
        objectName: "homeExposedNotice"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Layout.alignment: Qt.AlignHCenter
        visible: !section.vm.connected
        text: section.vm.exposedNotice
        color: Theme.textSecondary
        font.family: Theme.fontFamily
        font.pixelSize: 15 * Theme.textScale
    }

    StealthPanel {
        id: stealth
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 4
        Layout.preferredWidth: Math.min(380, section.dialSize + 60)
        panel: section.vm.stealth
        animating: section.animating
    }
}
