// What the account endpoints answer, for the tests that stand a loopback server in for the backend, and
// what the client sent it.
#pragma once

#include "TestHttpServer.h"

#include <QString>
#include <nlohmann/json.hpp>

namespace kestrow::testing {

inline nlohmann::ordered_json userObject(const QString& id = "u-1",
                                         const QString& email = "ana@example.com") {
    return {
        {"id", id.toStdString()}, {"email", email.toStdString()}, {"username", nullptr},
        {"firstName", "Ana"},     {"lastName", "Lima"},           {"role", "user"},
        {"emailVerified", true},  {"status", "active"},           {"createdAt", "2024-03-05T10:20:30.456Z"}};
}

inline nlohmann::ordered_json signInAnswer(nlohmann::ordered_json user = userObject(),
                                           const QString& accessToken = "access-1",
                                           const QString& refreshToken = "refresh-1") {
    return {{"accessToken", accessToken.toStdString()},
            {"refreshToken", refreshToken.toStdString()},
            {"tokenType", "Bearer"},
            {"expiresIn", 900},
            {"user", std::move(user)}};
}

inline CannedResponse answer(const nlohmann::ordered_json& body, int status = 200) {
    return CannedResponse{status, QByteArray::fromStdString(body.dump())};
}

// The requests the server received after the first `skip` of them.
inline QList<RecordedRequest> requestsAfter(const TestHttpServer& server, qsizetype skip) {
    return server.requests().mid(skip);
}

} // namespace kestrow::testing
