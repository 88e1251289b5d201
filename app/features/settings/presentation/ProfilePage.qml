// The profile editor: the avatar and the address of the signed-in user, the three name fields and
// "Save Changes", which shows a spinner while the backend saves them.
import QtQuick
import Kestrow.Core
import Kestrow.Settings

RoutePage {
    id: page

    // The route made it for this page; RoutePage only knows it as an object.
    readonly property ProfileViewModel vm: viewModel // qmllint disable type

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    PageTitleBar {
        id: titleBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        anchors.topMargin: 16
        title: Texts.current.editProfile
        backName: "profileBack"
        onBack: page.vm.back()
    }

    Item {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: titleBar.bottom
        anchors.bottom: parent.bottom

        CenteredForm {
            spacing: 16

            ProfileAvatar {
                anchors.horizontalCenter: parent.horizontalCenter
                size: 88
                initials: page.vm ? page.vm.initials : "?"
                avatarColor: page.vm ? page.vm.avatarColor : Theme.accent
            }
            Text {
                objectName: "profileEmail"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WrapAnywhere
                text: page.vm ? page.vm.email : ""
                color: Theme.textSecondary
                font.family: Theme.fontFamily
                font.pixelSize: 15 * Theme.textScale
            }
            Item { width: 1; height: 4 }
            AuthTextField {
                id: firstNameField
                width: parent.width
                fieldName: "profileFirstName"
                label: Texts.current.firstName.toUpperCase()
                icon: "user"
                nextField: lastNameField.input
                text: page.vm ? page.vm.firstName : ""
                onTextChanged: {
                    if (page.vm)
                        page.vm.firstName = text;
                }
            }
            AuthTextField {
                id: lastNameField
                width: parent.width
                fieldName: "profileLastName"
                label: Texts.current.lastName.toUpperCase()
                icon: "user"
                nextField: usernameField.input
                text: page.vm ? page.vm.lastName : ""
                onTextChanged: {
                    if (page.vm)
                        page.vm.lastName = text;
                }
            }
            AuthTextField {
                id: usernameField
                width: parent.width
                fieldName: "profileUsername"
                label: Texts.current.username.toUpperCase()
                icon: "user"
                action: "done"
                text: page.vm ? page.vm.username : ""
                onTextChanged: {
                    if (page.vm)
                        page.vm.username = text;
                }
                onSubmitted: page.vm.save()
            }
            Item { width: 1; height: 4 }
            PrimaryButton {
                objectName: "profileSave"
                width: parent.width
                text: Texts.current.saveChanges
                iconName: "check"
                busy: page.vm !== null && page.vm.saving
                onActivated: page.vm.save()
            }
        }
    }
}
