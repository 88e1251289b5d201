// Problem reports the client sends when something fails, kept so that tests and developers can see what
// arrived: POST /diagnostics/report takes them, GET /admin/diagnostics lists them newest first.
#pragma once

#include "core/Json.h"
#include "core/Persistence.h"
#include "core/Router.h"

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace devserver {

class DiagnosticsRoutes {
public:
    // Older reports are dropped beyond this, so a client stuck in a failure loop cannot fill the disk.
    static constexpr std::size_t kMaxReports = 1000;

    // The account an access token belongs to, when it is valid; reports sent with one are filed under it.
    using AccountOfToken = std::function<std::optional<std::string>(const std::string& accessToken)>;

    DiagnosticsRoutes(Router& router, Persistence& persistence, AccountOfToken accountOf = {});
    DiagnosticsRoutes(const DiagnosticsRoutes&) = delete;
    DiagnosticsRoutes& operator=(const DiagnosticsRoutes&) = delete;

private:
    void receive(Call& call);
    void list(Call& call);
    std::optional<std::string> account(const Call& call) const;
    void load();
    void saveLocked() const;

    Persistence& persistence_;
    AccountOfToken accountOf_;
    std::mutex mutex_;
    // Oldest first, as received.
    std::deque<json> reports_;
};

} // namespace devserver
