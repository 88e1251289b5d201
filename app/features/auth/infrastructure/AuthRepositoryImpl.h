// The account operations over the backend, the keychain and the preference store: a sign-in stores the
// session's two preferences (remember me, last e-mail) and its tokens and the user's e-mail address in
// SecureStorage; sign-out and a start-up that finds "remember me" off clear the keychain again.
//
// A keychain that cannot be used never costs the user the session silently: a sign-in it does not take is
// kept for this run and says so, a remembered session it cannot give back at start-up is left in it and
// the user is told why they must sign in, and a sign-out it cannot record turns "remember me" off so the
// next start ends the session.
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
    QCoro::Task<FoundSession> restoreSession() override;
    QCoro::Task<FoundSession> storedSession() override;
    QCoro::Task<Either<Failure, std::monostate>> resendVerification() override;
    QCoro::Task<Either<Failure, std::monostate>> setPassword(QString password) override;
    QCoro::Task<Either<Failure, SocialSignIn>> oauthLogin(QString idToken, QString provider) override;
    QCoro::Task<SocialProviders> socialProviders() override;

private:
    // Stores a new session: the two preferences, then the tokens and the e-mail address. Answers what the
    // user is told when the session lasts only for this run; throws a Failure, before anything reaches
    // the keychain, when the next start could not know that the session is not to be kept.
    QCoro::Task<QString> storeSession(SignIn signIn, bool rememberMe);

    std::shared_ptr<AuthRemoteDataSource> remote_;
    std::shared_ptr<SecureStorage> storage_;
    PreferenceStore& preferences_;
};

} // namespace kestrow
