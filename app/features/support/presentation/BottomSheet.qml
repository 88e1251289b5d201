// A sheet that slides up from the bottom of the page over the dimmed page. It stays inside the page, so
// the window's message bar still shows above it, and while the bar shows the sheet rises to leave it
// room. Escape, a tap beside it or close() puts it away, and closed follows each time it goes. Its content
// scrolls when it is taller than most of the page.
import QtQuick
import Kestrow.Core

FocusScope {
    id: sheet

    default property alias content: body.data
    // Up, or on its way up; set through open() and close().
    property bool shown: false
    // Not sliding: what it shows stands where a click would find it.
    readonly property bool settled: !slide.running
    // What the message bar takes at the window's foot while it shows.
    readonly property real barRoom: MessageBar.shown ? 72 : 0

    signal closed()

    // What had the keyboard focus before the sheet came up; it gets it back when the sheet goes.
    property Item opener

    function open() {
        sheet.opener = sheet.Window.activeFocusItem;
        sheet.shown = true;
        sheet.forceActiveFocus(Qt.OtherFocusReason);
    }
    function close() {
        if (!sheet.shown)
            return;
        sheet.shown = false;
        sheet.focus = false;
        if (sheet.opener && sheet.opener.visible)
            sheet.opener.forceActiveFocus(Qt.OtherFocusReason);
        sheet.closed();
    }

    anchors.fill: parent
    z: 10
    visible: shown || panel.y < height

    Keys.onEscapePressed: sheet.close()

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.5)
        opacity: sheet.shown ? 1 : 0
        Behavior on opacity {
            NumberAnimation { duration: Theme.reduceMotion ? 0 : 200 }
        }

        // Nothing beneath takes a tap while the sheet is up.
        MouseArea {
            anchors.fill: parent
            onClicked: sheet.close()
        }
    }

    Rectangle {
        id: panel

        width: Math.min(sheet.width, 560)
        height: Math.min(body.implicitHeight + 30 + sheet.barRoom, sheet.height * 0.85)
        anchors.horizontalCenter: parent.horizontalCenter
        y: sheet.shown ? sheet.height - height : sheet.height
        radius: 18
        color: Theme.surface
        border.width: Theme.dark ? 1 : 0
        border.color: Theme.divider

        Behavior on y {
            NumberAnimation {
                id: slide
                duration: Theme.reduceMotion ? 0 : 220
                easing.type: Easing.OutCubic
            }
        }

        // Square the lower corners: the sheet meets the page's edge there.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: parent.radius
            color: parent.color
        }

        MouseArea {
            anchors.fill: parent
        }

        Rectangle {
            id: handle
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: parent.top
            anchors.topMargin: 10
            width: 40
            height: 4
            radius: 2
            color: Theme.divider
        }

        Flickable {
            anchors.fill: parent
            anchors.topMargin: 22
            anchors.bottomMargin: 8 + sheet.barRoom
            contentHeight: body.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            Item {
                id: body
                width: panel.width
                implicitHeight: childrenRect.height
            }
        }
    }
}
