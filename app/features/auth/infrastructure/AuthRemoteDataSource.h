// The backend's account endpoints under /auth and /users/me, called through the ApiClient's main client
// (signed, with the bearer token when one is stored). Each call throws the Failure ApiClient::mapError
// makes of any error, an answer of the wrong shape included, unless it says otherwise.
//
// Screens that run a flow of their own (password reset, e-mail verification, profile editing) call this
// directly; everything that signs a user in or out goes through AuthRepositoryImpl.
#pragma once

#include "features/auth/api/AuthRepository.h"
#include "features/auth/domain/AccountCodes.h"
#include "features/auth/infrastructure/UserModel.h"

#include <memory>
#include <optional>
#include <qcorotask.h>

namespace kestrow {

class ApiClient;

// A social sign-in's answer: the session as for a password sign-in, and whether the account still needs
// a password of its own.
struct OAuthSignIn {
    SignIn signIn;
    bool requiresPasswordSetup = false;
};

class AuthRemoteDataSource : public AccountCodes {
public:
    explicit AuthRemoteDataSource(std::shared_ptr<ApiClient> api);

    // POST /auth/login {"identifier", "password"}.
    QCoro::Task<SignIn> login(QString identifier, QString password);
    // POST /auth/register {"email", "password"}, with "firstName" and "lastName" each only when given.
    QCoro::Task<> registerAccount(QString email, std::optional<QString> firstName,
                                  std::optional<QString> lastName, QString password);
    // POST /auth/logout {"refreshToken"}. Never throws: an unreachable backend must not block signing out.
    QCoro::Task<> logout(QString refreshToken);
    // GET /users/me.
    QCoro::Task<UserModel> getProfile();
    // PATCH /users/me {"firstName", "lastName"}, with "username" only when it is not empty.
    QCoro::Task<UserModel> updateProfile(QString firstName, QString lastName, QString username);
    // POST /auth/forgot-password {"email"}.
    QCoro::Task<> forgotPassword(QString email) override;
    // POST /auth/verify-reset-code {"email", "code"}.
    QCoro::Task<> verifyResetCode(QString email, QString code) override;
    // POST /auth/reset-password {"email", "code", "password"}.
    QCoro::Task<> resetPassword(QString email, QString code, QString password) override;
    // POST /auth/set-password {"password"}, for the signed-in user.
    QCoro::Task<> setPassword(QString password);
    // POST /auth/verify-email {"email", "code"}.
    QCoro::Task<> verifyEmail(QString email, QString code) override;
    // POST /auth/resend-verification {"email"}; without an address, with no body at all, and the backend
    // then means the signed-in user.
    QCoro::Task<> resendVerification(std::optional<QString> email = std::nullopt) override;
    // POST /auth/oauth/<provider> {"idToken"}; provider is "google" or "apple".
    QCoro::Task<OAuthSignIn> oauthLogin(QString idToken, QString provider);
    // GET /auth/providers. Never throws: any error offers nothing.
    QCoro::Task<SocialProviders> providers();

private:
    std::shared_ptr<ApiClient> api_;
};

} // namespace kestrow
