// The sheet that opens a new ticket: a subject, a description of up to four lines and "Submit", which
// shows progress while the ticket is on its way. The fields start empty each time it opens and keep their
// texts when the ticket could not be created.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrow.Core

BottomSheet {
    id: sheet

    property bool submitting: false

    signal submitted(string subject, string description)

    function start() {
        subject.clear();
        message.clear();
        sheet.open();
        subject.forceActiveFocus(Qt.OtherFocusReason);
    }

    objectName: "newTicketSheet"

    ColumnLayout {
        width: parent.width
        spacing: 14

        Text {
            objectName: "newTicketTitle"
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            horizontalAlignment: Text.AlignLeft
            text: Texts.current.openNewTicket
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 19 * Theme.textScale
            font.weight: Font.Bold
        }

        TextField {
            id: subject
            objectName: "ticketSubject"
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            implicitHeight: 50
            leftPadding: 16
            rightPadding: 16
            horizontalAlignment: TextInput.AlignLeft
            verticalAlignment: TextInput.AlignVCenter
            color: Theme.textPrimary
            placeholderText: Texts.current.ticketSubject
            placeholderTextColor: Theme.textTertiary
            selectionColor: Theme.accent
            selectedTextColor: "white"
            font.family: Theme.fontFamily
            font.pixelSize: 15 * Theme.textScale
            onAccepted: message.forceActiveFocus(Qt.TabFocusReason)

            background: Rectangle {
                radius: 12
                color: Theme.card
                border.width: subject.activeFocus ? 1.5 : 1
                border.color: subject.activeFocus ? Theme.accent : Theme.divider
            }
        }

        // At most four lines high; longer descriptions scroll inside it.
        ScrollView {
            id: messageScroll
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.preferredHeight: Math.min(Math.max(message.implicitHeight, 50),
                                             4 * fontMetrics.lineSpacing + message.topPadding
                                             + message.bottomPadding)

            background: Rectangle {
                radius: 12
                color: Theme.card
                border.width: message.activeFocus ? 1.5 : 1
                border.color: message.activeFocus ? Theme.accent : Theme.divider
            }

            TextArea {
                id: message
                objectName: "ticketMessage"
                // Tab moves on to Submit, as in every other field, rather than typing a tab.
                KeyNavigation.priority: KeyNavigation.BeforeItem
                KeyNavigation.tab: submitButton
                leftPadding: 16
                rightPadding: 16
                topPadding: 14
                bottomPadding: 14
                horizontalAlignment: TextEdit.AlignLeft
                wrapMode: TextEdit.Wrap
                color: Theme.textPrimary
                placeholderText: Texts.current.ticketDescribeIssue
                placeholderTextColor: Theme.textTertiary
                selectionColor: Theme.accent
                selectedTextColor: "white"
                font.family: Theme.fontFamily
                font.pixelSize: 15 * Theme.textScale
                background: null
            }
        }

        FontMetrics {
            id: fontMetrics
            font: message.font
        }

        PrimaryButton {
            id: submitButton
            objectName: "ticketSubmit"
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            text: Texts.current.submit
            busy: sheet.submitting
            onActivated: sheet.submitted(subject.text, message.text)
        }

        Item {
            implicitHeight: 12
        }
    }
}
