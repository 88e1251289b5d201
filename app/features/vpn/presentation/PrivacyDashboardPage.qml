// The privacy dashboard: the score ring with its rating, the ads and trackers blocked so far while ad
// blocking is offered, and the six checks behind the score. Wide windows put the summary beside the
// checks; narrow ones one under the other in a column that scrolls.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrow.Core
import Kestrow.Vpn

RoutePage {
    id: page

    // The route made it for this page; RoutePage only knows it as an object.
    readonly property PrivacyDashboardViewModel vm: viewModel // qmllint disable type
    readonly property bool twoColumns: width >= 820
    readonly property color ratingColor: {
        if (vm === null || vm.rating === "atRisk")
            return Theme.error;
        return vm.rating === "stronglyProtected" ? Theme.success : Theme.warning;
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    // Shapes drawn by the software renderer ignore the list's clipping; rows scrolled up stay behind this.
    Rectangle {
        z: 1
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: scroller.y
        color: Theme.background
    }

    PageTitleBar {
        id: titleBar
        z: 2
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        anchors.topMargin: 16
        title: Texts.current.privacyDashboard
        backName: "privacyBack"
        onBack: page.vm.back()
    }

    ScrollView {
        id: scroller
        objectName: "privacyList"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: titleBar.bottom
        anchors.topMargin: 8
        anchors.bottom: parent.bottom
        contentWidth: availableWidth
        clip: true

        GridLayout {
            id: content
            x: (scroller.availableWidth - width) / 2
            width: Math.min(scroller.availableWidth - 48, page.twoColumns ? 960 : 560)
            columns: page.twoColumns ? 2 : 1
            columnSpacing: 32
            rowSpacing: 24

            // Only as tall as its content: a taller cell would stretch the card.
            ColumnLayout {
                Layout.alignment: Qt.AlignTop
                Layout.fillWidth: !page.twoColumns
                Layout.fillHeight: false
                Layout.preferredWidth: page.twoColumns ? 320 : -1
                Layout.topMargin: 8
                spacing: 16

                PrivacyScoreRing {
                    objectName: "privacyRing"
                    Layout.alignment: Qt.AlignHCenter
                    score: page.vm ? page.vm.score : 0
                    caption: page.vm ? page.vm.scoreCaption : ""
                    color: page.ratingColor
                }

                Text {
                    objectName: "privacyRating"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: page.vm ? page.vm.ratingText : ""
                    wrapMode: Text.Wrap
                    color: page.ratingColor
                    font.family: Theme.fontFamily
                    font.pixelSize: 20 * Theme.textScale
                    font.weight: Font.Bold
                }

                Rectangle {
                    objectName: "privacyAdsCard"
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    visible: page.vm !== null && page.vm.adsShown
                    implicitHeight: Math.max(64, adsRow.implicitHeight + 28)
                    radius: 14
                    color: Qt.tint(Theme.card, Qt.rgba(Theme.success.r, Theme.success.g, Theme.success.b,
                                                       Theme.dark ? 0.10 : 0.06))
                    border.width: 1
                    border.color: Qt.rgba(Theme.success.r, Theme.success.g, Theme.success.b, 0.35)

                    RowLayout {
                        id: adsRow
                        anchors.fill: parent
                        anchors.leftMargin: 16
                        anchors.rightMargin: 16
                        spacing: 12

                        AppIcon {
                            name: "shieldCheck"
                            size: 24
                            color: Theme.success
                        }
                        Text {
                            Layout.fillWidth: true
                            horizontalAlignment: Text.AlignLeft
                            text: Texts.current.adsTrackersBlocked
                            wrapMode: Text.Wrap
                            color: Theme.textSecondary
                            font.family: Theme.fontFamily
                            font.pixelSize: 14 * Theme.textScale
                        }
                        Text {
                            objectName: "privacyAdsBlocked"
                            text: page.vm ? page.vm.adsBlocked : ""
                            color: Theme.success
                            font.family: Theme.fontFamily
                            font.pixelSize: 22 * Theme.textScale
                            font.weight: Font.Bold
                        }
                    }
                }
            }

            ColumnLayout {
                Layout.alignment: Qt.AlignTop
                Layout.fillWidth: true
                Layout.fillHeight: false
                Layout.bottomMargin: 32
                spacing: 10

                Repeater {
                    model: page.vm ? page.vm.checks : []

                    delegate: PrivacyCheckRow {
                        required property var modelData
                        required property int index

                        objectName: "privacyCheck_" + (index + 1)
                        Layout.fillWidth: true
                        title: modelData.title
                        detail: modelData.detail
                        passed: modelData.passed
                    }
                }
            }
        }
    }
}
