// One message of the support chat, with the day's heading above it when it opens a day: the bot's and
// the system's notes centred in small italics; the user's words at the end of the line on the accent
// gradient; the team's answers at the start on a bordered card. Bubbles take at most three quarters of
// the width and show their time under them.
import QtQuick
import Kestrow.Core

Column {
    id: message

    required property string kind
    required property string body
    required property string time
    required property string dayHeading

    readonly property bool fromUser: kind === "user"
    readonly property bool subtle: kind === "subtle"
    readonly property real bubbleLimit: width * 0.75

    spacing: 4
    bottomPadding: 8

    Item {
        width: message.width
        height: 36
        visible: message.dayHeading.length > 0

        Rectangle {
            anchors.centerIn: parent
            width: headingText.implicitWidth + 20
            height: 22
            radius: 11
            color: Theme.muted

            Text {
                id: headingText
                anchors.centerIn: parent
                text: message.dayHeading
                color: Theme.textSecondary
                font.family: Theme.fontFamily
                font.pixelSize: 11 * Theme.textScale
                font.weight: Font.Medium
            }
        }
    }

    Text {
        objectName: "chatNote"
        width: message.width
        visible: message.subtle
        leftPadding: message.width * 0.1
        rightPadding: message.width * 0.1
        horizontalAlignment: Text.AlignHCenter
        text: message.body
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.textTertiary
        font.family: Theme.fontFamily
        font.pixelSize: 12 * Theme.textScale
        font.italic: true
    }

    Item {
        width: message.width
        height: bubble.height
        visible: !message.subtle

        Rectangle {
            id: bubble
            objectName: "chatBubble"
            anchors.right: message.fromUser ? parent.right : undefined
            anchors.left: message.fromUser ? undefined : parent.left
            width: Math.min(bodyText.implicitWidth, message.bubbleLimit - 28) + 28
            height: bodyText.height + 20
            radius: 16
            color: Theme.card
            border.width: message.fromUser ? 0 : 1
            border.color: Theme.divider
            gradient: message.fromUser ? userGradient : null

            Gradient {
                id: userGradient
                orientation: Gradient.Horizontal
                // Deep enough under the white text from its lightest end.
                GradientStop { position: 0; color: Theme.accentFill }
                GradientStop { position: 1; color: Qt.darker(Theme.accentFill, 1.25) }
            }

            Text {
                id: bodyText
                x: 14
                y: 10
                width: Math.min(implicitWidth, message.bubbleLimit - 28)
                text: message.body
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: message.fromUser ? "white" : Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: 14 * Theme.textScale
            }
        }
    }

    Text {
        width: message.width
        visible: !message.subtle && message.time.length > 0
        leftPadding: 6
        rightPadding: 6
        horizontalAlignment: message.fromUser ? Text.AlignRight : Text.AlignLeft
        text: message.time
        color: Theme.textTertiary
        font.family: Theme.fontFamily
        font.pixelSize: 11 * Theme.textScale
    }
}
