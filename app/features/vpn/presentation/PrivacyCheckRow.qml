// One check of the privacy dashboard: a green tick when it passed, an amber warning mark otherwise, its
// title and the line that says why.
import QtQuick
import QtQuick.Layouts
import Kestrow.Core

Rectangle {
    id: row

    property string title
    property string detail
    property bool passed

    readonly property color tint: passed ? Theme.success : Theme.warning

    implicitHeight: Math.max(68, texts.implicitHeight + 28)
    radius: 14
    color: Theme.card
    border.width: 1
    border.color: Theme.divider

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 14

        Rectangle {
            Layout.preferredWidth: 36
            Layout.preferredHeight: 36
            radius: 18
            color: Qt.rgba(row.tint.r, row.tint.g, row.tint.b, 0.14)

            AppIcon {
                anchors.centerIn: parent
                name: row.passed ? "check" : "warning"
                size: 20
                lineWidth: 2.2
                color: row.tint
            }
        }

        ColumnLayout {
            id: texts
            Layout.fillWidth: true
            spacing: 3

            Text {
                objectName: row.objectName + "Title"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignLeft
                text: row.title
                wrapMode: Text.Wrap
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: 15 * Theme.textScale
                font.weight: Font.DemiBold
            }
            Text {
                objectName: row.objectName + "Detail"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignLeft
                text: row.detail
                wrapMode: Text.Wrap
                color: Theme.textSecondary
                font.family: Theme.fontFamily
                font.pixelSize: 13 * Theme.textScale
            }
        }
    }
}
