// The sheet from the bottom where the user picks the interface language: "System default" to follow the
// system again, or one of the supported languages by its own name with the English name beneath. A
// choice takes effect at once, closes the sheet and announces chosen.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrow.Core
import Kestrow.Shell

Drawer {
    id: picker
    objectName: "languagePicker"

    signal chosen

    function choose(code: string) {
        Language.choose(code);
        picker.close();
        picker.chosen();
    }

    parent: Overlay.overlay
    edge: Qt.BottomEdge
    width: parent ? parent.width : 0
    height: Math.min(sheet.implicitHeight, (parent ? parent.height : 0) * 0.85)
    dragMargin: 0
    padding: 0
    // The keyboard moves into the picker, on the language chosen now; Escape closes it.
    focus: true
    onOpened: {
        for (let i = 0; i < languages.count; ++i) {
            const row = languages.itemAt(i) as LanguageRow;
            if (row && row.ticked) {
                row.forceActiveFocus(Qt.OtherFocusReason);
                return;
            }
        }
        systemRow.forceActiveFocus(Qt.OtherFocusReason);
    }

    background: Rectangle {
        color: Theme.surface
        radius: 18

        // Square the lower corners: the sheet meets the window's edge there.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: parent.radius
            color: parent.color
        }
    }

    Flickable {
        id: sheet
        anchors.fill: parent

        LayoutMirroring.enabled: Language.rightToLeft
        LayoutMirroring.childrenInherit: true

        implicitHeight: rows.implicitHeight
        contentHeight: rows.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: rows
            width: sheet.width
            spacing: 0

            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 10
                implicitWidth: 40
                implicitHeight: 4
                radius: 2
                color: Theme.divider
            }

            Text {
                objectName: "languagePickerTitle"
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
                Layout.leftMargin: 24
                Layout.rightMargin: 24
                Layout.topMargin: 16
                Layout.bottomMargin: 8
                text: Texts.current.chooseLanguage
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: 18 * Theme.textScale
                font.weight: Font.DemiBold
            }

            LanguageRow {
                id: systemRow
                objectName: "languageSystemDefault"
                Layout.fillWidth: true
                arrowsMove: true
                iconName: "phone"
                title: Texts.current.systemDefault
                ticked: Language.chosen === ""
                onClicked: picker.choose("")
            }

            Repeater {
                id: languages
                model: Language.languages

                delegate: LanguageRow {
                    required property var modelData

                    objectName: "language_" + modelData.code
                    Layout.fillWidth: true
                    arrowsMove: true
                    title: modelData.nativeName
                    subtitle: modelData.englishName
                    ticked: Language.chosen === modelData.code
                    onClicked: picker.choose(modelData.code) // qmllint disable unqualified
                }
            }

            Item {
                implicitHeight: 16
            }
        }
    }
}
