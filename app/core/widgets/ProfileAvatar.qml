// The signed-in user's picture at a given size. The application's logo stands for it; should the logo not
// load, a disc shaded from the user's avatar colour to a quarter darker carries their initials. In the
// light theme the logo sits on a dark disc.
import QtQuick
import Kestrow.Core

Item {
    id: avatar

    property real size: 40
    property string initials: "?"
    property color avatarColor: Theme.accent
    property url source: "qrc:/qt/qml/Kestrow/Core/assets/logo.svg"
    readonly property bool logoShown: logo.status === Image.Ready

    implicitWidth: size
    implicitHeight: size

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: "#0F0F1A"
        visible: avatar.logoShown && !Theme.dark
    }

    Image {
        id: logo
        anchors.centerIn: parent
        width: Theme.dark ? avatar.size : avatar.size * 0.72
        height: width
        sourceSize.width: Math.ceil(width * 2)
        sourceSize.height: Math.ceil(height * 2)
        source: avatar.source
        fillMode: Image.PreserveAspectFit
        smooth: true
        visible: avatar.logoShown
    }

    Rectangle {
        objectName: "avatarInitials"
        anchors.fill: parent
        radius: width / 2
        visible: !avatar.logoShown
        gradient: Gradient {
            GradientStop { position: 0; color: avatar.avatarColor }
            GradientStop {
                position: 1
                color: Qt.rgba(avatar.avatarColor.r * 0.75, avatar.avatarColor.g * 0.75,
                               avatar.avatarColor.b * 0.75, 1)
            }
        }

        Text {
            anchors.centerIn: parent
            text: avatar.initials
            color: "white"
            font.family: Theme.fontFamily
            font.pixelSize: avatar.size * 0.36
            font.weight: Font.DemiBold
        }
    }
}
