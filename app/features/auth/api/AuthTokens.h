// The token pair a sign-in hands out: the bearer token sent with every request and the token that renews
// it. Two pairs are equal when both tokens are.
#pragma once

#include <QString>

namespace kestrow {

struct AuthTokens {
    QString accessToken;
    QString refreshToken;

    bool operator==(const AuthTokens&) const = default;
};

} // namespace kestrow
