// A tappable piece of text in the accent colour, for links inside forms ("Sign up", "Terms of Use"); Tab
// reaches it, and Space, Enter and Return follow it.
import QtQuick
import QtQuick.Controls
import Kestrow.Core

AbstractButton {
    id: link

    property real pixelSize: 14
    property int weight: Font.DemiBold

    Accessible.role: Accessible.Link
    focusPolicy: Qt.TabFocus
    hoverEnabled: true
    padding: 0
    implicitWidth: implicitContentWidth
    implicitHeight: implicitContentHeight
    opacity: enabled ? 1 : 0.5
    Keys.onReturnPressed: link.clicked()
    Keys.onEnterPressed: link.clicked()

    FocusRing {
        anchors.margins: -4
        radius: 6
        shown: link.visualFocus
    }

    contentItem: Text {
        text: link.text
        color: Theme.accentText
        font.family: Theme.fontFamily
        font.pixelSize: link.pixelSize * Theme.textScale
        font.weight: link.weight
        font.underline: link.hovered || link.visualFocus
    }
    background: Item {}
}
