// The support chat: where the conversation stands under the title, the messages with their day headings
// (or what to do when there are none yet), and the composer at the bottom. New messages move the list to
// its end.
import QtQuick
import QtQuick.Controls
import Kestrow.Core
import Kestrow.Support

RoutePage {
    id: page

    // The route made it for this page; RoutePage only knows it as an object.
    readonly property SupportChatViewModel vm: viewModel // qmllint disable type

    firstFocus: input

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    PageTitleBar {
        id: titleBar
        z: 2
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        anchors.topMargin: 16
        title: Texts.current.support
        backName: "supportBack"
        onBack: page.vm.back()
    }

    Row {
        id: statusLine
        anchors.left: parent.left
        anchors.leftMargin: 24
        anchors.top: titleBar.bottom
        spacing: 8

        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 8
            height: 8
            radius: 4
            color: {
                if (page.vm === null || page.vm.statusTone === "offline")
                    return Theme.textTertiary;
                return page.vm.statusTone === "queued" ? Theme.primary : Theme.success;
            }
        }
        Text {
            objectName: "chatStatusBanner"
            text: page.vm !== null ? page.vm.statusText : ""
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: 13 * Theme.textScale
        }
    }

    Item {
        id: messageArea
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: statusLine.bottom
        anchors.topMargin: 12
        anchors.bottom: composer.top

        Spinner {
            anchors.centerIn: parent
            color: Theme.accent
            visible: page.vm !== null && page.vm.loading
        }

        Column {
            objectName: "chatEmpty"
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 360)
            spacing: 10
            visible: page.vm !== null && !page.vm.loading && messageList.count === 0

            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 72
                height: 72
                radius: 36
                color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.14)

                AppIcon {
                    anchors.centerIn: parent
                    name: "headset"
                    size: 34
                    color: Theme.accent
                }
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: Texts.current.chatEmptyTitle
                wrapMode: Text.Wrap
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: 18 * Theme.textScale
                font.weight: Font.DemiBold
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: Texts.current.chatEmptyBody
                wrapMode: Text.Wrap
                color: Theme.textSecondary
                font.family: Theme.fontFamily
                font.pixelSize: 14 * Theme.textScale
            }
        }

        ListView {
            id: messageList
            objectName: "chatMessages"
            anchors.fill: parent
            anchors.leftMargin: 24
            anchors.rightMargin: 24
            clip: true
            visible: count > 0
            model: page.vm !== null ? page.vm.messages : null
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            delegate: ChatBubble {
                width: ListView.view.width
            }

            function scrollToEnd() {
                const end = Math.max(originY, originY + contentHeight - height);
                if (Theme.reduceMotion || end <= contentY) {
                    positionViewAtEnd();
                    return;
                }
                toEnd.to = end;
                toEnd.restart();
            }

            NumberAnimation {
                id: toEnd
                target: messageList
                property: "contentY"
                duration: 250
                easing.type: Easing.OutCubic
                // The heights of rows not drawn yet were estimates.
                onFinished: messageList.positionViewAtEnd()
            }
        }
    }

    Connections {
        target: page.vm // qmllint disable type
        function onScrollToEndWanted() {
            nextFrame.restart();
        }
    }

    // The new rows are laid out by the next frame; only then is the list's end where it will stay.
    Timer {
        id: nextFrame
        interval: 16
        onTriggered: messageList.scrollToEnd()
    }

    Rectangle {
        id: composer
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: Math.max(64, input.height + 24)
        color: Theme.surface

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: 1
            color: Theme.divider
        }

        Rectangle {
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.right: sendButton.left
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            height: input.height
            radius: 20
            color: Theme.card
            border.width: 1
            border.color: input.activeFocus ? Theme.accent : Theme.divider

            TextArea {
                id: input
                objectName: "chatInput"
                Accessible.name: Texts.current.typeAMessage
                // Tab moves on to Send, as in every other field, rather than typing a tab.
                KeyNavigation.priority: KeyNavigation.BeforeItem
                KeyNavigation.tab: sendButton
                readonly property real lineHeight: fontMetrics.lineSpacing

                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                // One to four lines; longer texts scroll inside.
                height: Math.min(implicitHeight, lineHeight * 4 + topPadding + bottomPadding)
                leftPadding: 16
                rightPadding: 16
                topPadding: 10
                bottomPadding: 10
                background: null
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                placeholderText: Texts.current.typeAMessage
                placeholderTextColor: Theme.textTertiary
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: 14 * Theme.textScale
                text: page.vm !== null ? page.vm.draft : ""
                onTextChanged: {
                    if (page.vm !== null && page.vm.draft !== text)
                        page.vm.draft = text;
                }

                FontMetrics {
                    id: fontMetrics
                    font: input.font
                }
            }
        }

        FocusableTap {
            id: sendButton
            objectName: "chatSend"
            Accessible.name: Texts.current.send
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            width: 44
            height: 44
            radius: 22
            enabled: page.vm !== null && !page.vm.sending
            onClicked: page.vm.send()

            Rectangle {
                anchors.fill: parent
                radius: sendButton.radius
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Theme.accent }
                    GradientStop { position: 1; color: Qt.darker(Theme.accent, 1.25) }
                }
            }
            AppIcon {
                anchors.centerIn: parent
                visible: !spinner.visible
                name: "send"
                size: 20
                color: "white"
            }
            Spinner {
                id: spinner
                anchors.centerIn: parent
                size: 18
                visible: page.vm !== null && page.vm.sending
            }
        }
    }
}
