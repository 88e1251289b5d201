// The animated brand mark, 188 × 188: the looping Kestrow animation when the Lottie player is installed
// and the animation loads, the brand logo otherwise.
import QtQuick
import Kestrow.App

Item {
    id: mark

    implicitWidth: 188
    implicitHeight: 188

    // The player lives in a file of its own: without the Lottie module only that file fails to load.
    Loader {
        id: player
        anchors.fill: parent
        source: "KestrowAnimation.qml"
    }

    BrandLogo {
        objectName: "animatedKestrowFallback"
        anchors.fill: parent
        size: 188
        visible: player.status === Loader.Error
    }
}
