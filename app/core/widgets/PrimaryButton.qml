// The full-width main button of a screen, in the accent colour with an icon; while busy it shows a
// spinner in place of its label and lets taps pass unanswered. Space, Enter and Return press it too.
import QtQuick
import QtQuick.Controls
import Kestrow.Core

Button {
    id: button

    property string iconName
    property bool busy: false

    signal activated()

    implicitHeight: Theme.buttonHeight
    font.family: Theme.fontFamily
    font.pixelSize: 16 * Theme.textScale
    font.weight: Font.DemiBold
    hoverEnabled: true

    onClicked: {
        if (!busy)
            activated();
    }
    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()

    FocusRing {
        anchors.margins: -4
        radius: 18
        shown: button.visualFocus
    }

    contentItem: Item {
        Row {
            anchors.centerIn: parent
            spacing: 10
            visible: !button.busy

            AppIcon {
                anchors.verticalCenter: parent.verticalCenter
                visible: button.iconName !== ""
                name: button.iconName
                size: 20
                color: "white"
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: button.text
                font: button.font
                color: "white"
            }
        }

        Spinner {
            anchors.centerIn: parent
            visible: button.busy
            size: 22
            color: "white"
        }
    }

    background: Rectangle {
        radius: 14
        opacity: button.enabled ? 1 : 0.45
        color: button.down ? Qt.darker(Theme.accentFill, 1.15) : button.hovered ? Qt.darker(Theme.accentFill, 1.06)
                                                                              : Theme.accentFill
        Behavior on color { ColorAnimation { duration: 120 } }
    }
}
