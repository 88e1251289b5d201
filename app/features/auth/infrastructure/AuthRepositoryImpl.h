// The account operations over the backend, the keychain and the preference store: a sign-in stores its
// tokens and the user's e-mail address in SecureStorage and the session's two preferences (remember me,
// last e-mail); sign-out and a start-up that finds "remember me" off clear the keychain again.
//
// Stateless beyond what it stores, so several instances over the same keychain and preference file agree.
#pragma once

#include "features/auth/api/AuthRepository.h"

#include <memory>

namespace kestrow {

class AuthRemoteDataSource;
class PreferenceStore;
class SecureStorage;

class AuthRepositoryImpl : public AuthRepository {
public:
    // The store must outlive the repository; the application's is PreferenceStore::instance().
    AuthRepositoryImpl(std::shared_ptr<AuthRemoteDataSource> remote, std::shared_ptr<SecureStorage> storage,
                       PreferenceStore& preferences);

    QCoro::Task<Either<Failure, SignIn>> login(QString identifier, QString password,
                                               bool rememberMe) override;
    QCoro::Task<Either<Failure, std::monostate>> registerAccount(QString email,
                                                                 std::optional<QString> firstName,
                                                                 std::optional<QString> lastName,
                                                                 QString password) override;
    QCoro::Task<Either<Failure, std::monostate>> logout() override;
    QCoro::Task<Either<Failure, User>> getCurrentUser() override;
    QCoro::Task<Either<Failure, User>> updateProfile(QString firstName, QString lastName,
                                                     QString username) override;
    QCoro::Task<std::optional<User>> restoreSession() override;
    QCoro::Task<std::optional<User>> storedSession() override;
    QCoro::Task<Either<Failure, std::monostate>> resendVerification() override;
    QCoro::Task<Either<Failure, std::monostate>> setPassword(QString password) override;
    QCoro::Task<Either<Failure, SocialSignIn>> oauthLogin(QString idToken, QString provider) override;
    QCoro::Task<SocialProviders> socialProviders() override;

private:
    // Stores a new session: tokens, then the e-mail address, then the two preferences. Throws when any
    // of them cannot be stored; what was stored before stays.
    QCoro::Task<> storeSession(SignIn signIn, bool rememberMe);

    std::shared_ptr<AuthRemoteDataSource> remote_;
    std::shared_ptr<SecureStorage> storage_;
    PreferenceStore& preferences_;
};

} // namespace kestrow
