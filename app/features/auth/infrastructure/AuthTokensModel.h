// The token pair read from the top level of a sign-in answer.
#pragma once

#include "features/auth/api/AuthTokens.h"

#include <nlohmann/json.hpp>

namespace kestrow {

class AuthTokensModel : public AuthTokens {
public:
    explicit AuthTokensModel(AuthTokens tokens)
        : AuthTokens(std::move(tokens)) {}

    // "accessToken" and "refreshToken" are required text. "tokenType" (text or null) and "expiresIn" (an
    // integer or null) are checked but not kept. Throws JsonDecodeError.
    static AuthTokensModel fromJson(const nlohmann::ordered_json& object);
};

} // namespace kestrow
