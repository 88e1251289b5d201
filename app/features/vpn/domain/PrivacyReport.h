// The privacy dashboard's rules: six checks of the user's protection, the score from 0 to 100 they add up
// to, and how that score rates. The no-logs check always passes, so the score is never below 17.
#pragma once

#include <array>

namespace kestrow {

class PrivacyReport {
public:
    // In the order the dashboard lists them.
    enum class Check {
        VpnConnected,
        Encryption,
        KillSwitch,
        AdTrackerBlocking,
        DnsLeakProtection,
        NoLogsPolicy,
    };
    static constexpr std::array<Check, 6> kChecks{Check::VpnConnected,      Check::Encryption,
                                                  Check::KillSwitch,        Check::AdTrackerBlocking,
                                                  Check::DnsLeakProtection, Check::NoLogsPolicy};

    // Below 50, from 50 to 79, from 80 on.
    enum class Rating { AtRisk, PartiallyProtected, StronglyProtected };

    struct Protection {
        // The tunnel is up, not merely being granted.
        bool connected = false;
        // As stored when the dashboard opened.
        bool killSwitch = false;
        // The feature switch: without it nothing is blocked, connected or not.
        bool adBlocking = false;
    };

    explicit PrivacyReport(Protection protection)
        : protection_(protection) {}

    bool passed(Check check) const;
    // round(passed checks / 6 × 100): 17, 33, 50, 67, 83 or 100.
    int score() const;
    Rating rating() const;

private:
    Protection protection_;
};

} // namespace kestrow
