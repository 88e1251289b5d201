// A check box followed by its text; tapping the text toggles the box too when textToggles is set.
import QtQuick
import Kestrow.Core

Item {
    id: row

    property string boxName
    property string text
    property bool checked: false
    property bool textToggles: true
    property real pixelSize: 14

    signal toggled(bool checked)

    implicitHeight: Math.max(box.implicitHeight, label.implicitHeight + label.anchors.topMargin)

    CheckBoxMark {
        id: box
        objectName: row.boxName
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.topMargin: Math.max(0, (label.font.pixelSize * 1.35 - height) / 2)
        checked: row.checked
        Accessible.name: row.text
        onToggled: row.toggled(checked)
    }

    Text {
        id: label
        anchors.left: box.right
        anchors.leftMargin: 12
        anchors.right: parent.right
        // A single line sits level with the box.
        anchors.top: parent.top
        anchors.topMargin: Math.max(0, (box.height - font.pixelSize * 1.4) / 2)
        text: row.text
        color: Theme.textSecondary
        wrapMode: Text.Wrap
        lineHeight: 1.15
        font.family: Theme.fontFamily
        font.pixelSize: row.pixelSize * Theme.textScale
        horizontalAlignment: Text.AlignLeft

        TapHandler {
            enabled: row.textToggles
            onTapped: row.toggled(!row.checked)
        }
    }
}
