/*
 * Registers its routes in the constructor and answers each one in a lambda there. The feature and
 * legal replies are built on the spot, while the two transfer paths work chunk by chunk and count
 * themselves through a Running object. A download's Running is shared with the response and
 * outlives the handler; an upload's sits on the handler's stack. The counting handlers capture
 * this, so the object must stay alive as long as the router can call them.
 */
#include "SiteRoutes.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace devserver {

namespace {

// 200 MiB, or 209715200 bytes. A larger request is shortened to this, not refused.
constexpr std::size_t kMaxDownload = 200ull << 20;

// Whole decimal digits only: a sign or a suffix is a mistake of the caller, not a size.
std::size_t requestedBytes(const std::string& text) {
    // Twelve digits at most keep std::stoull within 64 bits, so it cannot throw here. "-5", "1e6"
    // and an empty value are refused, while "007" passes as 7.
    if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789") != std::string::npos)
        throw BadRequest{"give ?bytes=N"};
    return std::min<std::size_t>(std::stoull(text), kMaxDownload);
}

// Counts one running transfer for as long as it lives.
class Running {
public:
    explicit Running(std::atomic<int>& count)
        : count_(count) {
        ++count_;
    }
    ~Running() { --count_; }
    // A copy would lower the count a second time without having raised it.
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

private:
    std::atomic<int>& count_;
};

// Both arguments enter the HTML unescaped, so they must be ready markup.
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
        // The handler keeps its own copy of the list. A name outside the defaults is added to the
        // reply as false.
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

    // Zero bytes streamed in chunks, as many as asked for. The transfer runs until the last chunk is
    // written or the client goes away: the response lets go of its counter only then.
    router.openRoute("GET", "/__down", [this](Call& call) {
        const std::size_t bytes = requestedBytes(call.request.get_param_value("bytes"));
        // The server sends nothing for a provider of no length.
        if (bytes == 0) {
            call.response.set_content("", "application/octet-stream");
            return;
        }
        // Held by shared_ptr because the release callback is stored in a std::function, which
        // needs a copyable callable, and Running cannot be copied.
        auto running = std::make_shared<Running>(downloads_);
        call.response.set_content_provider(
            bytes, "application/octet-stream",
            [](std::size_t, std::size_t length, httplib::DataSink& sink) {
                // One zero block serves all downloads. The provider is called again with what
                // remains: 100000 bytes go out as 65536, then 34464.
                static const std::vector<char> zeros(64 * 1024, 0);
                return sink.write(zeros.data(), std::min(length, zeros.size()));
            },
            [running](bool) mutable { running.reset(); });
    });
    router.openStreamedPost("/__up", [this](Call& call, const httplib::ContentReader& reader) {
        // Lowers the count on the normal reply and on the throw alike.
        const Running running(uploads_);
        std::size_t bytes = 0;
        const bool whole = reader([&bytes](const char*, std::size_t length) {
            bytes += length;
            return true;
        });
        if (!whole)
            throw BadRequest{"the upload ended early"};
        call.reply({{"bytes", bytes}});
    });
    router.adminRoute("GET", "/admin/speed-test", [this](Call& call) {
        call.reply({{"downloads", downloads_.load()}, {"uploads", uploads_.load()}});
    });
}

} // namespace devserver
