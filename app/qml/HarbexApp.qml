// The root view. It hosts the pages of the client; until navigation exists it shows the brand.
import QtQuick

Rectangle {
    id: root
    objectName: "harbexApp"
    color: "#0b1020"

    Column {
        anchors.centerIn: parent
        spacing: 12

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Kestrow VPN"
            color: "#e8ecf5"
            font.family: "Inter"
            font.pixelSize: 34
            font.weight: Font.DemiBold
        }
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 48
            height: 4
            radius: 2
            color: "#22d3ee"
        }
    }
}
