// Turns the user's intents about the session — check, sign in, register, sign out, refresh — into the
// AuthState screens render. It holds no session of its own: each transition is one AuthRepository call
// whose answer decides the next state. Every screen that shows or changes the session makes its own, so
// instances never share states. It is also the Session the shell and the other features see.
#pragma once

#include "core/session/Session.h"
#include "features/auth/application/AuthState.h"

#include <QObject>
#include <memory>
#include <optional>
#include <qcorotask.h>

namespace kestrow {

class AuthRepository;
struct FoundSession;

class AuthBloc : public Session {
    Q_OBJECT
public:
    explicit AuthBloc(std::shared_ptr<AuthRepository> repository, QObject* parent = nullptr);

    const AuthState& state() const { return state_; }
    bool isClosed() const { return closed_; }
    // Later states are dropped; requests in flight run to their end unseen.
    void close() override { closed_ = true; }

    std::optional<SessionUser> user() const override;
    QCoro::Task<> checkAgain() override { return sessionCheckRequested(); }
    QCoro::Task<> signOut() override { return logoutRequested(); }

    // Each event starts its handler at once, without waiting for an earlier one: handlers interleave at
    // their waits and the one that finishes last decides the state. The returned task only tells a caller
    // that wants to wait (a controller made for one request) when the handler is done; it may be left to
    // run. None of them throws.

    // At start-up: Loading, then Authenticated with the restored user or Unauthenticated, with what the
    // user is told about a session the keychain could not give back. Only here does a session the user did
    // not ask to keep end.
    QCoro::Task<> checkRequested();
    // Later in the run: Loading, then Authenticated with the user of the session stored now or
    // Unauthenticated.
    QCoro::Task<> sessionCheckRequested();
    // Loading, then Authenticated (with what the user is told when the session is kept for this run only)
    // or Error with the failure's message.
    QCoro::Task<> loginRequested(QString identifier, QString password, bool rememberMe);
    // Loading, then RegisterSuccess (still signed out) or Error with the failure's message.
    QCoro::Task<> registerRequested(QString email, QString password, std::optional<QString> firstName,
                                    std::optional<QString> lastName);
    // Loading, then always Unauthenticated.
    QCoro::Task<> logoutRequested();
    // No Loading: Authenticated with the backend's current user, or no change at all when that fails.
    QCoro::Task<> refreshRequested();

signals:
    void stateChanged(const kestrow::AuthState& state);

private:
    void emitState(AuthState next);
    QCoro::Task<> check(QCoro::Task<FoundSession> (AuthRepository::*lookup)());

    std::shared_ptr<AuthRepository> repository_;
    AuthState state_ = AuthState::initial();
    // The last state other than Loading was Unauthenticated.
    bool signedOut_ = false;
    bool closed_ = false;
};

} // namespace kestrow
