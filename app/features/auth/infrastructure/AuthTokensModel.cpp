/*
 * Builds the token pair from a JSON answer through a checking reader; both tokens must be there,
 * so a half-filled pair is never returned.
 */
#include "AuthTokensModel.h"

#include "core/utils/JsonReader.h"

namespace kestrow {

AuthTokensModel AuthTokensModel::fromJson(const nlohmann::ordered_json& object) {
    const JsonReader reader(object, "a sign-in answer");
    AuthTokens tokens{.accessToken = reader.requiredText("accessToken"),
                      .refreshToken = reader.requiredText("refreshToken")};
    (void)reader.optionalText("tokenType");
    (void)reader.optionalInteger("expiresIn");
    return AuthTokensModel(std::move(tokens));
}

} // namespace kestrow
