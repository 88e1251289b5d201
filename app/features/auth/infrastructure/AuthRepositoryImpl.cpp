#include "AuthRepositoryImpl.h"

#include "core/i18n/Texts.h"
#include "core/storage/PreferenceStore.h"
#include "core/storage/SecureStorage.h"
#include "core/utils/Attempt.h"
#include "features/auth/domain/SessionPreferences.h"
#include "features/auth/infrastructure/AuthRemoteDataSource.h"

#include <QDebug>
#include <exception>

namespace kestrow {

namespace {

// Read when shown, so that they are in the language the user sees by then.
AppL10n& texts() {
    return *Texts::instance().current();
}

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

QCoro::Task<QString> AuthRepositoryImpl::storeSession(SignIn signIn, bool rememberMe) {
    const std::shared_ptr<SecureStorage> storage = storage_;
    // The choice first, so that no session reaches the keychain that the next start would wrongly keep. A
    // write the file does not take is shown by the store itself; here counts what the next start will read.
    (void)preferences_.setBool(SessionPreferences::kRememberMe, rememberMe);
    (void)(rememberMe ? preferences_.setString(SessionPreferences::kLastEmail, signIn.user.email())
                      : preferences_.remove(SessionPreferences::kLastEmail));
    const bool keptAtNextStart = preferences_.getBool(SessionPreferences::kRememberMe).value_or(true);
    if (!rememberMe && keptAtNextStart)
        throw Failure(
            CacheFailure(texts().noticeForgetNotSaved().arg(preferences_.filePath(), texts().rememberMe())));

    const SecureStorage::Kept tokens =
        co_await storage->saveTokens(signIn.tokens.accessToken, signIn.tokens.refreshToken);
    const SecureStorage::Kept email = co_await storage->saveUserSession(signIn.user.email());
    if (tokens == SecureStorage::Kept::ThisRunOnly || email == SecureStorage::Kept::ThisRunOnly)
        co_return texts().noticeKeychainThisRunOnly();
    if (rememberMe && !keptAtNextStart)
        co_return texts().noticeChoiceThisRunOnly().arg(preferences_.filePath());
    co_return QString();
}

QCoro::Task<Either<Failure, SignIn>> AuthRepositoryImpl::login(QString identifier, QString password,
                                                               bool rememberMe) {
    const std::shared_ptr<AuthRemoteDataSource> remote = remote_;
    std::exception_ptr error;
    try {
        SignIn signIn = co_await remote->login(identifier, password);
        signIn.notice = co_await storeSession(signIn, rememberMe);
        co_return right(signIn);
    } catch (const Failure& failure) {
        co_return left(failure);
    } catch (...) {
        error = std::current_exception();
    }
    log(QStringLiteral("sign-in not stored: ") + describe(error));
    co_return left(Failure(UnknownFailure()));
}

QCoro::Task<Either<Failure, SocialSignIn>> AuthRepositoryImpl::oauthLogin(QString idToken, QString provider) {
    const std::shared_ptr<AuthRemoteDataSource> remote = remote_;
    std::exception_ptr error;
    try {
        OAuthSignIn answer = co_await remote->oauthLogin(idToken, provider);
        // A social sign-in is always remembered.
        const QString notice = co_await storeSession(answer.signIn, true);
        co_return right(SocialSignIn{.requiresPasswordSetup = answer.requiresPasswordSetup,
                                     .user = answer.signIn.user,
                                     .notice = notice});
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
    try {
        // The backend's answer never matters: its failures are swallowed by the data source.
        if (const std::optional<QString> refreshToken = co_await storage->getRefreshToken())
            co_await remote->logout(*refreshToken);
    } catch (...) {
        log(QStringLiteral("the backend was not told of the sign-out: ") +
            describe(std::current_exception()));
    }
    // The session ends for this run whatever the keychain does. What it would not delete must not come
    // back at the next start, which ends a session that was not to be remembered.
    if (co_await storage->clearAll() == SecureStorage::Kept::ThisRunOnly) {
        log(QStringLiteral("the keychain kept the signed-out session; the next start removes it"));
        (void)preferences_.setBool(SessionPreferences::kRememberMe, false);
    }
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

QCoro::Task<FoundSession> AuthRepositoryImpl::restoreSession() {
    const std::shared_ptr<SecureStorage> storage = storage_;
    if (preferences_.getBool(SessionPreferences::kRememberMe).value_or(true)) {
        FoundSession found = co_await storedSession();
        // Without a sign-in ever stored here, the keychain cannot have kept one: nothing to tell.
        if (!preferences_.contains(SessionPreferences::kRememberMe))
            found.notice.clear();
        co_return found;
    }
    // "Remember me" stays off, so a session the keychain does not let go of now is ended at a later start.
    try {
        if (co_await storage->hasSession()) {
            log(QStringLiteral("the last sign-in was not to be remembered; signing out"));
            if (co_await storage->clearAll() == SecureStorage::Kept::ThisRunOnly)
                log(QStringLiteral("the keychain kept the session; a later start removes it"));
        }
    } catch (...) {
        log(QStringLiteral("session not restored: ") + describe(std::current_exception()));
    }
    co_return FoundSession();
}

QCoro::Task<FoundSession> AuthRepositoryImpl::storedSession() {
    const std::shared_ptr<SecureStorage> storage = storage_;
    try {
        if (!co_await storage->hasSession())
            co_return FoundSession();
        // Any failure keeps the tokens: a start without network tries again next time.
        const Either<Failure, User> current = co_await getCurrentUser();
        co_return current.fold([](const Failure&) { return FoundSession(); },
                               [](const User& user) { return FoundSession{.user = user}; });
    } catch (const SecureStorageError& error) {
        log(QStringLiteral("session not read: ") + QString::fromUtf8(error.what()));
        co_return FoundSession{.notice = texts().noticeKeychainUnread()};
    } catch (...) {
        log(QStringLiteral("session not read: ") + describe(std::current_exception()));
    }
    co_return FoundSession();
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
