// The animated brand mark, 188 × 188: the looping Kestrow animation when the Lottie player is installed
// and the animation loads, the brand logo otherwise. The animation holds still while running is false.
import QtQuick
import Kestrow.Core

Item {
    id: mark

    property bool running: true
    // The scale the mark is shown at: the animation is drawn at that size, sharp, instead of being drawn at
    // its own and shrunk.
    property real shownScale: 1

    implicitWidth: 188
    implicitHeight: 188

    // The player lives in a file of its own: without the Lottie module only that file fails to load.
    Loader {
        id: player
        anchors.fill: parent
        source: "KestrowAnimation.qml"
    }

    Binding {
        target: player.item
        property: "running"
        value: mark.running
        when: player.status === Loader.Ready
    }
    Binding {
        target: player.item
        property: "shownScale"
        value: mark.shownScale
        when: player.status === Loader.Ready
    }

    BrandLogo {
        objectName: "animatedKestrowFallback"
        anchors.fill: parent
        size: 188
        visible: player.status === Loader.Error
    }
}
