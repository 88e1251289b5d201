// A form's heading: its title and, under it, what the step asks for, both centred and wrapping.
import QtQuick
import Kestrow.Core

Column {
    id: heading

    property string title
    property string body
    property string titleName

    spacing: 8

    Text {
        objectName: heading.titleName
        Accessible.role: Accessible.Heading
        Accessible.name: text
        width: parent.width
        visible: heading.title !== ""
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: heading.title
        color: Theme.textPrimary
        font.family: Theme.fontFamily
        font.pixelSize: 26 * Theme.textScale
        font.weight: Font.Bold
    }
    Text {
        width: parent.width
        visible: heading.body !== ""
        horizontalAlignment: Text.AlignHCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        wrapMode: Text.Wrap
        text: heading.body
        color: Theme.textSecondary
        font.family: Theme.fontFamily
        font.pixelSize: 15 * Theme.textScale
        lineHeight: 1.15
    }
}
