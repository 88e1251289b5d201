// The Lottie player for the Kestrow animation, with the brand logo in its place should the animation not
// load.
import QtQuick
import QtQuick.Window
import Qt.labs.lottieqt
import Kestrow.Core

Item {
    id: frame

    readonly property bool failed: animation.status === LottieAnimation.Error
    property bool running: true
    property real shownScale: 1

    onRunningChanged: running ? animation.play() : animation.pause()

    DarkBadge {
        anchors.fill: parent
        visible: !Theme.dark && !frame.failed
    }

    LottieAnimation {
        id: animation
        objectName: "kestrowAnimation"
        anchors.fill: parent
        visible: !frame.failed
        source: "qrc:/qt/qml/Kestrow/Core/assets/kestrow.json"
        loops: LottieAnimation.Infinite
        autoPlay: frame.running
        // Antialiased paths at the size the mark is shown at; the player otherwise draws at its own size.
        // The size is made of whole pixels, which QML has no type of its own for.
        quality: LottieAnimation.HighQuality
        readonly property real shownPixels: frame.shownScale * Screen.devicePixelRatio
        // qmllint disable type
        textureSize: Qt.size(Math.ceil(width * shownPixels), Math.ceil(height * shownPixels))
        // qmllint enable type
    }

    BrandLogo {
        objectName: "kestrowAnimationFallback"
        anchors.fill: parent
        size: Math.min(frame.width, frame.height)
        visible: frame.failed
    }
}
