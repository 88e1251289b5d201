// A round icon button on a faint disc, for the bars at the top of screens.
import QtQuick
import Kestrow.Core

FocusableTap {
    id: button

    property string iconName

    radius: width / 2
    implicitWidth: 40
    implicitHeight: 40

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: Theme.card
        opacity: button.hovered || button.pressed ? 1 : 0.7
        border.width: 1
        border.color: Theme.divider
    }
    AppIcon {
        anchors.centerIn: parent
        name: button.iconName
        size: 20
        color: Theme.textPrimary
    }
}
