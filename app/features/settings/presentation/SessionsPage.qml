// The active-sessions screen: the account's login sessions, this one marked and bordered in green, a
// sign-out button on every other one, and "Sign Out All" in the title bar while there are two or more.
import QtQuick
import QtQuick.Controls
import Kestrow.Core
import Kestrow.Settings

RoutePage {
    id: page

    // The route made it for this page; RoutePage only knows it as an object.
    readonly property SessionsViewModel vm: viewModel // qmllint disable type

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    ConfirmDialog {
        id: confirm
        objectName: "sessionsEndOthersDialog"
        title: Texts.current.signOutAllDevices
        text: Texts.current.signOutOthersBody
        confirmLabel: Texts.current.signOutAll
        confirmName: "sessionsEndOthersConfirm"
        onConfirmed: page.vm.signOutAll()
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
            title: Texts.current.activeSessions
            backName: "sessionsBack"
            onBack: page.vm.back()

            DialogButton {
                objectName: "sessionsEndOthers"
                visible: page.vm !== null && page.vm.canSignOutAll
                text: Texts.current.signOutAll
                tint: Theme.error
                onClicked: confirm.open()
            }
        }

        Text {
            id: countLine
            objectName: "sessionsCount"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: titleBar.bottom
            anchors.topMargin: 12
            horizontalAlignment: Text.AlignLeft
            visible: page.vm !== null && !page.vm.loading && !page.vm.empty
            text: page.vm ? page.vm.countLine : ""
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: 13 * Theme.textScale
        }

        ListView {
            id: list
            objectName: "sessionsList"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: countLine.bottom
            anchors.topMargin: 12
            anchors.bottom: parent.bottom
            visible: countLine.visible
            clip: true
            spacing: 10
            bottomMargin: 16
            boundsBehavior: Flickable.StopAtBounds
            model: page.vm ? page.vm.sessions : []

            delegate: AccountTile {
                id: tile

                required property var modelData

                objectName: "session_" + modelData.id
                width: ListView.view.width
                iconName: "computer"
                title: modelData.deviceName
                subtitle: modelData.started
                badge: modelData.current ? Texts.current.current : ""
                highlighted: modelData.current
                highlight: Theme.success

                TileIconButton {
                    objectName: "sessionRevoke_" + tile.modelData.id
                    visible: !tile.modelData.current
                    iconName: "logOut"
                    arrowsMove: true
                    Accessible.name: Texts.current.signOut
                    onClicked: page.vm.signOut(tile.modelData.id) // qmllint disable unqualified
                }
            }

            ScrollBar.vertical: ScrollBar {}
        }

        Spinner {
            objectName: "sessionsLoading"
            anchors.centerIn: parent
            visible: page.vm !== null && page.vm.loading
            size: 32
            color: Theme.accent
        }

        Column {
            objectName: "sessionsEmpty"
            anchors.centerIn: parent
            spacing: 12
            visible: page.vm !== null && page.vm.empty

            AppIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "sessions"
                size: 48
                lineWidth: 1.4
                color: Theme.textTertiary
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: Texts.current.noActiveSessions
                color: Theme.textSecondary
                font.family: Theme.fontFamily
                font.pixelSize: 15 * Theme.textScale
            }
        }
    }
}
