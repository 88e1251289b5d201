// The speed test: the three figures above the dial while a test runs, the dial and the live graph, the
// results card with "again" when it is done, and the footer with jitter and loss. The gauge moves only
// while the page is visible and frames change anything.
import QtQuick
import QtQuick.Layouts
import Kestrow.Core
import Kestrow.Tools

RoutePage {
    id: page

    // The route made it for this page; RoutePage only knows it as an object.
    readonly property SpeedTestViewModel vm: viewModel // qmllint disable type

    firstFocus: startDial
    readonly property string phase: page.vm ? page.vm.phase : "idle"
    readonly property bool done: page.phase === "done"
    // Joined scripts are not spread out.
    readonly property real tracking: Language.language === "ar" || Language.language === "hi" ? 0 : 1
    // The view model goes before the page during its exit transition.
    readonly property bool latencyKnown: page.vm !== null && page.vm.latencyKnown
    readonly property string downloadText: page.vm ? page.vm.downloadText : ""
    readonly property string uploadText: page.vm ? page.vm.uploadText : ""
    readonly property string pingText: page.vm ? page.vm.pingText : ""

    objectName: "speedScreen"

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    FrameAnimation {
        running: page.visible && page.vm !== null && page.vm.needsFrames
        onTriggered: page.vm?.frame()
    }

    component Figure: Rectangle {
        id: figure

        property string label
        property string value
        property string valueName

        Layout.fillWidth: true
        implicitHeight: 64
        radius: 14
        color: Theme.card
        border.width: 1
        border.color: Theme.divider

        Column {
            anchors.centerIn: parent
            spacing: 4

            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: figure.label.toUpperCase()
                color: Theme.textTertiary
                font.family: Theme.fontFamily
                font.pixelSize: 11 * Theme.textScale
                font.weight: Font.DemiBold
                font.letterSpacing: 1.2 * page.tracking // qmllint disable unqualified
            }
            Text {
                objectName: figure.valueName
                anchors.horizontalCenter: parent.horizontalCenter
                text: figure.value
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: 18 * Theme.textScale
                font.weight: Font.Bold
            }
        }
    }

    component ResultRow: RowLayout {
        id: row

        property string label
        property string value
        property string unit
        property string valueName

        Layout.fillWidth: true
        spacing: 8

        Text {
            Layout.fillWidth: true
            text: row.label
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: 16 * Theme.textScale
        }
        Text {
            objectName: row.valueName
            text: row.value
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 24 * Theme.textScale
            font.weight: Font.Bold
        }
        Text {
            // The units line up in a column as wide as English needs; a longer unit widens its own row.
            Layout.preferredWidth: Math.max(44 * Theme.textScale, implicitWidth)
            text: row.unit
            color: Theme.textTertiary
            font.family: Theme.fontFamily
            font.pixelSize: 14 * Theme.textScale
        }
    }

    component FooterText: Text {
        color: Theme.textSecondary
        font.family: Theme.fontFamily
        font.pixelSize: 13 * Theme.textScale
    }

    component Separator: FooterText {
        leftPadding: 10
        rightPadding: 10
        text: "·"
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        anchors.topMargin: 16
        anchors.bottomMargin: 20
        spacing: 16

        PageTitleBar {
            Layout.fillWidth: true
            title: Texts.current.speedTest
            backName: "speedBack"
            onBack: page.vm?.back()
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ColumnLayout {
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(parent.width, 520)
                spacing: 20

                // The loaded components read the page by its id.
                // qmllint disable unqualified
                Loader {
                    Layout.fillWidth: true
                    active: !page.done
                    visible: active
                    sourceComponent: RowLayout {
                        spacing: 12

                        Figure {
                            label: Texts.current.download
                            value: page.downloadText
                            valueName: "speedDownload"
                        }
                        Figure {
                            label: Texts.current.upload
                            value: page.uploadText
                            valueName: "speedUpload"
                        }
                        Figure {
                            label: Texts.current.ping
                            value: page.pingText
                            valueName: "speedPing"
                        }
                    }
                }

                // qmllint enable unqualified
                SpeedDial {
                    id: startDial
                    Layout.alignment: Qt.AlignHCenter
                    Layout.preferredWidth: Math.min(300, Math.max(180, page.height - 400))
                    Layout.preferredHeight: Layout.preferredWidth
                    visible: !page.done
                    vm: page.vm
                }

                SpeedGraph {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 70
                    visible: !page.done
                    samples: page.vm ? page.vm.samples : []
                    scaleTop: page.vm ? page.vm.graphTop : 1
                    colour: page.phase === "upload" ? "#a855f7" : "#3b82f6"
                }

                // qmllint disable unqualified
                Loader {
                    Layout.fillWidth: true
                    active: page.done
                    visible: active
                    sourceComponent: ColumnLayout {
                        spacing: 24

                        Rectangle {
                            Layout.fillWidth: true
                            implicitHeight: results.implicitHeight + 40
                            radius: 20
                            color: Theme.card
                            border.width: 1
                            border.color: Theme.divider

                            ColumnLayout {
                                id: results
                                anchors.fill: parent
                                anchors.margins: 20
                                spacing: 14

                                Text {
                                    text: Texts.current.yourResults.toUpperCase()
                                    color: Theme.textTertiary
                                    font.family: Theme.fontFamily
                                    font.pixelSize: 12 * Theme.textScale
                                    font.weight: Font.DemiBold
                                    font.letterSpacing: 1.2 * page.tracking
                                }
                                ResultRow {
                                    label: Texts.current.download
                                    value: page.downloadText
                                    unit: Texts.current.megabitsPerSecond
                                    valueName: "speedDownload"
                                }
                                ResultRow {
                                    label: Texts.current.upload
                                    value: page.uploadText
                                    unit: Texts.current.megabitsPerSecond
                                    valueName: "speedUpload"
                                }
                                ResultRow {
                                    label: Texts.current.ping
                                    value: page.pingText
                                    unit: Texts.current.milliseconds
                                    valueName: "speedPing"
                                }
                            }
                        }

                        FocusableTap {
                            id: again
                            objectName: "speedAgain"
                            Layout.alignment: Qt.AlignHCenter
                            implicitWidth: 112
                            implicitHeight: 112
                            radius: 56
                            Accessible.name: Texts.current.again
                            onClicked: page.vm?.start()

                            Rectangle {
                                anchors.fill: parent
                                radius: width / 2
                                opacity: again.hovered ? 0.9 : 1
                                gradient: Gradient {
                                    GradientStop { position: 0; color: Theme.fillUnderWhite("#22d3ee") }
                                    GradientStop { position: 1; color: Theme.fillUnderWhite("#3b82f6") }
                                }
                            }
                            Text {
                                anchors.centerIn: parent
                                text: Texts.current.again.toUpperCase()
                                color: "white"
                                font.family: Theme.fontFamily
                                font.pixelSize: 17 * Theme.textScale
                                font.weight: Font.Bold
                            }
                        }
                    }
                }
            }
        }

        // qmllint enable unqualified

        // "Jitter 3 ms   ·   Loss 0%   ·   via Cloudflare", or the invitation before the first figures. Each
        // piece is a text of one script, so that a right-to-left language reads the line from the right with
        // every figure still followed by its unit.
        FooterText {
            Layout.alignment: Qt.AlignHCenter
            visible: !page.latencyKnown
            text: Texts.current.tapToTest
        }
        Row {
            Layout.alignment: Qt.AlignHCenter
            visible: page.latencyKnown
            spacing: 4

            FooterText {
                text: Texts.current.jitter
            }
            Row {
                LayoutMirroring.enabled: false
                spacing: 4

                FooterText {
                    objectName: "speedJitter"
                    text: page.vm ? page.vm.jitterText : ""
                }
                FooterText {
                    text: Texts.current.milliseconds
                }
            }
            Separator {}
            FooterText {
                text: Texts.current.packetLoss
            }
            Row {
                LayoutMirroring.enabled: false

                FooterText {
                    objectName: "speedLoss"
                    text: page.vm ? page.vm.lossText : ""
                }
                FooterText {
                    text: "%"
                }
            }
            Separator {}
            FooterText {
                text: Texts.current.speedTestProvider
            }
        }
    }
}
