// The privacy score as a share of a full circle in the rating's colour, starting at the top, with the
// score in large digits and its caption inside.
import QtQuick
import QtQuick.Shapes
import Kestrow.Core

Item {
    id: ring

    property int score
    property string caption
    property color color: Theme.error
    property real thickness: 14

    readonly property real radius: Math.min(width, height) / 2 - thickness / 2

    implicitWidth: 200
    implicitHeight: 200

    Shape {
        anchors.fill: parent
        antialiasing: true

        ShapePath {
            strokeColor: Theme.muted
            strokeWidth: ring.thickness
            fillColor: "transparent"

            PathAngleArc {
                centerX: ring.width / 2
                centerY: ring.height / 2
                radiusX: ring.radius
                radiusY: ring.radius
                startAngle: 0
                sweepAngle: 360
            }
        }
        ShapePath {
            strokeColor: ring.color
            strokeWidth: ring.thickness
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap

            PathAngleArc {
                centerX: ring.width / 2
                centerY: ring.height / 2
                radiusX: ring.radius
                radiusY: ring.radius
                startAngle: -90
                sweepAngle: 360 * ring.score / 100
            }
        }
    }

    Column {
        anchors.centerIn: parent
        spacing: 2

        Text {
            objectName: "privacyScore"
            anchors.horizontalCenter: parent.horizontalCenter
            text: String(ring.score)
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 56 * Theme.textScale
            font.weight: Font.Bold
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: ring.caption
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: 11 * Theme.textScale
            font.weight: Font.DemiBold
            font.letterSpacing: Theme.letterSpacing(text, 1.4)
        }
    }
}
