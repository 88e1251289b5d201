// Stands in for the home screen in the shell's tests: like the home screen it declares the profile drawer
// with its own session and opens it from a menu button.
import QtQuick
import Kestrow.Core
import Kestrow.Shell

StandInPage {
    id: home

    FocusableTap {
        objectName: "homeMenu"
        x: 36
        y: 36
        width: 44
        height: 44
        radius: 22
        onClicked: drawer.open()

        AppIcon {
            anchors.centerIn: parent
            name: "menu"
            color: Theme.textPrimary
            size: 24
        }
    }

    ProfileDrawer {
        id: drawer
        session: home.viewModel ? home.viewModel.session : null
    }
}
