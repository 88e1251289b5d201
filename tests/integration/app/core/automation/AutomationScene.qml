// The scene the automation interface's tests drive: a stack whose page holds controls, a list whose rows
// are made beyond what it shows, texts hidden in each way a person cannot see, and names that a popup, a
// drawer and the rest of the scene share with it.
import QtQuick
import QtQuick.Controls

Item {
    id: root
    objectName: "scene"
    width: 480
    height: 360

    property int clicks: 0
    property string label: "hello"
    property real ratio: 0.5
    property real undefinedRatio: NaN
    property bool flag: true
    property var nothing: null
    property var numbers: [1, 2.5, "three", false]
    property var record: ({ name: "Ada", tags: ["a", "b"] })
    property url link: "https://example.invalid/path"
    property color tint: "#336699"
    property string lastRow

    // Starts a page change that lasts until the test ends.
    function startSlowPageChange() {
        stack.push(slowPage);
    }

    Component {
        id: slowPage
        Item {}
    }

    StackView {
        id: stack
        objectName: "appStack"
        anchors.fill: parent
        pushEnter: Transition {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 600000 }
        }

        initialItem: Item {
            objectName: "page"

            Button {
                objectName: "submit"
                x: 10
                y: 10
                text: "Submit"
                onClicked: root.clicks += 1
            }
            Button {
                objectName: "locked"
                x: 150
                y: 10
                text: "Locked"
                enabled: false
                onClicked: root.clicks += 100
            }
            TextField {
                id: amount
                objectName: "amount"
                x: 10
                y: 70
                width: 200
                validator: IntValidator { bottom: 0; top: 99999 }
            }
            Text {
                objectName: "echo"
                x: 250
                y: 70
                text: "amount " + amount.text
            }
            Text {
                objectName: "twin"
                x: 10
                y: 250
                text: "hidden twin"
                visible: false
            }
            Text {
                objectName: "twin"
                x: 200
                y: 250
                text: "shown twin"
            }
            Text {
                objectName: "caption"
                x: 10
                y: 130
                text: "page"
                font.pixelSize: 17
            }
            Text {
                objectName: "status"
                x: 10
                y: 160
                text: "page"
            }
            Text {
                objectName: "hidden"
                x: 10
                y: 190
                text: "hidden"
                visible: false
            }
            Text {
                objectName: "transparent"
                x: 10
                y: 220
                text: "transparent"
                opacity: 0
            }
            Text {
                objectName: "outside"
                x: 2000
                y: 10
                text: "outside"
            }
            // Two rows and a third of the next fit; the rows after are made ahead of scrolling, inside the
            // window but clipped away.
            ListView {
                objectName: "rows"
                x: 260
                y: 100
                width: 200
                height: 70
                clip: true
                cacheBuffer: 200
                model: 20

                delegate: Button {
                    required property int index

                    objectName: "row_" + index
                    width: 200
                    height: 30
                    text: "Row " + index
                    onClicked: root.lastRow = objectName // qmllint disable unqualified
                }
            }
            Item {
                visible: false

                Text {
                    objectName: "insideHidden"
                    text: "inside a hidden item"
                }
            }
        }
    }

    Text {
        objectName: "status"
        x: 300
        y: 300
        text: "scene"
    }

    Popup {
        objectName: "popup"
        x: 200
        y: 100
        width: 200
        height: 100

        Text {
            objectName: "caption"
            text: "popup"
        }
        Text {
            objectName: "popupOnly"
            y: 40
            text: "only in the popup"
        }
    }

    Drawer {
        objectName: "drawer"
        width: 200
        height: root.height

        Text {
            objectName: "caption"
            text: "drawer"
        }
    }
}
