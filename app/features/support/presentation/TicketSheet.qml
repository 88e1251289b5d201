// One ticket in a sheet: its subject, the status chip of the state the user tapped, the description and,
// when the team answered, that answer under "SUPPORT RESPONSE" in a green-tinted box.
import QtQuick
import QtQuick.Layouts
import Kestrow.Core

BottomSheet {
    id: sheet

    // A map of the help centre's view model: subject, status, statusKey, tone, description,
    // resolutionNote.
    property var ticket: ({})

    objectName: "ticketSheet"

    ColumnLayout {
        width: parent.width
        spacing: 14

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 12
            spacing: 8

            Text {
                objectName: "ticketSheetSubject"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignLeft
                text: (sheet.ticket.subject ?? "") !== "" ? sheet.ticket.subject : Texts.current.noSubject
                wrapMode: Text.Wrap
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: 19 * Theme.textScale
                font.weight: Font.Bold
            }
            FocusableTap {
                id: closeButton
                objectName: "ticketSheetClose"
                Layout.alignment: Qt.AlignTop
                implicitWidth: 36
                implicitHeight: 36
                radius: 18
                Accessible.name: Texts.current.close
                onClicked: sheet.close()

                Rectangle {
                    anchors.fill: parent
                    radius: closeButton.radius
                    color: closeButton.hovered ? Theme.muted : "transparent"
                }
                AppIcon {
                    anchors.centerIn: parent
                    name: "close"
                    size: 20
                    color: Theme.textSecondary
                }
            }
        }

        TicketStatusChip {
            objectName: "ticketSheetStatus"
            Layout.leftMargin: 24
            status: sheet.ticket.status ?? ""
            statusKey: sheet.ticket.statusKey ?? ""
            tone: sheet.ticket.tone ?? ""
        }

        Text {
            objectName: "ticketSheetDescription"
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            visible: text !== ""
            horizontalAlignment: Text.AlignLeft
            text: sheet.ticket.description ?? ""
            wrapMode: Text.Wrap
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: 14.5 * Theme.textScale
            lineHeight: 1.2
        }

        Rectangle {
            objectName: "ticketSheetResponse"
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            visible: (sheet.ticket.resolutionNote ?? "") !== ""
            implicitHeight: response.implicitHeight + 28
            radius: 12
            color: Qt.rgba(Theme.success.r, Theme.success.g, Theme.success.b, 0.1)
            border.width: 1
            border.color: Qt.rgba(Theme.success.r, Theme.success.g, Theme.success.b, 0.35)

            ColumnLayout {
                id: response
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 14
                spacing: 6

                Text {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignLeft
                    text: Texts.current.supportResponse
                    color: Theme.success
                    font.family: Theme.fontFamily
                    font.pixelSize: 11 * Theme.textScale
                    font.weight: Font.Bold
                    font.letterSpacing: Theme.letterSpacing(text, 0.8)
                }
                Text {
                    objectName: "ticketSheetResponseText"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignLeft
                    text: sheet.ticket.resolutionNote ?? ""
                    wrapMode: Text.Wrap
                    color: Theme.textPrimary
                    font.family: Theme.fontFamily
                    font.pixelSize: 14.5 * Theme.textScale
                    lineHeight: 1.2
                }
            }
        }

        Item {
            implicitHeight: 12
        }
    }
}
