// GET /locations and GET /dedicated-ip/servers, both plain lists of nodes.
#include "CatalogueRoutes.h"

namespace devserver {
namespace {

json listOf(const std::vector<CatalogueNode>& nodes) {
    json list = json::array();
    for (const auto& node : nodes)
        list.push_back(Catalogue::toJson(node));
    return list;
}

} // namespace

CatalogueRoutes::CatalogueRoutes(Router& router, const Catalogue& catalogue)
    : catalogue_(catalogue) {
    // The catalogue never changes while the server runs, so no lock is needed.
    router.authorisedRoute("GET", "/api/v1/locations",
                           [this](Call& call) { call.reply(listOf(catalogue_.nodes())); });
    // Every account holds the one dedicated server, which keeps the dedicated path of the client in use.
    router.authorisedRoute("GET", "/api/v1/dedicated-ip/servers",
                           [this](Call& call) { call.reply(listOf(catalogue_.dedicatedNodes())); });
}

} // namespace devserver
