// The devices screen: the machines registered to the account, this one marked and bordered, and a
// remove button on every other one, which asks first.
import QtQuick
import QtQuick.Controls
import Kestrow.Core
import Kestrow.Settings

RoutePage {
    id: page

    // The route made it for this page; RoutePage only knows it as an object.
    readonly property DevicesViewModel vm: viewModel // qmllint disable type

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    ConfirmDialog {
        id: confirm

        property string deviceId

        objectName: "deviceRemoveDialog"
        title: Texts.current.removeDevice
        confirmLabel: Texts.current.remove
        confirmName: "deviceRemoveConfirm"
        onConfirmed: page.vm.remove(deviceId)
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
            title: Texts.current.devices
            backName: "devicesBack"
            onBack: page.vm.back()
        }

        Text {
            id: countLine
            objectName: "devicesCount"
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
            objectName: "devicesList"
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
            model: page.vm ? page.vm.devices : []

            delegate: AccountTile {
                id: tile

                required property var modelData

                objectName: "device_" + modelData.id
                width: ListView.view.width
                iconName: modelData.icon
                title: modelData.name
                subtitle: modelData.platform
                badge: modelData.current ? Texts.current.thisDevice : ""
                highlighted: modelData.current
                highlight: Theme.accent

                TileIconButton {
                    objectName: "deviceRemove_" + tile.modelData.id
                    visible: !tile.modelData.current
                    iconName: "trash"
                    arrowsMove: true
                    Accessible.name: Texts.current.removeDevice
                    onClicked: {
                        confirm.deviceId = tile.modelData.id; // qmllint disable unqualified
                        confirm.text = tile.modelData.removeQuestion; // qmllint disable unqualified
                        confirm.open(); // qmllint disable unqualified
                    }
                }
            }

            ScrollBar.vertical: ScrollBar {}
        }

        Spinner {
            objectName: "devicesLoading"
            anchors.centerIn: parent
            visible: page.vm !== null && page.vm.loading
            size: 32
            color: Theme.accent
        }

        Column {
            objectName: "devicesEmpty"
            anchors.centerIn: parent
            spacing: 12
            visible: page.vm !== null && page.vm.empty

            AppIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "devices"
                size: 48
                lineWidth: 1.4
                color: Theme.textTertiary
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: Texts.current.noDevicesRegistered
                color: Theme.textSecondary
                font.family: Theme.fontFamily
                font.pixelSize: 15 * Theme.textScale
            }
        }
    }
}
