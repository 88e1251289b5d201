// The interface's line icons, drawn from path data on a 24 × 24 grid so that they take any theme colour
// and stay sharp at any size. Arrows and the sign-out door point the other way in right-to-left languages.
import QtQuick
import QtQuick.Shapes
import Kestrow.Core

Item {
    id: icon

    property string name
    property color color: Theme.textSecondary
    property real size: 20
    // The stroke width in grid units (a 24th of the size).
    property real lineWidth: 1.8
    // Filled icons (the brand shield) are painted rather than outlined.
    property bool filled: false

    readonly property var paths: ({
        "android": "M6 15 A6 6 0 0 1 18 15 Z M8.5 10.5 L6.5 7 M15.5 10.5 L17.5 7 M9.5 12.5 H9.7 "
                   + "M14.3 12.5 H14.5 M6 17.5 H18 V19.5 A1.5 1.5 0 0 1 16.5 21 H7.5 A1.5 1.5 0 0 1 6 19.5 Z",
        "apps": "M4 4 H10 V10 H4 Z M14 4 H20 V10 H14 Z M4 14 H10 V20 H4 Z M14 14 H20 V20 H14 Z",
        "arrowBack": "M19 12 H5 M11 6 L5 12 L11 18",
        "arrowDown": "M12 4 V20 M6 14 L12 20 L18 14",
        "arrowForward": "M5 12 H19 M13 6 L19 12 L13 18",
        "arrowUp": "M12 20 V4 M6 10 L12 4 L18 10",
        "bell": "M6 16 V11 A6 6 0 0 1 18 11 V16 L20 18 H4 Z M10 21 H14",
        "bolt": "M13 2.5 L4.5 13.5 H11 L10 21.5 L19.5 10 H13 Z",
        "chat": "M5 4 H19 A2 2 0 0 1 21 6 V15 A2 2 0 0 1 19 17 H10 L6 21 V17 H5 A2 2 0 0 1 3 15 V6 "
                + "A2 2 0 0 1 5 4 Z M8 10.5 H8.2 M12 10.5 H12.2 M16 10.5 H16.2",
        "check": "M5 12.5 L10 17.5 L19 7",
        "chevronForward": "M9 5.5 L15.5 12 L9 18.5",
        "close": "M6 6 L18 18 M18 6 L6 18",
        "computer": "M4 4.5 H20 A1 1 0 0 1 21 5.5 V15.5 A1 1 0 0 1 20 16.5 H4 A1 1 0 0 1 3 15.5 V5.5 "
                    + "A1 1 0 0 1 4 4.5 Z M8 20.5 H16 M12 16.5 V20.5",
        "copy": "M9 8 H19 A1 1 0 0 1 20 9 V20 A1 1 0 0 1 19 21 H9 A1 1 0 0 1 8 20 V9 A1 1 0 0 1 9 8 Z "
                + "M16 8 V5 A1 1 0 0 0 15 4 H5 A1 1 0 0 0 4 5 V16 A1 1 0 0 0 5 17 H8",
        "devices": "M3 5 H16 V15 H3 Z M7 19 H12 M9.5 15 V19 M18 9 H21 V20 H18 Z",
        "document": "M6 3 H14 L19 8 V21 H6 Z M14 3 V8 H19 M9 13 H16 M9 17 H16",
        "download": "M12 3.5 V15 M7 10 L12 15 L17 10 M4.5 19.5 H19.5",
        "externalLink": "M14 4 H20 V10 M20 4 L11 13 M18 14 V19 A1 1 0 0 1 17 20 H5 A1 1 0 0 1 4 19 V7 A1 1 0 0 1 5 6 H10",
        "eye": "M2.5 12 C5 7 8.5 5 12 5 C15.5 5 19 7 21.5 12 C19 17 15.5 19 12 19 C8.5 19 5 17 2.5 12 Z "
               + "M12 9 A3 3 0 1 0 12 15 A3 3 0 1 0 12 9 Z",
        "eyeOff": "M2.5 12 C5 7 8.5 5 12 5 C15.5 5 19 7 21.5 12 C19 17 15.5 19 12 19 C8.5 19 5 17 2.5 12 Z "
                  + "M12 9 A3 3 0 1 0 12 15 A3 3 0 1 0 12 9 Z M4 3.5 L20 20.5",
        "gauge": "M4 17 A8 8 0 1 1 20 17 M12 17 L16 10",
        "globe": "M12 3 A9 9 0 1 0 12 21 A9 9 0 1 0 12 3 Z M3 12 H21 M12 3 C8.5 7 8.5 17 12 21 "
                 + "M12 3 C15.5 7 15.5 17 12 21",
        "headset": "M4 15 V12 A8 8 0 0 1 20 12 V15 M4 13.5 H7 V19 H5.5 A1.5 1.5 0 0 1 4 17.5 Z "
                   + "M20 13.5 H17 V19 H18.5 A1.5 1.5 0 0 0 20 17.5 Z M18.5 19 V19.5 A1.5 1.5 0 0 1 17 21 H13",
        "help": "M12 3 A9 9 0 1 0 12 21 A9 9 0 1 0 12 3 Z M9.5 9.5 C9.5 6.5 14.5 6.5 14.5 9.5 "
                + "C14.5 11.5 12 11.5 12 14 M12 17 V17.4",
        "home": "M3 10.5 L12 3 L21 10.5 M5.5 8.5 V20.5 H18.5 V8.5 M10 20.5 V14.5 H14 V20.5",
        "language": "M3 5 H14 M8.5 3 V5 M5.5 5 C6.5 9 9.5 12 13 13 M11.5 5 C10.5 9 7.5 12 4 14 "
                    + "M13 21 L17 11 L21 21 M14.5 17.5 H19.5",
        "lock": "M6 11 H18 A1 1 0 0 1 19 12 V20 A1 1 0 0 1 18 21 H6 A1 1 0 0 1 5 20 V12 A1 1 0 0 1 6 11 Z "
                + "M8 11 V7.5 A4 4 0 0 1 16 7.5 V11 M12 15 V17",
        "logOut": "M13 4 H6 A2 2 0 0 0 4 6 V18 A2 2 0 0 0 6 20 H13 M10 12 H21 M17 8 L21 12 L17 16",
        "mail": "M4 6 H20 A1 1 0 0 1 21 7 V17 A1 1 0 0 1 20 18 H4 A1 1 0 0 1 3 17 V7 A1 1 0 0 1 4 6 Z "
                + "M3.5 7 L12 13 L20.5 7",
        "mailCheck": "M13 18 H4 A1 1 0 0 1 3 17 V7 A1 1 0 0 1 4 6 H20 A1 1 0 0 1 21 7 V12 "
                     + "M3.5 7 L12 13 L20.5 7 M15 18 L17.5 20.5 L22 16",
        "menu": "M4 7 H20 M4 12 H20 M4 17 H20",
        "palette": "M12 3 A9 9 0 1 0 12 21 C13.4 21 14 20.2 14 19.2 C14 18 13 17.6 13 16.5 C13 15.4 13.9 14.8 15 14.8 "
                   + "H17 A4 4 0 0 0 21 10.8 C21 6.5 17 3 12 3 Z M7.5 11 H7.7 M10 7 H10.2 M15 7.5 H15.2",
        "phone": "M8 3 H16 A1.5 1.5 0 0 1 17.5 4.5 V19.5 A1.5 1.5 0 0 1 16 21 H8 A1.5 1.5 0 0 1 6.5 19.5 "
                 + "V4.5 A1.5 1.5 0 0 1 8 3 Z M11 18 H13",
        "search": "M10.5 4 A6.5 6.5 0 1 0 10.5 17 A6.5 6.5 0 1 0 10.5 4 Z M15.5 15.5 L20.5 20.5",
        "sessions": "M12 3 A9 9 0 1 0 12 21 A9 9 0 1 0 12 3 Z M12 7 V12 L15.5 14",
        "send": "M4 12 L20 4 L15 20 L11.5 13 Z M11.5 13 L20 4",
        "settings": "M4 6 H6 M10 6 H20 M6 6 A2 2 0 1 0 10 6 A2 2 0 1 0 6 6 Z M4 12 H14 M18 12 H20 "
                    + "M14 12 A2 2 0 1 0 18 12 A2 2 0 1 0 14 12 Z M4 18 H8 M12 18 H20 "
                    + "M8 18 A2 2 0 1 0 12 18 A2 2 0 1 0 8 18 Z",
        "shield": "M12 2.5 L20 5.5 V11 C20 16 16.5 19.5 12 21.5 C7.5 19.5 4 16 4 11 V5.5 Z",
        "shieldCheck": "M12 2.5 L20 5.5 V11 C20 16 16.5 19.5 12 21.5 C7.5 19.5 4 16 4 11 V5.5 Z "
                       + "M8.5 12 L11 14.5 L15.5 9.5",
        "signal": "M5 19 V16 M10 19 V12.5 M15 19 V9 M20 19 V5",
        "split": "M4 6 H9 L15 18 H20 M4 18 H9 L11 14 M13 10 L15 6 H20 M17 3 L20 6 L17 9 M17 15 L20 18 L17 21",
        "star": "M12 3 L14.7 8.6 L20.8 9.4 L16.4 13.6 L17.5 19.7 L12 16.8 L6.5 19.7 L7.6 13.6 L3.2 9.4 "
                + "L9.3 8.6 Z",
        "trash": "M4 7 H20 M9 7 V4.5 H15 V7 M6.5 7 L7.5 20 A1 1 0 0 0 8.5 21 H15.5 A1 1 0 0 0 16.5 20 L17.5 7 "
                 + "M10 11 V17 M14 11 V17",
        "unlock": "M6 11 H18 A1 1 0 0 1 19 12 V20 A1 1 0 0 1 18 21 H6 A1 1 0 0 1 5 20 V12 A1 1 0 0 1 6 11 Z "
                  + "M8 11 V7.5 A4 4 0 0 1 15.5 5.5 M12 15 V17",
        "user": "M12 4 A4 4 0 1 0 12 12 A4 4 0 1 0 12 4 Z M4 21 C4 16.5 7.5 14 12 14 "
                + "C16.5 14 20 16.5 20 21",
        "userPlus": "M10 4 A4 4 0 1 0 10 12 A4 4 0 1 0 10 4 Z M3 21 C3 16.5 6 14 10 14 "
                    + "C12 14 13.6 14.6 14.8 15.6 M19 13 V19 M16 16 H22",
        "warning": "M10.3 4.5 A2 2 0 0 1 13.7 4.5 L21.2 18 A2 2 0 0 1 19.5 21 H4.5 A2 2 0 0 1 2.8 18 Z "
                   + "M12 9.5 V13.5 M12 17 V17.2"
    })
    readonly property bool directional: name === "arrowBack" || name === "arrowForward" || name === "chevronForward"
                                         || name === "logOut" || name === "send"

    implicitWidth: size
    implicitHeight: size

    // Qt's software renderer of shapes crashes drawing a shape that comes back into a scene it left (an
    // icon in a popup or drawer opened a second time), so every stay in a scene draws with a new shape.
    Loader {
        anchors.centerIn: parent
        width: 24
        height: 24
        active: icon.Window.window !== null

        sourceComponent: Shape {
            width: 24
            height: 24
            scale: icon.size / 24 // qmllint disable unqualified
            antialiasing: true
            transform: Scale {
                origin.x: 12
                xScale: icon.directional && icon.LayoutMirroring.enabled ? -1 : 1 // qmllint disable unqualified
            }

            ShapePath {
                strokeColor: icon.filled ? "transparent" : icon.color // qmllint disable unqualified
                strokeWidth: icon.filled ? 0 : icon.lineWidth // qmllint disable unqualified
                fillColor: icon.filled ? icon.color : "transparent" // qmllint disable unqualified
                capStyle: ShapePath.RoundCap
                joinStyle: ShapePath.RoundJoin

                PathSvg { path: icon.paths[icon.name] ?? "" } // qmllint disable unqualified
            }
        }
    }
}
