// The base of every routed page: the router's entry it shows, handed back to the router once the page
// has left the stack so that its view model and controllers go with it.
import QtQuick
import QtQuick.Controls
import Kestrow.Core

Item {
    id: page

    required property RouteEntry route
    readonly property QtObject viewModel: route ? route.viewModel : null

    StackView.onRemoved: Router.release(route)
}
