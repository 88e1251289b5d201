// The ways to sign in with another account, under the sign-in and registration forms: an "or" divider,
// then "Continue with Apple" and "Continue with Google" for the providers the backend allows. Nothing at
// all is shown until the backend answered, or when it allows neither.
import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
import Kestrow.Core
import Kestrow.Auth

Column {
    id: buttons

    property SocialAuthViewModel vm

    visible: vm !== null && (vm.google || vm.apple)
    spacing: 12

    Item {
        width: parent.width
        height: orText.implicitHeight

        Rectangle {
            anchors.left: parent.left
            anchors.right: orText.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            height: 1
            color: Theme.divider
        }
        Text {
            id: orText
            anchors.centerIn: parent
            text: Texts.current.authOr
            color: Theme.textTertiary
            font.family: Theme.fontFamily
            font.pixelSize: 13 * Theme.textScale
        }
        Rectangle {
            anchors.left: orText.right
            anchors.leftMargin: 12
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            height: 1
            color: Theme.divider
        }
    }

    // A provider's button: its mark, drawn at 20 × 20, before the text.
    component ProviderButton: Button {
        id: providerButton

        property Component mark

        implicitHeight: Theme.buttonHeight
        hoverEnabled: true
        font.family: Theme.fontFamily
        font.pixelSize: 15 * Theme.textScale
        font.weight: Font.DemiBold

        contentItem: Item {
            Row {
                anchors.centerIn: parent
                spacing: 10

                Loader {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 20
                    height: 20
                    sourceComponent: providerButton.mark
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: providerButton.text
                    font: providerButton.font
                    color: Theme.textPrimary
                }
            }
        }
        background: Rectangle {
            radius: 14
            opacity: providerButton.enabled ? 1 : 0.45
            color: providerButton.down ? Theme.muted : providerButton.hovered ? Theme.surface : Theme.card
            border.width: 1
            border.color: Theme.divider
        }
        Keys.onReturnPressed: providerButton.clicked()
        Keys.onEnterPressed: providerButton.clicked()

        FocusRing {
            anchors.margins: -4
            radius: 18
            shown: providerButton.visualFocus
        }
    }

    ProviderButton {
        objectName: "socialApple"
        width: buttons.width
        visible: buttons.vm !== null && buttons.vm.apple
        enabled: buttons.vm !== null && !buttons.vm.busy
        text: Texts.current.continueWithApple
        onClicked: buttons.vm.signInWithApple()

        // Apple's logo, in the text colour as Apple asks for on either background.
        mark: Shape {
            anchors.centerIn: parent
            width: 24
            height: 24
            scale: 20 / 24
            antialiasing: true
            ShapePath {
                strokeWidth: -1
                fillColor: Theme.textPrimary
                PathSvg {
                    path: "M16.4 12.6 C16.4 10.3 18.3 9.2 18.4 9.1 C17.3 7.5 15.6 7.3 15 7.3 C13.6 7.2 12.2 8.2 "
                          + "11.5 8.2 C10.8 8.2 9.7 7.4 8.5 7.4 C7 7.4 5.5 8.3 4.7 9.7 C3.1 12.5 4.3 16.7 5.9 19 "
                          + "C6.7 20.1 7.6 21.4 8.8 21.3 C10 21.3 10.4 20.6 11.8 20.6 C13.2 20.6 13.6 21.3 14.8 21.3 "
                          + "C16.1 21.3 16.9 20.2 17.6 19 C18.5 17.7 18.9 16.4 18.9 16.4 C18.9 16.4 16.4 15.4 16.4 12.6 Z "
                          + "M14.2 5.7 C14.8 4.9 15.3 3.8 15.2 2.7 C14.2 2.7 13.1 3.4 12.4 4.2 C11.8 4.9 11.2 6 11.4 7.1 "
                          + "C12.5 7.2 13.6 6.5 14.2 5.7 Z"
                }
            }
        }
    }

    ProviderButton {
        objectName: "socialGoogle"
        width: buttons.width
        visible: buttons.vm !== null && buttons.vm.google
        enabled: buttons.vm !== null && !buttons.vm.busy
        text: Texts.current.continueWithGoogle
        onClicked: buttons.vm.signInWithGoogle()

        // Google's "G": four coloured arcs open to the right, and the blue bar.
        mark: Shape {

            component Arc: ShapePath {
                property alias from: arc.startAngle
                property alias sweep: arc.sweepAngle

                strokeWidth: 3.6
                fillColor: "transparent"
                capStyle: ShapePath.FlatCap
                PathAngleArc {
                    id: arc
                    centerX: 10
                    centerY: 10
                    radiusX: 7.6
                    radiusY: 7.6
                    moveToStart: true
                }
            }

            anchors.fill: parent
            antialiasing: true
            Arc { strokeColor: "#EA4335"; from: 200; sweep: 115 }
            Arc { strokeColor: "#FBBC05"; from: 150; sweep: 50 }
            Arc { strokeColor: "#34A853"; from: 40; sweep: 110 }
            Arc { strokeColor: "#4285F4"; from: 0; sweep: 40 }
            ShapePath {
                strokeWidth: -1
                fillColor: "#4285F4"
                PathSvg { path: "M10 8.2 H17.6 V11.8 H10 Z" }
            }
        }
    }
}
