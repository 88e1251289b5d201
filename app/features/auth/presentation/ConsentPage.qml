// The consent gate: the terms (required) and the crash-report consent (optional) before the home screen.
import QtQuick
import Kestrow.Core
import Kestrow.Auth

RoutePage {
    id: page

    // The route made it for this page; RoutePage only knows it as an object.
    readonly property ConsentViewModel vm: viewModel // qmllint disable type

    firstFocus: termsRow.box

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    CenteredForm {
        spacing: 18

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 84
            height: 84
            radius: 42
            color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, Theme.dark ? 0.14 : 0.12)

            AppIcon {
                anchors.centerIn: parent
                name: "shieldCheck"
                size: 42
                lineWidth: 1.7
                color: Theme.accent
            }
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: Texts.current.yourPrivacy
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 28 * Theme.textScale
            font.weight: Font.Bold
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            lineHeight: 1.25
            text: Texts.current.consentIntro
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: 15 * Theme.textScale
        }

        Rectangle {
            width: parent.width
            height: choices.implicitHeight + 40
            radius: 16
            color: Theme.card
            border.width: 1
            border.color: Theme.divider

            Column {
                id: choices
                anchors.fill: parent
                anchors.margins: 20
                spacing: 18

                ConsentTermsRow {
                    id: termsRow
                    width: parent.width
                    namePrefix: "consent"
                    checked: page.vm !== null && page.vm.acceptTerms
                    onToggled: checked => page.vm.acceptTerms = checked
                    onTermsRequested: page.vm.openTerms()
                    onPrivacyRequested: page.vm.openPrivacy()
                }
                Rectangle {
                    width: parent.width
                    height: 1
                    color: Theme.divider
                }
                CheckRow {
                    width: parent.width
                    boxName: "consentDiagnostics"
                    textToggles: false
                    text: Texts.current.consentShareDiagnostics
                    checked: page.vm !== null && page.vm.shareDiagnostics
                    onToggled: checked => page.vm.shareDiagnostics = checked
                }
            }
        }

        Item { width: 1; height: 4 }

        PrimaryButton {
            objectName: "consentContinue"
            width: parent.width
            text: Texts.current.continueLabel
            iconName: "arrowForward"
            enabled: page.vm !== null && page.vm.canContinue
            busy: page.vm !== null && page.vm.saving
            onActivated: page.vm.submit()
        }
    }
}
