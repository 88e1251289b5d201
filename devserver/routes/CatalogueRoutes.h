// The catalogue endpoints: the shared server list and the caller's dedicated-address servers.
#pragma once

#include "Catalogue.h"
#include "core/Router.h"

namespace devserver {

class CatalogueRoutes {
public:
    CatalogueRoutes(Router& router, const Catalogue& catalogue);

private:
    const Catalogue& catalogue_;
};

} // namespace devserver
