// Route registration with the devserver's checks in front of each handler.
//
//   signed routes     — X-Request-Timestamp within five minutes and X-API-Signature as the client computes
//                       it, else 401;
//   authorised routes — signed, plus a valid, unexpired bearer token of a live session, else 401;
//   open routes       — no checks (speed test, legal pages); a streamed one reads its request body as it
//                       arrives instead of holding it whole;
//   admin routes      — only from loopback and with the header X-Admin-Token, for tests and scripts.
// Handlers run on the server's worker threads; whatever state they touch must be locked.
#pragma once

#include "Call.h"

#include <functional>
#include <string>

namespace devserver {

class Router {
public:
    using Handler = std::function<void(Call&)>;
    // Reads the body through the reader, chunk by chunk; the Call's request has none.
    using StreamedHandler = std::function<void(Call&, const httplib::ContentReader& reader)>;

    virtual ~Router() = default;
    // method: "GET", "POST", "PATCH", "DELETE"; pattern: a regular expression for the path, e.g.
    // "/api/v1/connections/([^/]+)/heartbeat".
    virtual void signedRoute(const std::string& method, const std::string& pattern, Handler handler) = 0;
    virtual void authorisedRoute(const std::string& method, const std::string& pattern, Handler handler) = 0;
    virtual void openRoute(const std::string& method, const std::string& pattern, Handler handler) = 0;
    virtual void openStreamedPost(const std::string& pattern, StreamedHandler handler) = 0;
    // pattern is under /admin, e.g. "/admin/connections".
    virtual void adminRoute(const std::string& method, const std::string& pattern, Handler handler) = 0;
};

} // namespace devserver
