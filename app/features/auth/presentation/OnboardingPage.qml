// The onboarding slides shown once before the first sign-in: privacy, servers, devices. Swipe or Next
// moves on; Skip and Get started finish.
import QtQuick
import QtQuick.Controls
import Kestrow.Core
import Kestrow.Auth

RoutePage {
    id: page

    // The route made it for this page; RoutePage only knows it as an object.
    readonly property OnboardingViewModel vm: viewModel // qmllint disable type
    readonly property var slides: [
        { icon: "shieldCheck", title: Texts.current.onboardingTitle1, body: Texts.current.onboardingBody1 },
        { icon: "globe", title: Texts.current.onboardingTitle2, body: Texts.current.onboardingBody2 },
        { icon: "devices", title: Texts.current.onboardingTitle3, body: Texts.current.onboardingBody3 }
    ]

    firstFocus: nextButton

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    LinkText {
        objectName: "onboardingSkip"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 24
        text: Texts.current.skip
        pixelSize: 15
        onClicked: page.vm.skip()
    }

    SwipeView {
        id: swipe
        objectName: "onboardingSlides"
        anchors.top: parent.top
        anchors.topMargin: 64
        anchors.bottom: controls.top
        anchors.bottomMargin: 16
        anchors.left: parent.left
        anchors.right: parent.right
        clip: true
        // Next and Skip are the keyboard's way through; the slides themselves are no stop of the tab chain.
        activeFocusOnTab: false
        // Swipes and the view model's index follow each other without a binding, which a change of
        // layout direction would otherwise turn into a loop.
        onCurrentIndexChanged: {
            if (page.vm)
                page.vm.index = currentIndex;
        }

        Connections {
            target: page.vm // qmllint disable type
            function onIndexChanged() {
                swipe.setCurrentIndex(page.vm.index);
            }
        }

        Repeater {
            model: page.slides

            Item {
                id: slide
                required property var modelData
                required property int index

                Column {
                    anchors.centerIn: parent
                    width: Math.min(440, slide.width - 48)
                    spacing: 18

                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 132
                        height: 132
                        radius: 66
                        color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, Theme.dark ? 0.14 : 0.12)
                        border.width: 1
                        border.color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.28)

                        AppIcon {
                            anchors.centerIn: parent
                            name: slide.modelData.icon
                            size: 60
                            lineWidth: 1.6
                            color: Theme.accent
                        }
                    }
                    Item { width: 1; height: 10 }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: slide.modelData.title
                        color: Theme.textPrimary
                        font.family: Theme.fontFamily
                        font.pixelSize: 26 * Theme.textScale
                        font.weight: Font.Bold
                    }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        lineHeight: 1.25
                        text: slide.modelData.body
                        color: Theme.textSecondary
                        font.family: Theme.fontFamily
                        font.pixelSize: 15.5 * Theme.textScale
                    }
                }
            }
        }
    }

    Column {
        id: controls
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 36
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(420, parent.width - 48)
        spacing: 26

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 8

            Repeater {
                model: page.slides.length

                Rectangle {
                    required property int index
                    width: index === swipe.currentIndex ? 26 : 8 // qmllint disable unqualified
                    height: 8
                    radius: 4
                    color: index === swipe.currentIndex ? Theme.accent : Theme.divider // qmllint disable unqualified
                    Behavior on width { NumberAnimation { duration: 220; easing.type: Easing.OutCubic } }
                    Behavior on color { ColorAnimation { duration: 220 } }
                }
            }
        }

        PrimaryButton {
            id: nextButton
            objectName: "onboardingNext"
            width: parent.width
            text: page.vm && page.vm.lastSlide ? Texts.current.getStarted : Texts.current.next
            iconName: page.vm && page.vm.lastSlide ? "check" : "arrowForward"
            onActivated: page.vm.next()
        }
    }
}
