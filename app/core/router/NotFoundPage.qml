// Shown for a location that no route matches.
import QtQuick
import Kestrow.Core

RoutePage {
    id: page

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }
    Text {
        objectName: "notFoundText"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, implicitWidth)
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        // The route is let go while the page leaves, before the page itself is gone.
        text: "Page not found: " + (page.route ? page.route.error : "")
        color: Theme.textPrimary
        font.family: Theme.fontFamily
        font.pixelSize: 16 * Theme.textScale
    }
}
