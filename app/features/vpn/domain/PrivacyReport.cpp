/*
 * Everything follows from the stored protection flags: the score counts the checks that pass and
 * the rating is read off the score, so changing one check can move both.
 */
#include "features/vpn/domain/PrivacyReport.h"

#include <algorithm>
#include <cmath>

namespace kestrow {

bool PrivacyReport::passed(Check check) const {
    switch (check) {
    case Check::VpnConnected:
    case Check::Encryption:
    case Check::DnsLeakProtection:
        return protection_.connected;
    case Check::KillSwitch:
        return protection_.killSwitch;
    case Check::AdTrackerBlocking:
        return protection_.adBlocking && protection_.connected;
    case Check::NoLogsPolicy:
        return true;
    }
    return false;
}

int PrivacyReport::score() const {
    const auto count = std::ranges::count_if(kChecks, [this](Check check) { return passed(check); });
    // With the tunnel up and both switches off, four of six checks pass: 66.67 rounds to 67, which
    // rates PartiallyProtected.
    return int(std::lround(double(count) * 100.0 / double(kChecks.size())));
}

PrivacyReport::Rating PrivacyReport::rating() const {
    const int value = score();
    if (value < 50)
        return Rating::AtRisk;
    return value < 80 ? Rating::PartiallyProtected : Rating::StronglyProtected;
}

} // namespace kestrow
