// One figure of the statistics row: an icon, the value and its caption.
import QtQuick
import QtQuick.Layouts
import Kestrow.Core

ColumnLayout {
    id: figure

    property string valueName
    property string iconName
    property color tint
    property string caption
    property string value

    // Qt Quick's plain texts are not read out; the figure is, as one line: "Upload: 1.2 MB/s".
    Accessible.role: Accessible.StaticText
    Accessible.name: figure.caption + ": " + figure.value
    spacing: 4
    // The figures share the row equally, whatever their captions' lengths.
    Layout.fillWidth: true
    Layout.preferredWidth: 1

    AppIcon {
        Layout.alignment: Qt.AlignHCenter
        name: figure.iconName
        size: 18
        color: figure.tint
    }
    Text {
        objectName: figure.valueName
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        text: figure.value
        color: Theme.textPrimary
        font.family: Theme.fontFamily
        font.pixelSize: 17 * Theme.textScale
        font.weight: Font.Bold
    }
    Text {
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        text: figure.caption
        color: Theme.textTertiary
        font.family: Theme.fontFamily
        font.pixelSize: 10 * Theme.textScale
        font.weight: Font.DemiBold
        font.letterSpacing: Theme.letterSpacing(text, 1.4)
    }
}
