// The splash screen: the brand mark grows into view while the session is checked; a restored session
// behind the device lock waits here, locked, for the owner to unlock it or sign in as someone else.
import QtQuick
import QtQuick.Shapes
import Kestrow.Core
import Kestrow.Auth

RoutePage {
    id: page

    // The route made it for this page; RoutePage only knows it as an object.
    readonly property SplashViewModel vm: viewModel // qmllint disable type

    firstFocus: unlockButton

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    Column {
        id: intro
        anchors.centerIn: parent
        width: Math.min(360, parent.width - 48)
        spacing: 14
        opacity: 0
        scale: 0.8

        Component.onCompleted: {
            introAnimation.start();
            if (page.vm)
                page.vm.appeared();
        }

        ParallelAnimation {
            id: introAnimation
            NumberAnimation { target: intro; property: "opacity"; to: 1; duration: 900; easing.type: Easing.OutCubic }
            NumberAnimation { target: intro; property: "scale"; to: 1; duration: 900; easing.type: Easing.OutBack }
        }

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 112
            height: 112

            // The soft glow the mark rises from; the light theme's badge brings its own.
            Shape {
                anchors.centerIn: parent
                width: 240
                height: 240
                visible: Theme.dark
                antialiasing: true

                ShapePath {
                    strokeColor: "transparent"
                    fillGradient: RadialGradient {
                        centerX: 120
                        centerY: 120
                        centerRadius: 120
                        focalX: 120
                        focalY: 120
                        GradientStop { position: 0.0; color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.32) }
                        GradientStop { position: 0.5; color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.10) }
                        GradientStop { position: 1.0; color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0) }
                    }
                    PathAngleArc {
                        centerX: 120
                        centerY: 120
                        radiusX: 120
                        radiusY: 120
                        startAngle: 0
                        sweepAngle: 360
                    }
                }
            }
            BrandLogo {
                anchors.fill: parent
                size: 112
            }
        }
        Item { width: 1; height: 18 }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Kestrow VPN"
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 30 * Theme.textScale
            font.weight: Font.Bold
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: Texts.current.tagline
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: 15 * Theme.textScale
            font.letterSpacing: Theme.letterSpacing(text, 0.4)
        }
        Item { width: 1; height: 22 }

        Spinner {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: !(page.vm && page.vm.locked)
            size: 26
            color: Theme.accent
        }

        Column {
            width: parent.width
            spacing: 14
            visible: page.vm !== null && page.vm.locked
            // Locked only after the check, so Unlock takes the keyboard focus once it appears.
            onVisibleChanged: {
                if (visible)
                    unlockButton.forceActiveFocus(Qt.OtherFocusReason);
            }

            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: Texts.current.lockedTitle
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: 20 * Theme.textScale
                font.weight: Font.DemiBold
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: Texts.current.lockedBody
                color: Theme.textSecondary
                font.family: Theme.fontFamily
                font.pixelSize: 14 * Theme.textScale
            }
            Item { width: 1; height: 4 }
            PrimaryButton {
                id: unlockButton
                objectName: "splashUnlock"
                width: parent.width
                text: Texts.current.unlock
                iconName: "unlock"
                busy: page.vm !== null && page.vm.unlocking
                onActivated: page.vm.unlock()
            }
            LinkText {
                objectName: "splashOtherAccount"
                anchors.horizontalCenter: parent.horizontalCenter
                text: Texts.current.signInDifferentAccount
                weight: Font.Medium
                onClicked: page.vm.signInWithDifferentAccount()
            }
        }
    }
}
