// A modal question before an action: a title, what will happen, anything more the question needs (a
// password field), "Cancel" and the action's own button, red when it cannot be undone. Either button closes
// it; only the action's announces confirmed.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrow.Core

Popup {
    id: dialog

    property string title
    property string text
    property string confirmLabel
    property string confirmName
    // The action cannot be undone.
    property bool destructive: true

    // Shown between the text and the buttons.
    default property alias extras: extraColumn.data

    signal confirmed()

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(400, (parent ? parent.width : 400) - 48)
    modal: true
    focus: true
    padding: 24
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    // The keyboard starts on Cancel, the choice that changes nothing.
    onOpened: cancelButton.forceActiveFocus(Qt.OtherFocusReason)

    Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.5)
    }

    background: Rectangle {
        radius: 18
        color: Theme.surface
        border.width: 1
        border.color: Theme.divider
    }

    ColumnLayout {
        width: dialog.availableWidth
        LayoutMirroring.enabled: Language.rightToLeft
        LayoutMirroring.childrenInherit: true
        spacing: 12

        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignLeft
            wrapMode: Text.Wrap
            text: dialog.title
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 19 * Theme.textScale
            font.weight: Font.Bold
        }
        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignLeft
            wrapMode: Text.Wrap
            text: dialog.text
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: 14 * Theme.textScale
            lineHeight: 1.2
        }
        Column {
            id: extraColumn
            Layout.fillWidth: true
            spacing: 12
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 8
            spacing: 8

            Item {
                Layout.fillWidth: true
            }
            DialogButton {
                id: cancelButton
                objectName: dialog.confirmName + "Cancel"
                text: Texts.current.cancel
                tint: Theme.textSecondary
                onClicked: dialog.close()
            }
            DialogButton {
                objectName: dialog.confirmName
                text: dialog.confirmLabel
                tint: dialog.destructive ? Theme.error : Theme.accent
                onClicked: {
                    dialog.close();
                    dialog.confirmed();
                }
            }
        }
    }
}
