// Shown for a location that no route matches, with a way back: to the page below, or home where there is
// none (home sends a signed-out user on to sign-in).
import QtQuick
import Kestrow.Core

RoutePage {
    id: page

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    FocusableTap {
        objectName: "notFoundBack"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: 16
        implicitWidth: 44
        implicitHeight: 44
        radius: 22
        focus: true
        Accessible.name: Texts.current.back
        onClicked: Router.canPop() ? Router.pop() : Router.go("/home")

        AppIcon {
            anchors.centerIn: parent
            name: "arrowBack"
            color: Theme.textPrimary
            size: 22
        }
    }

    Text {
        objectName: "notFoundText"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, implicitWidth)
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        // The route is let go while the page leaves, before the page itself is gone.
        text: Texts.current.pageNotFound.arg(page.route ? page.route.error : "")
        color: Theme.textPrimary
        font.family: Theme.fontFamily
        font.pixelSize: 16 * Theme.textScale
    }
}
