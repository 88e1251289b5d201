// Covers the form while the browser shows a provider's sign-in page: what to do there, and Cancel, which
// ends the wait as if the page had been closed.
import QtQuick
import QtQuick.Controls
import Kestrow.Core
import Kestrow.Auth

Rectangle {
    id: view

    property SocialAuthViewModel vm

    visible: vm !== null && vm.waiting
    color: Theme.background

    // The keyboard stays on Cancel while the wait lasts; Escape cancels too.
    onVisibleChanged: {
        if (visible)
            cancelButton.forceActiveFocus(Qt.OtherFocusReason);
    }
    Keys.onEscapePressed: view.vm.cancel()

    // The form below takes no clicks or keys while the browser has the sign-in.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onWheel: wheel => wheel.accepted = true
    }

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        spacing: 16

        Spinner {
            anchors.horizontalCenter: parent.horizontalCenter
            size: 40
            color: Theme.accent
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: Texts.current.socialWaitingTitle
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 22 * Theme.textScale
            font.weight: Font.Bold
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: Texts.current.socialWaitingBody
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: 15 * Theme.textScale
            lineHeight: 1.2
        }
        Button {
            id: cancelButton
            objectName: "socialCancel"
            anchors.horizontalCenter: parent.horizontalCenter
            implicitHeight: Theme.buttonHeight
            implicitWidth: Math.max(160, contentItem.implicitWidth + 48)
            hoverEnabled: true
            onClicked: view.vm.cancel()
            KeyNavigation.tab: cancelButton
            KeyNavigation.backtab: cancelButton
            Keys.onReturnPressed: cancelButton.clicked()
            Keys.onEnterPressed: cancelButton.clicked()

            FocusRing {
                anchors.margins: -4
                radius: 18
                shown: cancelButton.visualFocus
            }

            contentItem: Text {
                text: Texts.current.cancel
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: 15 * Theme.textScale
                font.weight: Font.DemiBold
            }
            background: Rectangle {
                radius: 14
                color: cancelButton.down ? Theme.muted : cancelButton.hovered ? Theme.surface : Theme.card
                border.width: 1
                border.color: Theme.divider
            }
        }
    }
}
