// The theme card: three choices side by side, the current one highlighted.
import QtQuick
import QtQuick.Layouts
import Kestrow.Core

Rectangle {
    id: selector

    property int mode

    signal picked(int mode)

    // Left and Right move between the choices, as in any group of radio buttons, and stop at its ends.
    function focusChoice(index: int) {
        const choice = choices.itemAt(index);
        if (choice)
            choice.forceActiveFocus(Qt.TabFocusReason);
    }

    width: parent ? parent.width : implicitWidth
    implicitHeight: column.implicitHeight + 28
    radius: 14
    color: Theme.card
    border.width: 1
    border.color: Theme.divider

    Column {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 14
        spacing: 12

        Row {
            spacing: 14
            leftPadding: 2

            AppIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "palette"
                size: 22
                color: Theme.accent
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: Texts.current.theme
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: 15 * Theme.textScale
                font.weight: Font.Medium
            }
        }

        RowLayout {
            width: parent.width
            spacing: 8

            Repeater {
                id: choices
                model: [
                    { name: "settingsThemeSystem", mode: ThemeCubit.System, label: Texts.current.themeSystem },
                    { name: "settingsThemeLight", mode: ThemeCubit.Light, label: Texts.current.themeLight },
                    { name: "settingsThemeDark", mode: ThemeCubit.Dark, label: Texts.current.themeDark }
                ]

                delegate: FocusableTap {
                    id: choice

                    required property var modelData
                    required property int index
                    checked: selector.mode === choice.modelData.mode // qmllint disable unqualified

                    objectName: choice.modelData.name
                    Layout.fillWidth: true
                    implicitHeight: 40 * Theme.textScale
                    radius: 10
                    Accessible.role: Accessible.RadioButton
                    Accessible.name: choice.modelData.label
                    Accessible.checked: choice.checked
                    onClicked: selector.picked(choice.modelData.mode) // qmllint disable unqualified
                    Keys.onLeftPressed: selector.focusChoice(choice.index + (choice.LayoutMirroring.enabled ? 1 : -1)) // qmllint disable unqualified
                    Keys.onRightPressed: selector.focusChoice(choice.index + (choice.LayoutMirroring.enabled ? -1 : 1)) // qmllint disable unqualified

                    Rectangle {
                        anchors.fill: parent
                        radius: choice.radius
                        color: choice.checked ? Theme.accent : (choice.hovered ? Theme.muted : Theme.surface)
                        border.width: choice.checked ? 0 : 1
                        border.color: Theme.divider
                    }
                    Text {
                        anchors.fill: parent
                        anchors.leftMargin: 6
                        anchors.rightMargin: 6
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        text: choice.modelData.label
                        elide: Text.ElideRight
                        color: choice.checked ? "white" : Theme.textPrimary
                        font.family: Theme.fontFamily
                        font.pixelSize: 14 * Theme.textScale
                        font.weight: choice.checked ? Font.DemiBold : Font.Normal
                    }
                }
            }
        }
    }
}
