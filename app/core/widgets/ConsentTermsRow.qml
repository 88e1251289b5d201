// The terms row of the consent forms: a check box, then "I agree to the Terms of Use and Privacy Policy."
// with both names as links to the pages on the service's website. Only the box toggles.
import QtQuick
import Kestrow.Core

Item {
    id: row

    property string namePrefix
    property bool checked: false
    // The check box, for a form that gives it the keyboard focus first.
    readonly property alias box: box

    signal toggled(bool checked)
    signal termsRequested()
    signal privacyRequested()

    implicitHeight: Math.max(box.implicitHeight, words.implicitHeight)

    CheckBoxMark {
        id: box
        objectName: row.namePrefix + "Terms"
        anchors.left: parent.left
        anchors.top: parent.top
        checked: row.checked
        // The sentence beside the box, whose pieces are drawn apart so that two of them can be links.
        Accessible.name: Texts.current.iAgreeToThe + Texts.current.termsOfUse + Texts.current.andWord
                         + Texts.current.privacyPolicy + "."
        onToggled: row.toggled(checked)
    }

    Flow {
        id: words
        anchors.left: box.right
        anchors.leftMargin: 12
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: 1

        Text {
            text: Texts.current.iAgreeToThe
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: 14 * Theme.textScale
        }
        LinkText {
            objectName: row.namePrefix + "TermsLink"
            text: Texts.current.termsOfUse
            onClicked: row.termsRequested()
        }
        Text {
            text: Texts.current.andWord
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: 14 * Theme.textScale
        }
        LinkText {
            objectName: row.namePrefix + "PrivacyLink"
            text: Texts.current.privacyPolicy
            onClicked: row.privacyRequested()
        }
        Text {
            text: "."
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: 14 * Theme.textScale
        }
    }
}
