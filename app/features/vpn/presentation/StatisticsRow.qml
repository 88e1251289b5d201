// The live figures: upload, download and latency, each "—" while not connected, with a wave above them
// that grows with the data downloaded while connected.
import QtQuick
import QtQuick.Layouts
import Kestrow.Core
import Kestrow.Vpn

Rectangle {
    id: row

    required property HomeViewModel vm
    property bool animating: true

    implicitHeight: figures.implicitHeight + (vm.connected ? wave.height : 0) + 32
    radius: 18
    color: Theme.card
    border.width: 1
    border.color: Theme.divider
    clip: true

    StatisticsWave {
        id: wave
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 40
        visible: row.vm.connected
        amplitude: row.vm.waveAmplitude
        color: "#00FF87"
        running: row.animating && row.vm.connected
    }

    RowLayout {
        id: figures
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        spacing: 8

        // Each icon's colour is deepened on light backgrounds, where the bright one would hardly show.
        StatisticsFigure {
            Layout.fillWidth: true
            valueName: "homeUpload"
            iconName: "arrowUp"
            tint: Theme.textShade(Theme.dark ? "#22D3EE" : "#0891B2")
            caption: Texts.current.statUpload
            value: row.vm.upload
        }
        Rectangle {
            implicitWidth: 1
            Layout.fillHeight: true
            color: Theme.divider
        }
        StatisticsFigure {
            Layout.fillWidth: true
            valueName: "homeDownload"
            iconName: "arrowDown"
            tint: Theme.protectedText
            caption: Texts.current.statDownload
            value: row.vm.download
        }
        Rectangle {
            implicitWidth: 1
            Layout.fillHeight: true
            color: Theme.divider
        }
        StatisticsFigure {
            Layout.fillWidth: true
            valueName: "homeLatency"
            iconName: "gauge"
            tint: Theme.busyText
            caption: Texts.current.statLatency
            value: row.vm.latency
        }
    }
}
