// What the service offers besides the account API: the feature switches, the legal pages and the speed
// test's download and upload paths.
#pragma once

#include "core/Router.h"

#include <string>
#include <vector>

namespace devserver {

class SiteRoutes {
public:
    // featuresOff: switches answered as off instead of on.
    SiteRoutes(Router& router, std::vector<std::string> featuresOff = {});
};

} // namespace devserver
