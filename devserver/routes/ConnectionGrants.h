// The answer to a successful connect: which node was chosen and the credentials the client's tunnel
// needs for it, in the form of the protocol the node speaks.
#pragma once

#include "Catalogue.h"
#include "core/Json.h"

#include <string>

namespace devserver {

// exit is the node the user's traffic leaves from (the one reported back); entry is the node the tunnel
// actually dials — the same node unless the route has two hops. Fresh credentials on every call.
json connectionGrant(const std::string& connectionId, const CatalogueNode& exit, const CatalogueNode& entry);

} // namespace devserver
