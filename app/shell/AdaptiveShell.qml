// The frame around every page. Wide windows (and televisions) show the main destinations in a sidebar
// beside the page, with the page at most 860 wide and centred (the home screen takes the whole width);
// sign-in and the other pages outside the main destinations, and narrow windows, show the page alone. The
// content declared inside is the page area — the application's stack of pages.
//
// The frame's texts set their alignment explicitly, so that the mirrored layout of right-to-left languages
// aligns them to the right whatever the script of the text itself.
import QtQuick
import Kestrow.Core
import Kestrow.Shell

Item {
    id: shell
    objectName: "adaptiveShell"

    property string location: Router.location
    readonly property bool sidebarShown: ShellLayout.showsSidebar(location, width, Theme.tv)
    readonly property real margin: ShellLayout.margin(location, width, Theme.tv)
    default property alias page: pageHolder.data

    // Made anew whenever it appears, so that it reads the account of the session that is now open.
    Loader {
        id: sidebar
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.margins: shell.margin
        width: ShellLayout.sidebarWidth
        active: shell.sidebarShown
        visible: active
        sourceComponent: Sidebar {
            location: shell.location // qmllint disable unqualified
        }
    }

    Rectangle {
        id: divider
        anchors.left: sidebar.right
        anchors.top: sidebar.top
        anchors.bottom: sidebar.bottom
        width: ShellLayout.dividerWidth
        visible: shell.sidebarShown
        color: Theme.divider
    }

    Item {
        anchors.left: shell.sidebarShown ? divider.right : parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.rightMargin: shell.margin
        anchors.topMargin: shell.margin
        anchors.bottomMargin: shell.margin

        Item {
            id: pageHolder
            objectName: "shellPage"
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            width: ShellLayout.pageWidth(shell.location, shell.width, Theme.tv)
        }
    }
}
