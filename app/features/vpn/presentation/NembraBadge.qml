// The violet label that marks a node running the stealth protocol; its text comes with the node's row.
import QtQuick
import Kestrow.Core

OutlinedTag {
    tint: "#8B5CF6"
}
