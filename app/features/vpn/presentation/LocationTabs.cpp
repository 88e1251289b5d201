// The node lists of the location screen's tabs.
#include "LocationTabs.h"

#include "l10n/gen/AppL10n.h"

namespace kestrow {

QList<VpnNode> LocationTabs::nodes(const ServerListState& state, Tab tab) {
    switch (tab) {
    case Tab::All:
        return state.filtered();
    case Tab::Favorites: {
        QList<VpnNode> favorites;
        // Walking the catalogue instead of the favourite ids keeps its order and leaves out
        // favourites it no longer lists.
        for (const VpnNode& node : state.nodes) {
            if (state.isFavorite(node.id()))
                favorites.append(node);
        }
        return favorites;
    }
    case Tab::Recent:
        return state.recents;
    }
    // Reached only with a value outside the enum.
    return {};
}

bool LocationTabs::showsProgress(const ServerListState& state, Tab tab) {
    // Favorites waits as well, since its rows are picked from the catalogue's nodes.
    return tab != Tab::Recent && state.status == ServerListStatus::Loading;
}

QString LocationTabs::emptyText(Tab tab, const AppL10n& texts) {
    return tab == Tab::Recent ? texts.noRecentConnections() : texts.noServersFound();
}

} // namespace kestrow
