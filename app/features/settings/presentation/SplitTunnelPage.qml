// The split-tunnelling screen: what is excluded at the moment, a search over the installed applications,
// and a row with a switch for each; "Clear all" in the title bar while anything is excluded.
import QtQuick
import QtQuick.Controls
import Kestrow.Core
import Kestrow.Settings

RoutePage {
    id: page

    // The route made it for this page; RoutePage only knows it as an object.
    readonly property SplitTunnelViewModel vm: viewModel // qmllint disable type

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    Item {
        anchors.fill: parent
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        anchors.topMargin: 16

        PageTitleBar {
            id: titleBar
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            title: Texts.current.splitTunneling
            backName: "splitTunnelBack"
            onBack: page.vm.back()

            DialogButton {
                objectName: "splitTunnelClearAll"
                visible: page.vm !== null && page.vm.excludedCount > 0
                text: Texts.current.clearAll
                tint: Theme.error
                onClicked: page.vm.clearAll()
            }
        }

        Spinner {
            objectName: "splitTunnelLoading"
            anchors.centerIn: parent
            visible: page.vm !== null && page.vm.loading
            size: 32
            color: Theme.accent
        }

        Rectangle {
            id: summaryCard
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: titleBar.bottom
            anchors.topMargin: 12
            visible: page.vm !== null && !page.vm.loading
            implicitHeight: summaryText.implicitHeight + 24
            radius: 12
            color: Theme.card
            border.width: 1
            border.color: Theme.divider

            AppIcon {
                id: summaryIcon
                anchors.left: parent.left
                anchors.leftMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                name: "split"
                size: 20
                color: Theme.accent
            }
            Text {
                id: summaryText
                objectName: "splitTunnelSummary"
                anchors.left: summaryIcon.right
                anchors.leftMargin: 12
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                horizontalAlignment: Text.AlignLeft
                wrapMode: Text.Wrap
                text: page.vm ? page.vm.summary : ""
                color: Theme.textSecondary
                font.family: Theme.fontFamily
                font.pixelSize: 13 * Theme.textScale
            }
        }

        SearchField {
            id: search
            objectName: "splitTunnelSearch"
            clearName: "splitTunnelSearchClear"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: summaryCard.bottom
            anchors.topMargin: 12
            visible: summaryCard.visible && !page.vm.noApps
            placeholderText: Texts.current.searchApps
            text: page.vm ? page.vm.search : ""
            onTextChanged: {
                if (page.vm)
                    page.vm.search = text;
            }
            onCleared: page.vm.search = ""
        }

        ListView {
            objectName: "splitTunnelList"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: search.bottom
            anchors.topMargin: 12
            anchors.bottom: parent.bottom
            visible: search.visible
            clip: true
            spacing: 8
            bottomMargin: 16
            boundsBehavior: Flickable.StopAtBounds
            model: page.vm ? page.vm.apps : []

            delegate: SplitAppRow {
                required property var modelData

                width: ListView.view.width
                packageName: modelData.packageName
                label: modelData.label
                icon: modelData.icon
                initial: modelData.initial
                excluded: modelData.excluded
                onChangeRequested: wanted => page.vm.setExcluded(packageName, wanted) // qmllint disable unqualified
            }

            ScrollBar.vertical: ScrollBar {}
        }

        Column {
            objectName: "splitTunnelEmpty"
            anchors.centerIn: parent
            spacing: 12
            visible: page.vm !== null && page.vm.noApps

            AppIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "apps"
                size: 48
                lineWidth: 1.4
                color: Theme.textTertiary
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: Texts.current.noAppsFound
                color: Theme.textSecondary
                font.family: Theme.fontFamily
                font.pixelSize: 15 * Theme.textScale
            }
        }
    }
}
