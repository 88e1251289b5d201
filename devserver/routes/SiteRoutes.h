// What the service offers besides the account API: the feature switches, the legal pages and the speed
// test's download and upload paths.
#pragma once

#include "core/Router.h"

namespace devserver {

class SiteRoutes {
public:
    explicit SiteRoutes(Router& router);
};

} // namespace devserver
