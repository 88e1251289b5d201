// The base of every routed page: the router's entry it shows, handed back to the router once the page
// has left the stack so that its view model and controllers go with it. What other features add to the
// page is loaded above its own content.
import QtQuick
import QtQuick.Controls
import Kestrow.Core

Item {
    id: page

    required property RouteEntry route
    readonly property QtObject viewModel: route ? route.viewModel : null
    // The control that takes the keyboard focus when the page comes in, so that a person can start typing
    // or tab on from there; without one the page itself holds it.
    property Item firstFocus
    // Where the focus was when another page was pushed on top; it goes back there when that page leaves.
    property Item focusBeforeLeaving

    StackView.onRemoved: Router.release(route)

    Repeater {
        model: page.route ? page.route.additions : []

        delegate: Loader {
            required property var modelData

            z: 1
            Component.onCompleted: setSource(modelData.source, {viewModel: modelData.viewModel})
        }
    }
}
