// The home screen: the dial that connects in one tap, the server in use, the live figures, the ad-block
// badge and shortcuts. Wide windows (and televisions) show two columns beside the sidebar; narrow ones one
// scrolling column with the profile drawer behind the menu button.
import QtQuick
import QtQuick.Layouts
import Kestrow.Core
import Kestrow.Shell
import Kestrow.Vpn

RoutePage {
    id: page

    // The route made it for this page; RoutePage only knows it as an object.
    readonly property HomeViewModel vm: viewModel // qmllint disable type
    readonly property bool wide: ShellLayout.isWide(Window.width, Theme.tv)
    // The route lets its view model go as the page leaves, before the page itself is gone.
    readonly property bool live: vm !== null
    // Nothing moves while nobody can see it, nor for users who asked for reduced motion.
    readonly property bool animating: visible && !Theme.reduceMotion && Window.visibility !== Window.Hidden
                                      && Window.visibility !== Window.Minimized

    firstFocus: {
        const section = (page.wide ? wideDialLoader.item : narrowDialLoader.item) as HomeDialSection;
        return section ? section.dial : null;
    }

    AmbientBackground {
        anchors.fill: parent
        base: Theme.background
        firstGlow: Theme.dark ? "#2600F0FF" : "#1A0284C7"
        secondGlow: Theme.dark ? "#268B5CF6" : "#1A7C3AED"
    }

    NeonNetwork {
        anchors.fill: parent
        color: Theme.dark ? "#9900F0FF" : "#800284C7"
        running: page.animating
    }

    HomeTopBar {
        id: topBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        vm: page.vm
        menuShown: !page.wide
        onMenuRequested: (drawerLoader.item as ProfileDrawer).open()
    }

    // Narrow: one column that scrolls when the window is short.
    Flickable {
        id: narrow
        objectName: "homeNarrow"
        anchors.top: topBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: !page.wide
        clip: true
        contentWidth: width
        contentHeight: narrowColumn.implicitHeight + 40
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: narrowColumn
            width: Math.min(narrow.width - 40, 520)
            anchors.horizontalCenter: parent.horizontalCenter
            y: 8
            spacing: 20

            Loader {
                id: narrowDialLoader
                Layout.alignment: Qt.AlignHCenter
                active: page.live && !page.wide
                sourceComponent: dialSection
            }
            Loader {
                Layout.alignment: Qt.AlignHCenter
                active: page.live && !page.wide
                sourceComponent: locationPill
            }
            Loader {
                Layout.fillWidth: true
                active: page.live && !page.wide
                sourceComponent: figures
            }
        }
    }

    // Wide: the dial on the left, the figures and shortcuts on the right, together at most 1080 wide.
    RowLayout {
        id: wideColumns
        objectName: "homeWide"
        anchors.top: topBar.bottom
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width - 48, 1080)
        visible: page.wide
        spacing: 40
        // Two equal columns, so that neither shifts when the other's content changes with the state.
        readonly property real columnWidth: (width - spacing) / 2

        ColumnLayout {
            Layout.fillWidth: true
            Layout.preferredWidth: wideColumns.columnWidth
            Layout.maximumWidth: wideColumns.columnWidth
            Layout.alignment: Qt.AlignVCenter
            spacing: 20

            // The dial section at its own size, scaled down (never up) to fit a short window or a narrow
            // column.
            Item {
                id: wideDial
                readonly property real fit: Math.min(1, (wideColumns.height - 90)
                                                        / Math.max(1, wideDialLoader.implicitHeight),
                                                     wideColumns.columnWidth
                                                        / Math.max(1, wideDialLoader.implicitWidth))
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: wideDialLoader.implicitWidth * fit
                implicitHeight: wideDialLoader.implicitHeight * fit

                Loader {
                    id: wideDialLoader
                    anchors.centerIn: parent
                    scale: wideDial.fit
                    active: page.live && page.wide
                    sourceComponent: dialSection
                }
            }
            Loader {
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: wideColumns.columnWidth
                active: page.live && page.wide
                sourceComponent: locationPill
            }
        }
        Loader {
            Layout.fillWidth: true
            Layout.preferredWidth: wideColumns.columnWidth
            Layout.maximumWidth: wideColumns.columnWidth
            Layout.alignment: Qt.AlignVCenter
            active: page.live && page.wide
            sourceComponent: figures
        }
    }

    Component {
        id: dialSection
        HomeDialSection {
            vm: page.vm // qmllint disable unqualified
            animating: page.animating // qmllint disable unqualified
        }
    }

    Component {
        id: locationPill
        LocationPill {
            vm: page.vm // qmllint disable unqualified
        }
    }

    Component {
        id: figures
        ColumnLayout {
            spacing: 20
            StatisticsRow {
                Layout.fillWidth: true
                vm: page.vm // qmllint disable unqualified
                animating: page.animating // qmllint disable unqualified
            }
            AdBlockBadge {
                Layout.fillWidth: true
                vm: page.vm // qmllint disable unqualified
            }
            QuickAccess {
                Layout.fillWidth: true
                vm: page.vm // qmllint disable unqualified
            }
        }
    }

    // Only narrow windows have the drawer; wide ones show the sidebar in its place.
    Loader {
        id: drawerLoader
        active: page.live && !page.wide
        sourceComponent: ProfileDrawer {
            session: page.vm ? page.vm.session : null // qmllint disable unqualified
        }
    }
}
