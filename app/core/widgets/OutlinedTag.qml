// A small outlined label in one colour on a faint wash of it, for the badges of list rows.
import QtQuick
import Kestrow.Core

Rectangle {
    id: tag

    property alias text: label.text
    property color tint: Theme.accent

    implicitWidth: label.implicitWidth + 12
    implicitHeight: label.implicitHeight + 4
    radius: 5
    color: Qt.rgba(tint.r, tint.g, tint.b, 0.12)
    border.width: 1
    border.color: tint

    Text {
        id: label
        anchors.centerIn: parent
        color: Theme.textShade(tag.tint)
        font.family: Theme.fontFamily
        font.pixelSize: 10 * Theme.textScale
        font.weight: Font.Bold
        font.letterSpacing: Theme.letterSpacing(text, 0.6)
    }
}
