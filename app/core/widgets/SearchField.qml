// A search field: a search icon, the hint, and a button that empties the field, shown only while it holds
// text.
import QtQuick
import QtQuick.Controls
import Kestrow.Core

TextField {
    id: field

    readonly property real startPadding: 44
    readonly property real endPadding: 44
    // Names the button that empties the field, for scripts.
    property string clearName

    Accessible.name: placeholderText

    signal cleared()

    implicitHeight: 48 * Theme.textScale
    color: Theme.textPrimary
    placeholderTextColor: Theme.textTertiary
    selectionColor: Theme.accent
    selectedTextColor: "white"
    font.family: Theme.fontFamily
    font.pixelSize: 15 * Theme.textScale
    inputMethodHints: Qt.ImhNoPredictiveText
    leftPadding: LayoutMirroring.enabled ? endPadding : startPadding
    rightPadding: LayoutMirroring.enabled ? startPadding : endPadding
    verticalAlignment: TextInput.AlignVCenter

    background: Rectangle {
        radius: 12
        color: Theme.card
        border.width: field.activeFocus ? 1.5 : 1
        border.color: field.activeFocus ? Theme.accent : Theme.divider

        Behavior on border.color {
            ColorAnimation { duration: 140 }
        }
    }

    AppIcon {
        anchors.left: parent.left
        anchors.leftMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        name: "search"
        size: 19
        color: field.activeFocus ? Theme.accent : Theme.textTertiary
    }

    FocusableTap {
        id: clear
        objectName: field.clearName
        anchors.right: parent.right
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        width: 36
        height: 36
        radius: 18
        visible: field.text.length > 0
        Accessible.name: Texts.current.clearAll
        onClicked: field.cleared()

        Rectangle {
            anchors.fill: parent
            radius: clear.radius
            color: clear.hovered ? Theme.muted : "transparent"
        }
        AppIcon {
            anchors.centerIn: parent
            name: "close"
            size: 16
            lineWidth: 2.2
            color: Theme.textSecondary
        }
    }
}
