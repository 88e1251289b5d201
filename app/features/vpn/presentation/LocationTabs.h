// The location screen's three tabs: which nodes each lists, when it shows progress instead and what it
// says when it has none.
#pragma once

#include "features/vpn/application/ServerListState.h"

#include <QList>
#include <QString>

namespace kestrow {

class AppL10n;

class LocationTabs {
public:
    enum class Tab { All, Favorites, Recent };

    // All: the catalogue narrowed by the search text. Favorites: the favourite nodes in catalogue order,
    // whatever the search text. Recent: the recently used nodes, most recent first.
    static QList<VpnNode> nodes(const ServerListState& state, Tab tab);
    // Recent entries are stored locally, so that tab never waits for the catalogue.
    static bool showsProgress(const ServerListState& state, Tab tab);
    static QString emptyText(Tab tab, const AppL10n& texts);
};

} // namespace kestrow
