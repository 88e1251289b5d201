// The profile drawer of narrow windows, opened by the screen that declares it (the home screen) with its
// own session: the signed-in user, the entries to the pages this build has, the language picker and
// sign-out. Every entry that leaves for a page closes the drawer first.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrow.Core
import Kestrow.Shell

Drawer {
    id: drawer
    objectName: "profileDrawer"

    property alias session: profile.session

    parent: Overlay.overlay
    width: Math.min((parent ? parent.width : 0) * 0.86, 320)
    height: parent ? parent.height : 0
    edge: Language.rightToLeft ? Qt.RightEdge : Qt.LeftEdge
    dragMargin: 0
    padding: 0

    background: Rectangle {
        color: Theme.surface
    }

    onAboutToShow: profile.countBadges()
    // The keyboard moves into the drawer, on its first entry; Escape closes it.
    focus: true
    onOpened: {
        const first = entries.itemAt(0);
        if (first)
            first.forceActiveFocus(Qt.OtherFocusReason);
    }

    ProfileDrawerModel {
        id: profile
    }

    // Made when first asked for: its rows name every language in its own script, which brings in the fonts
    // of those scripts.
    Loader {
        id: picker
        active: false
        sourceComponent: LanguagePicker {
            onChosen: drawer.close() // qmllint disable unqualified
        }
    }

    Item {
        anchors.fill: parent
        LayoutMirroring.enabled: Language.rightToLeft
        LayoutMirroring.childrenInherit: true

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            ColumnLayout {
                objectName: "drawerUser"
                Layout.fillWidth: true
                Layout.margins: 24
                Layout.topMargin: 32
                spacing: 10
                visible: profile.hasUser

                ProfileAvatar {
                    size: 52
                    initials: profile.initials
                    avatarColor: profile.avatarColor
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8

                    Text {
                        objectName: "drawerDisplayName"
                        horizontalAlignment: Text.AlignLeft
                        Layout.fillWidth: true
                        Layout.maximumWidth: implicitWidth
                        text: profile.displayName
                        color: Theme.textPrimary
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.family: Theme.fontFamily
                        font.pixelSize: 17 * Theme.textScale
                        font.weight: Font.DemiBold
                    }
                    Rectangle {
                        objectName: "drawerUnverified"
                        visible: !profile.emailVerified
                        implicitWidth: unverified.implicitWidth + 12
                        implicitHeight: unverified.implicitHeight + 4
                        radius: 4
                        color: Qt.rgba(Theme.error.r, Theme.error.g, Theme.error.b, 0.15)

                        Text {
                            id: unverified
                            anchors.centerIn: parent
                            text: Texts.current.unverified
                            color: Theme.error
                            font.family: Theme.fontFamily
                            font.pixelSize: 11 * Theme.textScale
                            font.weight: Font.DemiBold
                        }
                    }
                    Item {
                        Layout.fillWidth: true
                    }
                }
                Text {
                    objectName: "drawerEmail"
                    horizontalAlignment: Text.AlignLeft
                    Layout.fillWidth: true
                    text: profile.email
                    color: Theme.textSecondary
                    elide: Text.ElideRight
                    font.family: Theme.fontFamily
                    font.pixelSize: 13 * Theme.textScale
                }
            }

            // Without a user the block stays blank.
            Item {
                Layout.preferredHeight: 32
                visible: !profile.hasUser
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.bottomMargin: 8
                implicitHeight: 1
                color: Theme.divider
            }

            Repeater {
                id: entries
                model: profile.entries

                delegate: DrawerRow {
                    required property var modelData

                    objectName: "drawer" + modelData.key.charAt(0).toUpperCase() + modelData.key.slice(1)
                    Layout.fillWidth: true
                    arrowsMove: true
                    iconName: modelData.icon
                    label: Texts.current[modelData.key]
                    badgeName: modelData.badge
                    badgeCount: profile.badges[modelData.key] ?? 0 // qmllint disable unqualified
                    onClicked: {
                        if (modelData.key === "language") {
                            picker.active = true;
                            (picker.item as LanguagePicker).open();
                            return;
                        }
                        drawer.close();
                        profile.open(modelData.key);
                    }
                }
            }

            Item {
                Layout.fillHeight: true
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.topMargin: 8
                implicitHeight: 1
                color: Theme.divider
            }

            DrawerRow {
                objectName: "drawerSignOut"
                Layout.fillWidth: true
                arrowsMove: true
                Layout.topMargin: 8
                iconName: "logOut"
                label: Texts.current.signOut
                iconColor: Theme.error
                labelColor: Theme.error
                onClicked: {
                    drawer.close();
                    profile.signOut();
                }
            }

            Text {
                objectName: "drawerVersion"
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
                Layout.margins: 24
                Layout.topMargin: 8
                Layout.bottomMargin: 20
                visible: text !== ""
                text: profile.versionLine
                color: Theme.textTertiary
                font.family: Theme.fontFamily
                font.pixelSize: 11 * Theme.textScale
            }
        }
    }
}
