// A node's load: the share in percent above a thin bar filled to it, both in the colour that rates it.
import QtQuick
import Kestrow.Core

Column {
    id: meter

    property string text
    property color tint: Theme.textTertiary
    // 0 … 1.
    property real fraction: 0

    width: 52
    spacing: 5

    Text {
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: meter.text
        color: Theme.textShade(meter.tint)
        font.family: Theme.fontFamily
        font.pixelSize: 12.5 * Theme.textScale
        font.weight: Font.DemiBold
    }

    Rectangle {
        width: parent.width
        height: 4
        radius: 2
        color: Theme.muted

        Rectangle {
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: parent.width * Math.max(0, Math.min(1, meter.fraction))
            radius: 2
            color: meter.tint
        }
    }
}
