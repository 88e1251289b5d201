/*
 * Turns account operations into HTTP requests and their JSON answers into typed results. Most
 * methods are plain functions: they copy their arguments into a JSON body and return the task of
 * apiCall, which gets a converter for the answer or ignoreAnswer where its content is not needed.
 * Password and social sign-in share signInFrom, so both accept the same tokens and user. logout
 * and providers are coroutines instead, because they have to await the request themselves to catch
 * its errors. The shared client is the sole member, so no call leaves state here for the next.
 */
#include "AuthRemoteDataSource.h"

#include "core/network/ApiCall.h"
#include "core/network/ApiClient.h"
#include "core/utils/JsonReader.h"
#include "features/auth/infrastructure/AuthTokensModel.h"

#include <QDebug>

namespace kestrow {

namespace {

using json = nlohmann::ordered_json;

// QString is UTF-16 and JSON strings are UTF-8; toStdString makes that conversion, so all text put
// into a body goes through here.
std::string text(const QString& value) {
    return value.toStdString();
}

// The tokens at the top level of a sign-in answer and its "user".
SignIn signInFrom(const json& data) {
    // Both parts must decode before anything is returned: a missing token or a malformed user
    // throws, so no caller gets tokens without a user.
    AuthTokensModel tokens = AuthTokensModel::fromJson(data);
    UserModel user = UserModel::fromJson(JsonReader(data, "a sign-in answer").required("user"));
    return SignIn{.tokens = std::move(tokens), .user = std::move(user)};
}

} // namespace

AuthRemoteDataSource::AuthRemoteDataSource(std::shared_ptr<ApiClient> api)
    : api_(std::move(api)) {}

QCoro::Task<SignIn> AuthRemoteDataSource::login(QString identifier, QString password) {
    json body{{"identifier", text(identifier)}, {"password", text(password)}};
    return apiCall(api_, "POST", QStringLiteral("/auth/login"), std::move(body), &signInFrom);
}

QCoro::Task<> AuthRemoteDataSource::registerAccount(QString email, std::optional<QString> firstName,
                                                    std::optional<QString> lastName, QString password) {
    json body{{"email", text(email)}, {"password", text(password)}};
    // Presence decides here, not content: a given but empty name is sent as "", while nullopt
    // leaves the member out.
    if (firstName)
        body["firstName"] = text(*firstName);
    if (lastName)
        body["lastName"] = text(*lastName);
    return apiCall(api_, "POST", QStringLiteral("/auth/register"), std::move(body), &ignoreAnswer);
}

QCoro::Task<> AuthRemoteDataSource::logout(QString refreshToken) {
    // This copy keeps the client alive while the request is pending, even if the data source is
    // destroyed meanwhile; the code after the await uses no member.
    const std::shared_ptr<ApiClient> api = api_;
    json body = json::object();
    body["refreshToken"] = text(refreshToken);
    try {
        co_await api->client().post(QStringLiteral("/auth/logout"), std::move(body));
    } catch (...) {
        qDebug().noquote() << "[AuthRemoteDataSource] sign-out not confirmed by the backend:"
                           << ApiClient::mapError(std::current_exception()).message();
    }
}

QCoro::Task<UserModel> AuthRemoteDataSource::getProfile() {
    return apiCall(api_, "GET", QStringLiteral("/users/me"), std::nullopt, &UserModel::fromJson);
}

QCoro::Task<UserModel> AuthRemoteDataSource::updateProfile(QString firstName, QString lastName,
                                                           QString username) {
    json body{{"firstName", text(firstName)}, {"lastName", text(lastName)}};
    // Unlike the two names, which are sent even when empty, an empty username is left out, so this
    // request never asks for an empty one.
    if (!username.isEmpty())
        body["username"] = text(username);
    return apiCall(api_, "PATCH", QStringLiteral("/users/me"), std::move(body), &UserModel::fromJson);
}

QCoro::Task<> AuthRemoteDataSource::forgotPassword(QString email) {
    return apiCall(api_, "POST", QStringLiteral("/auth/forgot-password"), json{{"email", text(email)}},
                   &ignoreAnswer);
}

QCoro::Task<> AuthRemoteDataSource::verifyResetCode(QString email, QString code) {
    return apiCall(api_, "POST", QStringLiteral("/auth/verify-reset-code"),
                   json{{"email", text(email)}, {"code", text(code)}}, &ignoreAnswer);
}

QCoro::Task<> AuthRemoteDataSource::resetPassword(QString email, QString code, QString password) {
    return apiCall(api_, "POST", QStringLiteral("/auth/reset-password"),
                   json{{"email", text(email)}, {"code", text(code)}, {"password", text(password)}},
                   &ignoreAnswer);
}

QCoro::Task<> AuthRemoteDataSource::setPassword(QString password) {
    return apiCall(api_, "POST", QStringLiteral("/auth/set-password"), json{{"password", text(password)}},
                   &ignoreAnswer);
}

QCoro::Task<> AuthRemoteDataSource::verifyEmail(QString email, QString code) {
    return apiCall(api_, "POST", QStringLiteral("/auth/verify-email"),
                   json{{"email", text(email)}, {"code", text(code)}}, &ignoreAnswer);
}

QCoro::Task<> AuthRemoteDataSource::resendVerification(std::optional<QString> email) {
    // Without an address body stays nullopt, which is different from an empty object.
    std::optional<json> body;
    if (email)
        body = json{{"email", text(*email)}};
    return apiCall(api_, "POST", QStringLiteral("/auth/resend-verification"), std::move(body), &ignoreAnswer);
}

QCoro::Task<OAuthSignIn> AuthRemoteDataSource::oauthLogin(QString idToken, QString provider) {
    return apiCall(
        api_, "POST", QStringLiteral("/auth/oauth/") + provider, json{{"idToken", text(idToken)}},
        [](const json& data) {
            // An answer without the flag counts as false, so it reads like a password sign-in's.
            const bool requiresPasswordSetup =
                JsonReader(data, "a sign-in answer").optionalBool("requiresPasswordSetup").value_or(false);
            return OAuthSignIn{.signIn = signInFrom(data), .requiresPasswordSetup = requiresPasswordSetup};
        });
}

QCoro::Task<SocialProviders> AuthRemoteDataSource::providers() {
    const std::shared_ptr<ApiClient> api = api_;
    // The inner co_await is needed: returning apiCall's task directly would let its error surface
    // at the caller, outside this try.
    try {
        co_return co_await apiCall(
            api, "GET", QStringLiteral("/auth/providers"), std::nullopt, [](const json& data) {
                const JsonReader reader(data, "the provider list");
                // Each member falls back on its own: {"google": true} gives google true, apple
                // false and no client id.
                return SocialProviders{.google = reader.optionalBool("google").value_or(false),
                                       .apple = reader.optionalBool("apple").value_or(false),
                                       .googleServerClientId = reader.optionalText("googleServerClientId")};
            });
    } catch (const Failure& failure) {
        qDebug().noquote() << "[AuthRemoteDataSource] no social providers:" << failure.message();
    } catch (...) {
        qDebug() << "[AuthRemoteDataSource] no social providers";
    }
    // Both handlers fall through to here, so an error yields a default-constructed
    // SocialProviders.
    co_return SocialProviders{};
}

} // namespace kestrow
