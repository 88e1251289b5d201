// One request as a route handler sees it: the parsed body, the path captures, the signed-in account,
// and the answer to give.
#pragma once

#include "Json.h"

#include <httplib.h>
#include <optional>
#include <string>

namespace devserver {

struct Call {
    const httplib::Request& request;
    httplib::Response& response;
    // The body parsed as JSON; null when the request has none.
    json body;
    // For authenticated routes: the account and the session (refresh-token family) of the bearer token.
    std::string userId;
    std::string sessionId;

    // The n-th capture of the route's pattern (1-based), e.g. the id in /connections/([^/]+).
    std::string capture(int n) const { return request.matches[n]; }

    // Writes a JSON answer.
    void reply(const json& value, int status = 200) const;
    // Writes {"statusCode": ..., "message": ...}; the client shows the message as it is.
    void fail(int status, const std::string& message) const;

    // Body members, checked: each throws BadRequest (answered with 400 and a clear message) when the
    // member is missing or of the wrong type.
    std::string text(const char* member) const;
    std::optional<std::string> optionalText(const char* member) const;
    bool flag(const char* member) const;
    std::optional<bool> optionalFlag(const char* member) const;
};

// Thrown by handlers to answer 400 with this message.
struct BadRequest {
    std::string message;
};

} // namespace devserver
