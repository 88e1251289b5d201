// The location screen: the tabs, the search field, the smart pick card and the list of nodes to connect
// to. Each pick starts a connection and returns to the home screen.
import QtQuick
import QtQuick.Controls
import Kestrow.Core
import Kestrow.Vpn

RoutePage {
    id: page

    // The route made it for this page; RoutePage only knows it as an object.
    readonly property LocationViewModel vm: viewModel // qmllint disable type

    // Typing starts a search; Ctrl+F comes back to it from anywhere on the screen.
    firstFocus: search
    Shortcut {
        sequences: [StandardKey.Find] // qmllint disable unqualified
        enabled: page.StackView.status === StackView.Active
        onActivated: search.forceActiveFocus(Qt.ShortcutFocusReason)
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    Item {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        anchors.topMargin: 16

        Item {
            id: titleBar
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: 48

            FocusableTap {
                id: backButton
                objectName: "locationBack"
                Accessible.name: Texts.current.back
                anchors.left: parent.left
                anchors.leftMargin: -8
                anchors.verticalCenter: parent.verticalCenter
                width: 40
                height: 40
                radius: 20
                onClicked: page.vm.back()

                Rectangle {
                    anchors.fill: parent
                    radius: backButton.radius
                    color: backButton.hovered ? Theme.muted : "transparent"
                }
                AppIcon {
                    anchors.centerIn: parent
                    name: "arrowBack"
                    size: 22
                    color: Theme.textPrimary
                }
            }

            Text {
                anchors.left: backButton.right
                anchors.leftMargin: 8
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                horizontalAlignment: Text.AlignLeft
                text: Texts.current.selectLocation
                elide: Text.ElideRight
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: 22 * Theme.textScale
                font.weight: Font.Bold
            }
        }

        LocationTabBar {
            id: tabs
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: titleBar.bottom
            anchors.topMargin: 12
            current: page.vm ? page.vm.tab : 0
            onSelected: index => page.vm.selectTab(index)
        }

        SearchField {
            id: search
            objectName: "locationSearch"
            clearName: "locationSearchClear"
            placeholderText: Texts.current.searchCountriesOrCities
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: tabs.bottom
            anchors.topMargin: 12
            text: page.vm ? page.vm.searchText : ""
            onTextChanged: {
                if (page.vm)
                    page.vm.search(text);
            }
            onCleared: page.vm.clearSearch()
        }

        SmartPickCardView {
            id: smartPick
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: search.bottom
            anchors.topMargin: visible ? 12 : 0
            height: visible ? implicitHeight : 0
            visible: page.vm !== null && page.vm.smartPickShown
            location: page.vm ? page.vm.smartPickLocation : ""
            loadText: page.vm ? page.vm.smartPickLoadText : ""
            loadColor: page.vm ? page.vm.smartPickLoadColor : Theme.textTertiary
            loadFraction: page.vm ? page.vm.smartPickLoadFraction : 0
            onClicked: page.vm.pickSmart()
        }

        ListView {
            id: list
            objectName: "locationList"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: smartPick.bottom
            anchors.topMargin: 16
            anchors.bottom: parent.bottom
            visible: page.vm !== null && !page.vm.loading
            clip: true
            spacing: 8
            bottomMargin: 16
            boundsBehavior: Flickable.StopAtBounds
            model: page.vm ? page.vm.nodes : null
            // One stop of the tab chain: Tab reaches the current row (and its star), Up and Down move the
            // current row, which scrolls into view.
            keyNavigationEnabled: true

            delegate: NodeTileView {
                id: tile
                width: list.width // qmllint disable unqualified
                marked: ListView.isCurrentItem
                focusPolicy: ListView.isCurrentItem ? Qt.StrongFocus : Qt.ClickFocus
                onClicked: page.vm.pick(tile.nodeId) // qmllint disable unqualified
                onStarToggled: page.vm.toggleFavorite(tile.nodeId) // qmllint disable unqualified
            }

            // In the page's margin beside the rows, so it never covers a star.
            ScrollBar.vertical: ScrollBar {
                parent: content
                anchors.top: list.top
                anchors.bottom: list.bottom
                anchors.left: list.right
                anchors.leftMargin: 6
            }
        }

        Spinner {
            anchors.centerIn: list
            visible: page.vm !== null && page.vm.loading
            size: 32
            color: Theme.accent
        }

        Text {
            objectName: "locationEmpty"
            anchors.centerIn: list
            width: list.width - 32
            visible: text !== ""
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: page.vm ? page.vm.emptyText : ""
            color: Theme.textTertiary
            font.family: Theme.fontFamily
            font.pixelSize: 15 * Theme.textScale
        }
    }
}
