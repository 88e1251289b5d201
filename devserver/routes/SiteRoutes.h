// What the service offers besides the account API: the feature switches, the legal pages and the speed
// test's download and upload paths. Both paths stream: a download is written as it is sent and an upload
// counted as it arrives, neither held in memory. The admin path /admin/speed-test tells how many of each
// are running, so tests can see a client's transfers end.
#pragma once

#include "core/Router.h"

#include <atomic>
#include <string>
#include <vector>

namespace devserver {

class SiteRoutes {
public:
    // featuresOff: switches answered as off instead of on.
    SiteRoutes(Router& router, std::vector<std::string> featuresOff = {});
    SiteRoutes(const SiteRoutes&) = delete;
    SiteRoutes& operator=(const SiteRoutes&) = delete;

private:
    std::atomic<int> downloads_{0};
    std::atomic<int> uploads_{0};
};

} // namespace devserver
