// POST /diagnostics/report from the client and GET /admin/diagnostics for tests and developers.
#include "DiagnosticsRoutes.h"

#include "BodyText.h"
#include "core/Clock.h"
#include "core/Crypto.h"

#include <iostream>

namespace devserver {

namespace {
constexpr const char* kPart = "diagnostics";

struct Member {
    const char* name;
    std::size_t maxBytes;
};
// Kept as sent, whitespace included: a stack trace's indentation is part of it.
constexpr Member kOptionalMembers[] = {
    {"stack", 64 * 1024}, {"context", 200}, {"platform", 40}, {"appVersion", 100}, {"kind", 40}};
} // namespace

DiagnosticsRoutes::DiagnosticsRoutes(Router& router, Persistence& persistence, AccountOfToken accountOf)
    : persistence_(persistence)
    , accountOf_(std::move(accountOf)) {
    load();
    // Reports are sent whether or not anybody is signed in, so a bearer token is welcome but not needed.
    router.signedRoute("POST", "/api/v1/diagnostics/report", [this](Call& call) { receive(call); });
    router.adminRoute("GET", "/admin/diagnostics", [this](Call& call) { list(call); });
}

void DiagnosticsRoutes::receive(Call& call) {
    if (!call.body.is_object())
        throw BadRequest{"The report must be a JSON object"};
    const std::string message = call.text("message");
    checkLength(message, "message", 4000);

    json report{{"id", randomUuid()}, {"receivedAt", isoNow()}, {"userId", nullptr}, {"message", message}};
    if (auto userId = account(call))
        report["userId"] = *userId;
    for (const Member& member : kOptionalMembers) {
        if (auto value = call.optionalText(member.name)) {
            checkLength(*value, member.name, member.maxBytes);
            report[member.name] = *value;
        }
    }

    std::lock_guard lock(mutex_);
    reports_.push_back(report);
    while (reports_.size() > kMaxReports)
        reports_.pop_front();
    saveLocked();
    call.reply(json{{"id", report["id"]}, {"receivedAt", report["receivedAt"]}}, 201);
}

std::optional<std::string> DiagnosticsRoutes::account(const Call& call) const {
    if (!call.userId.empty())
        return call.userId;
    const std::string authorization = call.request.get_header_value("Authorization");
    const std::string prefix = "Bearer ";
    if (!accountOf_ || authorization.rfind(prefix, 0) != 0)
        return std::nullopt;
    // An expired or unknown token does not make the report less worth keeping; it just has no account.
    return accountOf_(authorization.substr(prefix.size()));
}

void DiagnosticsRoutes::list(Call& call) {
    json list = json::array();
    std::lock_guard lock(mutex_);
    for (auto report = reports_.rbegin(); report != reports_.rend(); ++report)
        list.push_back(*report);
    call.reply(list);
}

void DiagnosticsRoutes::load() {
    const json document = persistence_.load(kPart);
    if (document.is_null())
        return;
    try {
        for (const json& report : document.at("reports")) {
            if (report.is_object())
                reports_.push_back(report);
        }
    } catch (const json::exception& error) {
        // A hand-edited or truncated file should not keep the server from starting.
        std::cerr << "diagnostics: ignoring the stored reports, they cannot be read: " << error.what()
                  << "\n";
        reports_.clear();
    }
}

void DiagnosticsRoutes::saveLocked() const {
    json list = json::array();
    for (const json& report : reports_)
        list.push_back(report);
    persistence_.save(kPart, json{{"reports", std::move(list)}});
}

} // namespace devserver
