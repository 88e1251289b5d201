// The navigation sidebar of wide windows: the brand, the main destinations this build has, the signed-in
// account (which opens the profile drawer, as the home screen's menu button does in narrow windows) with
// its sign-out, and the version. Its labels are fixed English texts.
import QtQuick
import QtQuick.Layouts
import Kestrow.Core
import Kestrow.Shell

Rectangle {
    id: sidebar
    objectName: "sidebar"

    required property string location

    color: Theme.card
    implicitWidth: ShellLayout.sidebarWidth

    SidebarModel {
        id: account
    }

    // Made on the first click, not with the sidebar: the drawer and its language picker, whose rows name
    // every language in its own script and so bring in the fonts of those scripts, are seldom opened.
    Loader {
        id: drawer
        active: false
        sourceComponent: ProfileDrawer {}
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 4

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 8
            Layout.bottomMargin: 24
            Layout.leftMargin: 6
            spacing: 10

            BrandLogo {
                size: 30
            }
            Text {
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
                text: "Kestrow VPN"
                color: Theme.textPrimary
                elide: Text.ElideRight
                font.family: Theme.fontFamily
                font.pixelSize: 17 * Theme.textScale
                font.weight: Font.Bold
            }
        }

        Repeater {
            model: account.entries

            delegate: SidebarRow {
                required property var modelData

                objectName: "sidebarEntry_" + modelData.key
                Layout.fillWidth: true
                iconName: modelData.icon
                label: Texts.current[modelData.key]
                selected: ShellLayout.isSelected(modelData.path, sidebar.location)
                autofocus: Theme.tv && selected
                arrowsMove: true
                onClicked: {
                    if (ShellLayout.selectionGoes(modelData.path, Router.location))
                        Router.go(modelData.path);
                }
            }
        }

        Item {
            Layout.fillHeight: true
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.bottomMargin: 8
            implicitHeight: 1
            color: Theme.divider
        }

        FocusableTap {
            id: accountButton
            objectName: "sidebarAccount"
            Layout.fillWidth: true
            Layout.bottomMargin: 4
            visible: account.hasEmail
            radius: 10
            Accessible.name: account.email
            implicitHeight: accountRow.implicitHeight + 12
            onClicked: {
                drawer.active = true;
                const profileDrawer = drawer.item as ProfileDrawer;
                profileDrawer.session = account.accountSession();
                profileDrawer.open();
            }

            Rectangle {
                anchors.fill: parent
                radius: accountButton.radius
                color: accountButton.hovered ? Theme.muted : "transparent"
            }

            RowLayout {
                id: accountRow
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.leftMargin: 6
                anchors.rightMargin: 6
                spacing: 10

                Rectangle {
                    implicitWidth: 30
                    implicitHeight: 30
                    radius: 15
                    color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.18)

                    Text {
                        anchors.centerIn: parent
                        text: account.initial
                        color: Theme.accentText
                        font.family: Theme.fontFamily
                        font.pixelSize: 14 * Theme.textScale
                        font.weight: Font.DemiBold
                    }
                }
                Text {
                    objectName: "sidebarEmail"
                    horizontalAlignment: Text.AlignLeft
                    Layout.fillWidth: true
                    text: account.email
                    color: Theme.textSecondary
                    elide: Text.ElideRight
                    font.family: Theme.fontFamily
                    font.pixelSize: 13 * Theme.textScale
                }
            }
        }

        SidebarRow {
            objectName: "sidebarSignOut"
            Layout.fillWidth: true
            iconName: "logOut"
            label: Texts.current.signOut
            iconColor: Theme.error
            labelColor: Theme.error
            onClicked: account.signOut()
        }

        Text {
            objectName: "sidebarVersion"
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
            Layout.topMargin: 6
            Layout.leftMargin: 6
            visible: text !== ""
            text: account.versionLine
            color: Theme.textTertiary
            font.family: Theme.fontFamily
            font.pixelSize: 11 * Theme.textScale
        }
    }
}
