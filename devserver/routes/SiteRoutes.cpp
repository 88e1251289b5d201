#include "SiteRoutes.h"

#include <algorithm>
#include <vector>

namespace devserver {

namespace {

constexpr std::size_t kMaxDownload = 200ull << 20;

std::string page(const std::string& title, const std::string& body) {
    return "<!doctype html><html><head><meta charset=\"utf-8\"><title>" + title +
           " — Kestrow VPN</title></head><body "
           "style=\"font-family:Inter,sans-serif;max-width:720px;margin:40px auto\">"
           "<h1>" +
           title + "</h1>" + body + "</body></html>";
}

} // namespace

SiteRoutes::SiteRoutes(Router& router, std::vector<std::string> featuresOff) {
    router.signedRoute("GET", "/api/v1/settings/features", [featuresOff](Call& call) {
        json features{{"adBlocking", true},        {"privacyDashboard", true},
                      {"internetHealth", true},    {"smartAutoConnect", true},
                      {"autoConnectOnBoot", true}, {"autoConnectOnNetworkChange", true},
                      {"killSwitch", true},        {"splitTunneling", true}};
        for (const std::string& name : featuresOff)
            features[name] = false;
        call.reply(features);
    });

    router.openRoute("GET", "/legal/terms", [](Call& call) {
        call.response.set_content(page("Terms of Use",
                                       "<p>This development server runs a demonstration of the "
                                       "Kestrow VPN service. Use it for development and tests only."
                                       "</p>"),
                                  "text/html; charset=utf-8");
    });
    router.openRoute("GET", "/legal/privacy", [](Call& call) {
        call.response.set_content(page("Privacy Policy",
                                       "<p>This development server keeps its data on the machine "
                                       "it runs on and sends nothing anywhere.</p>"),
                                  "text/html; charset=utf-8");
    });

    // Zero bytes streamed in chunks, as many as asked for.
    router.openRoute("GET", "/__down", [](Call& call) {
        std::size_t bytes = 0;
        try {
            bytes = std::stoull(call.request.get_param_value("bytes"));
        } catch (...) {
            throw BadRequest{"give ?bytes=N"};
        }
        bytes = std::min(bytes, kMaxDownload);
        call.response.set_content_provider(
            bytes, "application/octet-stream",
            [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                static const std::vector<char> zeros(64 * 1024, 0);
                (void)offset;
                return sink.write(zeros.data(), std::min(length, zeros.size()));
            });
    });
    router.openRoute("POST", "/__up", [](Call& call) { call.reply({{"bytes", call.request.body.size()}}); });
}

} // namespace devserver
