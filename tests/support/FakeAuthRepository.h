// An account repository for screen tests: it answers from what the test set, at once or when the test
// releases a held sign-in, and records every call with its arguments so a test can tell what was sent.
#pragma once

#include "core/utils/SharedResult.h"
#include "features/auth/api/AuthRepository.h"

#include <QDateTime>
#include <QStringList>
#include <memory>

namespace kestrow::testing {

inline User testUser(const QString& email = "ana@example.com") {
    return User({.id = "u-1",
                 .email = email,
                 .firstName = "Ana",
                 .emailVerified = true,
                 .createdAt = QDateTime::currentDateTimeUtc()});
}

class FakeAuthRepository : public AuthRepository {
public:
    using Done = Either<Failure, std::monostate>;

    std::optional<User> restoredUser;
    Either<Failure, SignIn> loginAnswer = right(SignIn{{"access", "refresh"}, testUser()});
    Done registerAnswer = right(std::monostate());
    Done resendAnswer = right(std::monostate());
    Done setPasswordAnswer = right(std::monostate());
    Either<Failure, SocialSignIn> socialAnswer =
        right(SocialSignIn{.requiresPasswordSetup = true, .user = testUser()});
    SocialProviders providers;
    // The identity tokens social sign-ins handed over, in order.
    QStringList idTokens;
    // Whether a profile update is taken; refused with the backend's message otherwise.
    bool profileAnswer = true;
    // Sign-ins wait for releaseLogin() instead of answering at once.
    bool holdLogins = false;
    QStringList calls;

    void releaseLogin() { std::exchange(heldLogin_, {})->set(loginAnswer); }

    QCoro::Task<Either<Failure, SignIn>> login(QString identifier, QString password,
                                               bool rememberMe) override {
        calls << QString("login %1 %2 %3").arg(identifier, password, rememberMe ? "remember" : "forget");
        Either<Failure, SignIn> answer = loginAnswer;
        if (holdLogins) {
            heldLogin_ = std::make_shared<SharedResult<Either<Failure, SignIn>>>();
            const auto held = heldLogin_;
            answer = co_await *held;
        }
        // A signed-in session is there to restore, as with the real repository.
        answer.fold([](const Failure&) {}, [this](const SignIn& signIn) { restoredUser = signIn.user; });
        co_return answer;
    }
    QCoro::Task<Done> registerAccount(QString email, std::optional<QString> firstName,
                                      std::optional<QString> lastName, QString password) override {
        calls << QString("register %1 %2 %3 %4")
                     .arg(email, firstName.value_or("<none>"), lastName.value_or("<none>"), password);
        co_return registerAnswer;
    }
    QCoro::Task<Done> logout() override {
        calls << "logout";
        restoredUser.reset();
        co_return right(std::monostate());
    }
    QCoro::Task<Either<Failure, User>> getCurrentUser() override {
        calls << "currentUser";
        if (restoredUser)
            co_return right(*restoredUser);
        co_return left(Failure(AuthFailure("Not signed in")));
    }
    QCoro::Task<Either<Failure, User>> updateProfile(QString firstName, QString lastName,
                                                     QString username) override {
        calls << QString("updateProfile %1|%2|%3").arg(firstName, lastName, username);
        if (!profileAnswer)
            co_return left(Failure(ServerFailure("This username is taken")));
        // As the backend does, an empty username leaves the one the account had.
        const User before = restoredUser.value_or(testUser());
        restoredUser = User({.id = before.id(),
                             .email = before.email(),
                             .username = username.isEmpty() ? before.username() : std::optional(username),
                             .firstName = firstName,
                             .lastName = lastName,
                             .emailVerified = true,
                             .createdAt = QDateTime::currentDateTimeUtc()});
        co_return right(*restoredUser);
    }
    QCoro::Task<FoundSession> restoreSession() override {
        calls << "restore";
        // A copy: QCoro moves a returned member out, which would leave the next restore an empty user.
        co_return FoundSession{.user = restoredUser};
    }
    QCoro::Task<FoundSession> storedSession() override {
        calls << "stored";
        co_return FoundSession{.user = restoredUser};
    }
    QCoro::Task<Done> resendVerification() override {
        calls << "resend";
        co_return resendAnswer;
    }
    QCoro::Task<Done> setPassword(QString password) override {
        calls << "setPassword " + password;
        co_return setPasswordAnswer;
    }
    QCoro::Task<Either<Failure, SocialSignIn>> oauthLogin(QString idToken, QString provider) override {
        calls << "oauthLogin " + provider;
        idTokens << idToken;
        co_return socialAnswer;
    }
    QCoro::Task<SocialProviders> socialProviders() override { co_return providers; }

private:
    std::shared_ptr<SharedResult<Either<Failure, SignIn>>> heldLogin_;
};

} // namespace kestrow::testing
