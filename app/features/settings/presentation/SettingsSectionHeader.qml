// The name of a group of settings tiles, in capitals above them.
import QtQuick
import Kestrow.Core

Text {
    property string title

    width: parent ? parent.width : implicitWidth
    topPadding: 14
    bottomPadding: 2
    leftPadding: 4
    rightPadding: 4
    horizontalAlignment: Text.AlignLeft
    text: title.toLocaleUpperCase(Qt.locale())
    elide: Text.ElideRight
    color: Theme.textTertiary
    font.family: Theme.fontFamily
    font.pixelSize: 12 * Theme.textScale
    font.weight: Font.DemiBold
    font.letterSpacing: Theme.letterSpacing(text, 1.4)
}
