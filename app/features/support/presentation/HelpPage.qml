// The help centre: the card that leads to the live chat, the user's support tickets with their statuses
// (pull the list down to fetch it again), a ticket's sheet and the sheet that opens a new one.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrow.Core
import Kestrow.Support

RoutePage {
    id: page

    // The route made it for this page; RoutePage only knows it as an object.
    readonly property HelpViewModel vm: viewModel // qmllint disable type

    firstFocus: chatCard

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    Connections {
        target: page.vm // qmllint disable type
        function onTicketOpened() {
            ticketSheet.open();
        }
        function onTicketCreated() {
            newTicketSheet.close();
        }
    }

    // Shapes drawn by the software renderer ignore the list's clipping; tiles scrolled up stay behind this.
    Rectangle {
        z: 1
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: list.y
        color: Theme.background
    }

    ColumnLayout {
        id: top
        z: 2
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        anchors.topMargin: 16
        spacing: 0

        PageTitleBar {
            Layout.fillWidth: true
            title: Texts.current.helpAndSupport
            backName: "helpBack"
            onBack: page.vm.back()
        }

        FocusableTap {
            id: chatCard
            objectName: "helpOpenChat"
            Layout.fillWidth: true
            Layout.topMargin: 16
            implicitHeight: 84
            radius: 16
            Accessible.name: Texts.current.liveChat
            Accessible.description: Texts.current.liveChatSubtitle
            onClicked: page.vm.openChat()

            Rectangle {
                anchors.fill: parent
                radius: chatCard.radius
                color: chatCard.hovered ? Theme.muted : Theme.card
                border.width: 1
                border.color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.45)
            }

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 14
                spacing: 14

                Rectangle {
                    Layout.preferredWidth: 48
                    Layout.preferredHeight: 48
                    radius: 14
                    color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.14)

                    AppIcon {
                        anchors.centerIn: parent
                        name: "headset"
                        size: 24
                        color: Theme.accent
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 3

                    Text {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignLeft
                        text: Texts.current.liveChat
                        elide: Text.ElideRight
                        color: Theme.textPrimary
                        font.family: Theme.fontFamily
                        font.pixelSize: 16 * Theme.textScale
                        font.weight: Font.DemiBold
                    }
                    Text {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignLeft
                        text: Texts.current.liveChatSubtitle
                        elide: Text.ElideRight
                        color: Theme.textSecondary
                        font.family: Theme.fontFamily
                        font.pixelSize: 13 * Theme.textScale
                    }
                }
                AppIcon {
                    name: "chevronForward"
                    size: 18
                    color: Theme.textTertiary
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 28
            Layout.bottomMargin: 12
            spacing: 10

            Text {
                horizontalAlignment: Text.AlignLeft
                text: Texts.current.supportTickets
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: 17 * Theme.textScale
                font.weight: Font.Bold
            }
            // A fetch over a list already shown keeps the list and turns here.
            Spinner {
                objectName: "helpTicketsRefreshing"
                visible: page.vm !== null && page.vm.loading && list.count > 0
                size: 16
                color: Theme.accent
            }
            Item {
                Layout.fillWidth: true
            }
            FocusableTap {
                id: newTicket
                objectName: "helpNewTicket"
                implicitWidth: newTicketLabel.implicitWidth + 28
                implicitHeight: 36
                radius: 18
                Accessible.name: Texts.current.openNewTicket
                onClicked: newTicketSheet.start()

                Rectangle {
                    anchors.fill: parent
                    radius: newTicket.radius
                    color: newTicket.pressed ? Qt.darker(Theme.accentFill, 1.15)
                         : newTicket.hovered ? Qt.darker(Theme.accentFill, 1.06) : Theme.accentFill
                }
                Text {
                    id: newTicketLabel
                    anchors.centerIn: parent
                    text: Texts.current.openNewTicket
                    color: "white"
                    font.family: Theme.fontFamily
                    font.pixelSize: 13.5 * Theme.textScale
                    font.weight: Font.DemiBold
                }
            }
        }
    }

    ListView {
        id: list
        objectName: "helpTicketsList"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: top.bottom
        anchors.bottom: parent.bottom
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        clip: true
        spacing: 10
        bottomMargin: 16
        // Pulled down past its top and let go, the list is fetched again.
        boundsBehavior: Flickable.DragOverBounds
        model: page.vm ? page.vm.tickets : []
        // One stop of the tab chain: Tab reaches the current ticket, Up and Down move it.
        keyNavigationEnabled: true
        onDragEnded: {
            if (list.verticalOvershoot < -56)
                page.vm.refresh();
        }

        delegate: TicketTile {
            required property var modelData

            objectName: "ticket_" + modelData.id
            width: ListView.view.width
            marked: ListView.isCurrentItem
            focusPolicy: ListView.isCurrentItem ? Qt.StrongFocus : Qt.ClickFocus
            ticketId: modelData.id
            subject: modelData.subject
            status: modelData.status
            statusKey: modelData.statusKey
            tone: modelData.tone
            onClicked: page.vm.openTicket(modelData.id) // qmllint disable unqualified
        }

        ScrollBar.vertical: ScrollBar {}
    }

    Spinner {
        objectName: "helpTicketsLoading"
        anchors.horizontalCenter: list.horizontalCenter
        anchors.top: list.top
        anchors.topMargin: 48
        visible: page.vm !== null && page.vm.loading && list.count === 0
        size: 32
        color: Theme.accent
    }

    Text {
        objectName: "helpTicketsEmpty"
        anchors.left: list.left
        anchors.right: list.right
        anchors.top: list.top
        anchors.topMargin: 48
        visible: page.vm !== null && page.vm.empty
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: Texts.current.noTicketsYet
        color: Theme.textSecondary
        font.family: Theme.fontFamily
        font.pixelSize: 15 * Theme.textScale
    }

    TicketSheet {
        id: ticketSheet
        ticket: page.vm ? page.vm.ticket : ({})
        onClosed: page.vm.ticketClosed()
    }

    NewTicketSheet {
        id: newTicketSheet
        submitting: page.vm !== null && page.vm.submitting
        onSubmitted: (subject, description) => page.vm.submit(subject, description)
    }
}
