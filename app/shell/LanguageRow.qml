// One choice of the language picker: an optional icon, the title with an optional line beneath, and a tick
// when it is the current choice.
import QtQuick
import QtQuick.Layouts
import Kestrow.Core

FocusableTap {
    id: row

    property string iconName
    property string title
    property string subtitle
    property bool ticked: false

    implicitHeight: Math.max(56, texts.implicitHeight + 20) * Theme.textScale
    radius: 0
    Accessible.role: Accessible.RadioButton
    Accessible.name: row.title
    Accessible.description: row.subtitle
    Accessible.checkable: true
    Accessible.checked: row.ticked

    Rectangle {
        anchors.fill: parent
        color: row.ticked ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.10)
                          : row.hovered || row.pressed ? Theme.muted : "transparent"
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        spacing: 16

        AppIcon {
            visible: row.iconName !== ""
            name: row.iconName
            color: Theme.textSecondary
            size: 22
        }

        ColumnLayout {
            id: texts
            Layout.fillWidth: true
            spacing: 2

            Text {
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
                text: row.title
                color: row.ticked ? Theme.accentText : Theme.textPrimary
                elide: Text.ElideRight
                font.family: Theme.fontFamily
                font.pixelSize: 15 * Theme.textScale
                font.weight: row.ticked ? Font.DemiBold : Font.Medium
            }
            Text {
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
                visible: row.subtitle !== ""
                text: row.subtitle
                color: Theme.textSecondary
                elide: Text.ElideRight
                font.family: Theme.fontFamily
                font.pixelSize: 12 * Theme.textScale
            }
        }

        AppIcon {
            objectName: "tick"
            visible: row.ticked
            name: "check"
            color: Theme.accent
            size: 22
        }
    }
}
