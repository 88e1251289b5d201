// One ticket of the help centre's list: its subject on one line, its status chip and a chevron; a tap
// opens it.
import QtQuick
import QtQuick.Layouts
import Kestrow.Core

FocusableTap {
    id: tile

    property string ticketId
    property string subject
    property string status
    property string statusKey
    property string tone

    implicitHeight: 60
    radius: 14

    Rectangle {
        anchors.fill: parent
        radius: tile.radius
        color: tile.hovered ? Theme.muted : Theme.card
        border.width: 1
        border.color: Theme.divider
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 12
        spacing: 12

        Text {
            objectName: "ticketSubject_" + tile.ticketId
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignLeft
            text: tile.subject !== "" ? tile.subject : Texts.current.noSubject
            elide: Text.ElideRight
            maximumLineCount: 1
            color: tile.subject !== "" ? Theme.textPrimary : Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: 15 * Theme.textScale
            font.weight: Font.DemiBold
        }
        TicketStatusChip {
            objectName: "ticketStatus_" + tile.ticketId
            status: tile.status
            statusKey: tile.statusKey
            tone: tile.tone
        }
        AppIcon {
            name: "chevronForward"
            size: 18
            color: Theme.textTertiary
        }
    }
}
