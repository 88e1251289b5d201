// The personal-data export: a progress indicator while the backend prepares it, then the sentence and
// the export itself in a monospace block that can be selected, with a copy button in the title bar; or
// the failure with "Retry".
import QtQuick
import QtQuick.Controls
import Kestrow.Core
import Kestrow.Settings

RoutePage {
    id: page

    // The route made it for this page; RoutePage only knows it as an object.
    readonly property ExportViewModel vm: viewModel // qmllint disable type
    readonly property bool ready: vm !== null && !vm.loading && !vm.failed

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    Item {
        anchors.fill: parent
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        anchors.topMargin: 16

        PageTitleBar {
            id: titleBar
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            title: Texts.current.exportMyData
            backName: "exportBack"
            onBack: page.vm.back()

            TileIconButton {
                id: copyButton
                objectName: "exportCopy"
                visible: page.ready
                iconName: "copy"
                Accessible.name: Texts.current.copy
                tint: Theme.textPrimary
                onClicked: page.vm.copy()

                ToolTip.visible: hovered
                ToolTip.text: Texts.current.copy
            }
        }

        Text {
            id: sentence
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: titleBar.bottom
            anchors.topMargin: 12
            visible: page.ready
            horizontalAlignment: Text.AlignLeft
            wrapMode: Text.Wrap
            text: Texts.current.exportIntro
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: 14 * Theme.textScale
        }

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: sentence.bottom
            anchors.topMargin: 14
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 20
            visible: page.ready
            radius: 12
            color: Theme.card
            border.width: 1
            border.color: Theme.divider

            ScrollView {
                anchors.fill: parent
                anchors.margins: 1
                clip: true

                TextArea {
                    objectName: "exportText"
                    Accessible.name: Texts.current.exportMyData
                    readOnly: true
                    selectByMouse: true
                    // JSON reads left to right in every language.
                    LayoutMirroring.enabled: false
                    horizontalAlignment: TextEdit.AlignLeft
                    wrapMode: TextEdit.NoWrap
                    padding: 14
                    text: page.vm ? page.vm.text : ""
                    color: Theme.textPrimary
                    selectionColor: Theme.accent
                    selectedTextColor: "white"
                    font.family: "monospace"
                    font.pixelSize: 12.5 * Theme.textScale
                    background: null
                }
            }
        }

        Spinner {
            objectName: "exportLoading"
            anchors.centerIn: parent
            visible: page.vm !== null && page.vm.loading
            size: 32
            color: Theme.accent
        }

        Column {
            anchors.centerIn: parent
            width: Math.min(parent.width, 360)
            spacing: 16
            visible: page.vm !== null && page.vm.failed

            Text {
                objectName: "exportFailed"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: Texts.current.couldNotGenerateExport
                color: Theme.textSecondary
                font.family: Theme.fontFamily
                font.pixelSize: 15 * Theme.textScale
            }
            PrimaryButton {
                objectName: "exportRetry"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 180
                text: Texts.current.retry
                onActivated: page.vm.retry()
            }
        }
    }
}
