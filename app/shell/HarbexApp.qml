// The root view: the router's stack of pages inside the desktop shell, mirrored for right-to-left
// languages. The router decides what is shown; this view only follows its signals.
// The name, and the object name "harbexApp" that automation scripts look for, come from the "com.harbex"
// namespace of the channels the host speaks; they stay so that both ends read alike.
import QtQuick
import QtQuick.Controls
import Kestrow.Core
import Kestrow.Shell

Rectangle {
    id: root
    objectName: "harbexApp"
    color: Theme.background

    LayoutMirroring.enabled: Language.rightToLeft
    LayoutMirroring.childrenInherit: true

    // Back, as everywhere on the desktop: Escape, Alt+Left, the Back key and the mouse's back button leave
    // the page for the one below. Keys reach this only when nothing focused (an open popup, a field) took
    // them first, so Escape closes a drawer before it leaves a page.
    focus: true
    Keys.onPressed: event => {
        const back = event.key === Qt.Key_Escape || event.key === Qt.Key_Back
                     || (event.key === Qt.Key_Left && event.modifiers === Qt.AltModifier);
        if (back && Router.canPop()) {
            Router.pop();
            event.accepted = true;
        }
    }
    // Focus that falls back to the window itself (a popup closing, a focused page leaving) comes here, so
    // the back keys keep working.
    Connections {
        target: root.Window.window
        function onActiveFocusItemChanged() {
            const item = root.Window.activeFocusItem;
            if (item === null || item === root.Window.contentItem)
                root.forceActiveFocus();
        }
    }
    // Quits as the tray menu's Quit does, on the sequence that menu shows. Not StandardKey.Quit: that is
    // Ctrl+Q on Linux desktops but empty without a desktop theme (offscreen, for scripts).
    Shortcut {
        objectName: "quitShortcut"
        sequence: "Ctrl+Q"
        context: Qt.ApplicationShortcut
        onActivated: Qt.quit()
    }
    // Only a signed-in user past the gates of the way in has settings to open.
    Shortcut {
        objectName: "settingsShortcut"
        sequence: "Ctrl+,"
        enabled: ShellLayout.opensSettings(Router.location)
        onActivated: Router.push("/settings")
    }
    TapHandler {
        acceptedButtons: Qt.BackButton
        onTapped: {
            if (Router.canPop())
                Router.pop();
        }
    }

    AdaptiveShell {
        anchors.fill: parent

        StackView {
            id: appStack
            objectName: "appStack"
            anchors.fill: parent

            pushEnter: Transition {
                NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 160 }
            }
            pushExit: Transition {
                NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 160 }
            }
            popEnter: pushEnter
            popExit: pushExit
            replaceEnter: pushEnter
            replaceExit: pushExit
        }
    }

    // Above every page and the shell, so a message outlives the page that raised it.
    MessageBarView {
        z: 1
    }

    // What screen readers follow for news that comes unasked: while the message bar shows, its message;
    // otherwise how protected the device is, in the words of the home screen's status. A reader announces
    // the line when its name changes.
    Item {
        objectName: "accessibleStatus"
        Accessible.role: Accessible.StatusBar
        Accessible.name: MessageBar.shown ? MessageBar.text : ProtectionStatus.text
    }

    Connections {
        target: Router

        function onReplaced(entry) {
            appStack.replace(null, entry.page, { route: entry });
            root.focusPage(null);
        }
        function onPushed(entry) {
            const leaving = appStack.currentItem as RoutePage;
            if (leaving)
                leaving.focusBeforeLeaving = root.Window.activeFocusItem;
            appStack.push(entry.page, { route: entry });
            root.focusPage(null);
        }
        function onPopped() {
            appStack.pop();
            const page = appStack.currentItem as RoutePage;
            root.focusPage(page ? page.focusBeforeLeaving : null);
        }
    }

    // The page that came in takes the keyboard focus where it was before it was left, or at its first
    // control, or as a whole; keys pressed while the pages change go to it, not to the page leaving.
    function focusPage(previous: Item) {
        const page = appStack.currentItem as RoutePage;
        if (!page)
            return;
        const usable = item => item !== null && item.visible && item.enabled;
        if (usable(previous))
            previous.forceActiveFocus(Qt.OtherFocusReason);
        else if (usable(page.firstFocus))
            page.firstFocus.forceActiveFocus(Qt.OtherFocusReason);
        else
            page.forceActiveFocus(Qt.OtherFocusReason);
    }

    Component.onCompleted: Router.go("/")
}
