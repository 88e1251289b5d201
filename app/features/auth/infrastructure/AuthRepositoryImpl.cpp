/*
 * Joins backend calls to local session storage and turns their errors into Either values or an
 * empty optional. Both sign-ins go through storeSession, which writes the keychain before the
 * preferences, and they report success only once that is done. At start-up restoreSession reads
 * the remember-me preference and either clears the keychain or passes on to storedSession, which
 * asks the backend for the current user. logout needs the stored refresh token first and clears
 * the keychain last. The remaining calls forward to the data source, most of them through attempt.
 */
#include "AuthRepositoryImpl.h"

#include "core/storage/PreferenceStore.h"
#include "core/storage/SecureStorage.h"
#include "core/utils/Attempt.h"
#include "features/auth/domain/SessionPreferences.h"
#include "features/auth/infrastructure/AuthRemoteDataSource.h"

#include <QDebug>
#include <stdexcept>

namespace kestrow {

namespace {

void log(const QString& line) {
    qDebug().noquote() << QStringLiteral("[AuthRepository] ") + line;
}

// Rethrowing is the way to look into an exception_ptr. The pointer must not be null, so callers
// pass one taken in a handler or test it first.
QString describe(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const Failure& failure) {
        return failure.message();
    } catch (const std::exception& exception) {
        return QString::fromUtf8(exception.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

AuthRepositoryImpl::AuthRepositoryImpl(std::shared_ptr<AuthRemoteDataSource> remote,
                                       std::shared_ptr<SecureStorage> storage, PreferenceStore& preferences)
    : remote_(std::move(remote))
    , storage_(std::move(storage))
    , preferences_(preferences) {}

QCoro::Task<> AuthRepositoryImpl::storeSession(SignIn signIn, bool rememberMe) {
    const std::shared_ptr<SecureStorage> storage = storage_;
    co_await storage->saveTokens(signIn.tokens.accessToken, signIn.tokens.refreshToken);
    co_await storage->saveUserSession(signIn.user.email());
    // The && stops at the first failed write: when remember_me cannot be set, last_email is left
    // as it was. With rememberMe false the address is removed, so one from an earlier sign-in is
    // not offered again.
    const bool stored =
        preferences_.setBool(SessionPreferences::kRememberMe, rememberMe) &&
        (rememberMe ? preferences_.setString(SessionPreferences::kLastEmail, signIn.user.email())
                    : preferences_.remove(SessionPreferences::kLastEmail));
    if (!stored)
        throw std::runtime_error("the sign-in preferences could not be written");
}

QCoro::Task<Either<Failure, SignIn>> AuthRepositoryImpl::login(QString identifier, QString password,
                                                               bool rememberMe) {
    const std::shared_ptr<AuthRemoteDataSource> remote = remote_;
    std::exception_ptr error;
    try {
        SignIn signIn = co_await remote->login(identifier, password);
        co_await storeSession(signIn, rememberMe);
        co_return right(signIn);
    } catch (const Failure& failure) {
        co_return left(failure);
    } catch (...) {
        error = std::current_exception();
    }
    // Errors that are not a Failure, such as the runtime_error from storeSession, are described in
    // the log alone; the caller gets a plain UnknownFailure.
    log(QStringLiteral("sign-in not stored: ") + describe(error));
    co_return left(Failure(UnknownFailure()));
}

QCoro::Task<Either<Failure, SocialSignIn>> AuthRepositoryImpl::oauthLogin(QString idToken, QString provider) {
    const std::shared_ptr<AuthRemoteDataSource> remote = remote_;
    std::exception_ptr error;
    try {
        OAuthSignIn answer = co_await remote->oauthLogin(idToken, provider);
        // A social sign-in is always remembered.
        co_await storeSession(answer.signIn, true);
        co_return right(
            SocialSignIn{.requiresPasswordSetup = answer.requiresPasswordSetup, .user = answer.signIn.user});
    } catch (const Failure& failure) {
        co_return left(failure);
    } catch (...) {
        error = std::current_exception();
    }
    log(QStringLiteral("social sign-in not stored: ") + describe(error));
    co_return left(Failure(UnknownFailure()));
}

QCoro::Task<Either<Failure, std::monostate>>
AuthRepositoryImpl::registerAccount(QString email, std::optional<QString> firstName,
                                    std::optional<QString> lastName, QString password) {
    // The answer carries no tokens and no session is stored, so registering alone does not sign
    // the user in.
    return attempt(remote_->registerAccount(email, firstName, lastName, password));
}

QCoro::Task<Either<Failure, std::monostate>> AuthRepositoryImpl::logout() {
    const std::shared_ptr<AuthRemoteDataSource> remote = remote_;
    const std::shared_ptr<SecureStorage> storage = storage_;
    std::exception_ptr error;
    try {
        // The backend's answer never matters: its failures are swallowed by the data source.
        if (const std::optional<QString> refreshToken = co_await storage->getRefreshToken())
            co_await remote->logout(*refreshToken);
        co_await storage->clearAll();
        co_return right(std::monostate());
    } catch (...) {
        // C++ allows no co_await inside a handler, so the error is kept and the second clearing
        // runs after it. If reading the refresh token threw, that clearing is the first one to
        // run.
        error = std::current_exception();
    }
    log(QStringLiteral("sign-out hit an error, clearing the keychain again: ") + describe(error));
    std::exception_ptr again;
    try {
        co_await storage->clearAll();
    } catch (...) {
        again = std::current_exception();
    }
    // Sign-out ends in right on this path too, even when the keychain could not be cleared; the
    // log line is the one sign of it.
    if (again)
        log(QStringLiteral("keychain not cleared: ") + describe(again));
    co_return right(std::monostate());
}

namespace {

QCoro::Task<Either<Failure, User>> asUser(QCoro::Task<UserModel> call) {
    const Either<Failure, UserModel> answer = co_await attempt(std::move(call));
    co_return answer.fold([](const Failure& failure) -> Either<Failure, User> { return left(failure); },
                          [](const UserModel& user) -> Either<Failure, User> { return right(User(user)); });
}

} // namespace

QCoro::Task<Either<Failure, User>> AuthRepositoryImpl::getCurrentUser() {
    return asUser(remote_->getProfile());
}

QCoro::Task<Either<Failure, User>> AuthRepositoryImpl::updateProfile(QString firstName, QString lastName,
                                                                     QString username) {
    return asUser(remote_->updateProfile(firstName, lastName, username));
}

QCoro::Task<std::optional<User>> AuthRepositoryImpl::restoreSession() {
    const std::shared_ptr<SecureStorage> storage = storage_;
    // An absent preference counts as true, so only a stored false leads to the clearing below.
    if (preferences_.getBool(SessionPreferences::kRememberMe).value_or(true))
        co_return co_await storedSession();
    try {
        // remember_me stays false here, so if clearing fails the next start tries it again.
        if (co_await storage->hasSession()) {
            log(QStringLiteral("the last sign-in was not to be remembered; signing out"));
            co_await storage->clearAll();
        }
    } catch (...) {
        log(QStringLiteral("session not restored: ") + describe(std::current_exception()));
    }
    co_return std::nullopt;
}

// An empty result has three causes that the caller cannot tell apart: no stored session, a failed
// profile request, or an error from the keychain. This method does not look at remember_me;
// restoreSession has done that before calling it.
QCoro::Task<std::optional<User>> AuthRepositoryImpl::storedSession() {
    const std::shared_ptr<SecureStorage> storage = storage_;
    try {
        if (!co_await storage->hasSession())
            co_return std::nullopt;
        // Any failure keeps the tokens: a start without network tries again next time.
        const Either<Failure, User> current = co_await getCurrentUser();
        co_return current.fold([](const Failure&) { return std::optional<User>(); },
                               [](const User& user) { return std::optional<User>(user); });
    } catch (...) {
        log(QStringLiteral("session not read: ") + describe(std::current_exception()));
    }
    co_return std::nullopt;
}

QCoro::Task<Either<Failure, std::monostate>> AuthRepositoryImpl::resendVerification() {
    return attempt(remote_->resendVerification());
}

QCoro::Task<Either<Failure, std::monostate>> AuthRepositoryImpl::setPassword(QString password) {
    return attempt(remote_->setPassword(password));
}

QCoro::Task<SocialProviders> AuthRepositoryImpl::socialProviders() {
    // providers() catches its own errors, so no attempt is needed around it.
    return remote_->providers();
}

} // namespace kestrow
