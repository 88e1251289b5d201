// The smart pick card: asks the backend to choose the server. The node it names, the fastest one right
// now, is only a hint of where that is likely to lead, shown with its load.
import QtQuick
import Kestrow.Core
import Kestrow.Vpn

FocusableTap {
    id: card

    property string location
    property string loadText
    property color loadColor: Theme.textTertiary
    property real loadFraction: 0

    objectName: "locationSmartPick"
    Accessible.name: Texts.current.smartPick
    Accessible.description: card.location
    implicitHeight: 76 * Theme.textScale
    radius: 16
    scale: card.down ? 0.99 : 1

    Behavior on scale {
        NumberAnimation { duration: 90 }
    }

    Rectangle {
        anchors.fill: parent
        radius: card.radius
        border.width: 1
        border.color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, card.hovered ? 0.7 : 0.4)
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop {
                position: 0
                color: Qt.tint(Theme.card, Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.16))
            }
            GradientStop {
                position: 1
                color: Qt.tint(Theme.card, Qt.rgba(0.55, 0.36, 0.96, 0.10))
            }
        }
    }

    Rectangle {
        id: bolt
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        width: 44
        height: 44
        radius: 22
        gradient: Gradient {
            GradientStop { position: 0; color: "#38BDF8" }
            GradientStop { position: 1; color: "#0284C7" }
        }

        AppIcon {
            anchors.centerIn: parent
            name: "bolt"
            size: 22
            filled: true
            color: "white"
        }
    }

    AppIcon {
        id: arrow
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        name: "arrowForward"
        size: 20
        color: Theme.accent
    }

    LoadMeter {
        id: load
        anchors.right: arrow.left
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        text: card.loadText
        tint: card.loadColor
        fraction: card.loadFraction
    }

    Column {
        anchors.left: bolt.right
        anchors.leftMargin: 14
        anchors.right: load.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 3

        Text {
            width: parent.width
            horizontalAlignment: Text.AlignLeft
            text: Texts.current.smartPick
            elide: Text.ElideRight
            color: Theme.accentText
            font.family: Theme.fontFamily
            font.pixelSize: 12 * Theme.textScale
            font.weight: Font.Bold
            font.letterSpacing: Theme.letterSpacing(text, 0.8)
            font.capitalization: Font.AllUppercase
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignLeft
            text: card.location
            elide: Text.ElideRight
            maximumLineCount: 1
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 16 * Theme.textScale
            font.weight: Font.DemiBold
        }
    }
}
