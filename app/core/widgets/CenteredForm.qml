// The scrolling frame of the account screens: a column at most 420 wide, centred in the window and
// vertically too while it fits, scrolling when it does not. It rises and fades in when shown.
import QtQuick
import QtQuick.Controls

Flickable {
    id: frame

    default property alias content: column.data
    property real maxWidth: 420
    property real spacing: 16

    anchors.fill: parent
    contentWidth: width
    contentHeight: Math.max(height, column.implicitHeight + 64)
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

    Column {
        id: column
        objectName: "formColumn"
        width: Math.min(frame.maxWidth, frame.width - 48)
        x: (frame.width - width) / 2
        y: Math.max(32, (frame.height - implicitHeight) / 2) + rise
        spacing: frame.spacing
        opacity: 0

        property real rise: 14

        Component.onCompleted: entrance.start()

        ParallelAnimation {
            id: entrance
            NumberAnimation { target: column; property: "opacity"; to: 1; duration: 420; easing.type: Easing.OutCubic }
            NumberAnimation { target: column; property: "rise"; to: 0; duration: 520; easing.type: Easing.OutCubic }
        }
    }
}
