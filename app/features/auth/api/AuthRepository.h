// The account operations that sign a user in or out, as App asks for them. Every operation answers and never
// throws: with an Either to fold, or — for restoring the session and the social providers — with a plain
// value, because those have no failure to report.
#pragma once

#include "core/error/Failure.h"
#include "core/utils/Either.h"
#include "features/auth/api/AuthTokens.h"
#include "features/auth/api/User.h"

#include <QString>
#include <optional>
#include <qcorotask.h>
#include <variant>

namespace kestrow {

// A successful password sign-in.
struct SignIn {
    AuthTokens tokens;
    User user;
    // What the user is told about how the session was kept, when not as asked (for this run only);
    // empty otherwise.
    QString notice;
};

// A successful social sign-in: the user, and whether the account has no password of its own yet.
struct SocialSignIn {
    bool requiresPasswordSetup = false;
    User user;
    // As SignIn's.
    QString notice;
};

// What a session check found: the user of a usable session, or nothing; and, when the stored session could
// not be read, what the user is told about it.
struct FoundSession {
    std::optional<User> user;
    QString notice;
};

// Which social sign-ins the backend offers, and the Google client the server side expects.
struct SocialProviders {
    bool google = false;
    bool apple = false;
    std::optional<QString> googleServerClientId;

    bool operator==(const SocialProviders&) const = default;
};

class AuthRepository {
public:
    virtual ~AuthRepository() = default;

    // Stores the tokens and the e-mail address, and whether the session outlives this run.
    virtual QCoro::Task<Either<Failure, SignIn>> login(QString identifier, QString password,
                                                       bool rememberMe) = 0;
    // Creates the account; it does not sign in (the address must be verified first).
    virtual QCoro::Task<Either<Failure, std::monostate>> registerAccount(QString email,
                                                                         std::optional<QString> firstName,
                                                                         std::optional<QString> lastName,
                                                                         QString password) = 0;
    // Ends the session at the backend when it can and always on this machine; never a failure.
    virtual QCoro::Task<Either<Failure, std::monostate>> logout() = 0;
    virtual QCoro::Task<Either<Failure, User>> getCurrentUser() = 0;
    // Saves the names as given (the caller trims them); an empty username is left as it was. Answers with
    // the user as the backend now has it.
    virtual QCoro::Task<Either<Failure, User>> updateProfile(QString firstName, QString lastName,
                                                             QString username) = 0;
    // At start-up: the user of a stored session the user asked to keep, or nothing. A session the user
    // did not ask to keep is ended here; one the backend cannot confirm now, or the keychain cannot give
    // back now, is kept for the next start.
    virtual QCoro::Task<FoundSession> restoreSession() = 0;
    // Later in the same run: the user of the session stored now, kept across restarts or not, or nothing.
    // A session the backend cannot confirm now is kept.
    virtual QCoro::Task<FoundSession> storedSession() = 0;
    // Sends the signed-in user a new verification code.
    virtual QCoro::Task<Either<Failure, std::monostate>> resendVerification() = 0;
    virtual QCoro::Task<Either<Failure, std::monostate>> setPassword(QString password) = 0;
    // provider: "google" or "apple". Stores the session as login does, always kept across restarts.
    virtual QCoro::Task<Either<Failure, SocialSignIn>> oauthLogin(QString idToken, QString provider) = 0;
    // Nothing offered when the backend cannot say.
    virtual QCoro::Task<SocialProviders> socialProviders() = 0;
};

} // namespace kestrow
