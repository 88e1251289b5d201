// Stands in for a routed screen in the shell's tests: it shows its path, filling the page it is given.
import QtQuick
import Kestrow.Core

RoutePage {
    id: page

    Rectangle {
        anchors.fill: parent
        anchors.margins: 24
        radius: 16
        color: Theme.card
        border.color: Theme.divider

        Text {
            anchors.centerIn: parent
            text: page.route ? page.route.path : ""
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: 20
        }
    }
}
