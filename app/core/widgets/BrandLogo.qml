// The brand mark at a given size: the logo, or a cyan shield at 80 % of the size should the logo be
// missing. In the light theme it sits on a dark circle with a soft accent glow, so that the cyan mark
// keeps its contrast on pale backgrounds; glow: false leaves the glow out where the mark sits in a row
// of text.
import QtQuick
import Kestrow.Core

Item {
    id: brand

    property real size: 30
    property bool glow: true
    property url source: "qrc:/qt/qml/Kestrow/Core/assets/logo.svg"
    readonly property bool logoShown: logo.status === Image.Ready

    implicitWidth: size
    implicitHeight: size

    DarkBadge {
        anchors.fill: parent
        visible: !Theme.dark
        glow: brand.glow
    }

    Image {
        id: logo
        objectName: "brandLogoImage"
        anchors.centerIn: parent
        width: Theme.dark ? brand.size : brand.size * 0.72
        height: width
        sourceSize.width: Math.ceil(width * 2)
        sourceSize.height: Math.ceil(height * 2)
        source: brand.source
        fillMode: Image.PreserveAspectFit
        smooth: true
        visible: brand.logoShown
    }

    AppIcon {
        objectName: "brandShield"
        anchors.centerIn: parent
        visible: !brand.logoShown
        name: "shield"
        filled: true
        color: Theme.accent
        size: (Theme.dark ? brand.size : brand.size * 0.72) * 0.8
    }
}
