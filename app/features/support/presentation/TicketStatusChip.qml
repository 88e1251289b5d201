// A ticket's status as a small chip: the status's text in its colour (blue, amber, green or slate), or
// the backend's own word on slate for a status this client does not know.
import QtQuick
import Kestrow.Core

OutlinedTag {
    id: chip

    property string status
    property string statusKey
    property string tone

    text: statusKey !== "" ? Texts.current[statusKey] : status
    tint: tone === "blue" ? (Theme.dark ? "#60A5FA" : "#2563EB")
        : tone === "amber" ? Theme.warning
        : tone === "green" ? Theme.success
        : (Theme.dark ? "#94A3B8" : "#475569")
}
