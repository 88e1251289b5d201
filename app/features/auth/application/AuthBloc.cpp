/*
 * Runs each session request as a coroutine: announce Loading (a refresh does not), await one
 * repository call through answerOr, then hand the resulting state to emitState. That method alone
 * replaces state_, and it derives userChanged and signedOut from the change. Handlers share state_
 * without queueing, so the one that resumes last sets what observers see.
 */
#include "AuthBloc.h"

#include "features/auth/api/AuthRepository.h"

#include <QDebug>
#include <QPointer>

namespace kestrow {

namespace {

// The repository's answer, or fallback should it break its promise never to throw: a handler nobody awaits
// must not lose the error, nor leave its Loading state standing.
template <typename T>
QCoro::Task<T> answerOr(QCoro::Task<T> call, T fallback) {
    // Both arguments are held by value in the coroutine frame, so they outlive the caller's
    // expression while the call is suspended.
    try {
        co_return co_await call;
    } catch (const std::exception& error) {
        qWarning().noquote() << "[AuthBloc] repository call threw:" << error.what();
    } catch (...) {
        qWarning() << "[AuthBloc] repository call threw";
    }
    co_return fallback;
}

template <typename T>
Either<Failure, T> unknownFailure() {
    return left(Failure(UnknownFailure()));
}

// Identifier, role and status are left out, so a change of role alone raises stateChanged but not
// userChanged.
SessionUser sessionUserOf(const User& user) {
    return {.email = user.email(),
            .username = user.username(),
            .firstName = user.firstName(),
            .lastName = user.lastName(),
            .emailVerified = user.emailVerified()};
}

} // namespace

AuthBloc::AuthBloc(std::shared_ptr<AuthRepository> repository, QObject* parent)
    : Session(parent)
    , repository_(std::move(repository)) {}

std::optional<SessionUser> AuthBloc::user() const {
    return state_.user() ? std::optional(sessionUserOf(*state_.user())) : std::nullopt;
}

void AuthBloc::emitState(AuthState next) {
    if (closed_ || next == state_)
        return;
    // Must be read before state_ is replaced, because user() is computed from it.
    const std::optional<SessionUser> before = user();
    state_ = std::move(next);
    emit stateChanged(state_);
    if (user() != before)
        emit userChanged();
    // Loading in between is no news: signing out twice ends one session.
    if (state_.is(AuthState::Kind::Loading))
        return;
    // Authenticated, Loading, Unauthenticated raises signedOut once; a further Loading,
    // Unauthenticated finds the flag still set and raises nothing. The flag starts false, so a
    // first check that finds no session raises it too.
    const bool wasSignedOut = signedOut_;
    signedOut_ = state_.is(AuthState::Kind::Unauthenticated);
    if (signedOut_ && !wasSignedOut)
        emit signedOut();
}

QCoro::Task<> AuthBloc::checkRequested() {
    return check(&AuthRepository::restoreSession);
}

QCoro::Task<> AuthBloc::sessionCheckRequested() {
    return check(&AuthRepository::storedSession);
}

QCoro::Task<> AuthBloc::check(QCoro::Task<FoundSession> (AuthRepository::*lookup)()) {
    // The object may be destroyed during the wait. The guarded pointer reveals that afterwards,
    // and the local shared pointer keeps the repository alive until its call ends.
    QPointer<AuthBloc> self(this);
    const std::shared_ptr<AuthRepository> repository = repository_;
    emitState(AuthState::loading());
    // The fallback holds no user, so a lookup that throws ends in Unauthenticated without a
    // notice.
    const FoundSession found = co_await answerOr((*repository.*lookup)(), FoundSession());
    if (!self)
        co_return;
    emitState(found.user ? AuthState::authenticated(*found.user, found.notice)
                         : AuthState::unauthenticated(found.notice));
}

// The texts are taken by value because the handler can still be running after the caller's own
// strings are gone.
QCoro::Task<> AuthBloc::loginRequested(QString identifier, QString password, bool rememberMe) {
    QPointer<AuthBloc> self(this);
    const std::shared_ptr<AuthRepository> repository = repository_;
    emitState(AuthState::loading());
    const Either<Failure, SignIn> result =
        co_await answerOr(repository->login(identifier, password, rememberMe), unknownFailure<SignIn>());
    // This test has to come before emitState, which reads and writes members.
    if (!self)
        co_return;
    // The return type of fold is deduced from both branches, so both lambdas must return the same
    // type, here AuthState.
    emitState(result.fold(
        [](const Failure& failure) { return AuthState::error(failure.message()); },
        [](const SignIn& signIn) { return AuthState::authenticated(signIn.user, signIn.notice); }));
}

QCoro::Task<> AuthBloc::registerRequested(QString email, QString password, std::optional<QString> firstName,
                                          std::optional<QString> lastName) {
    QPointer<AuthBloc> self(this);
    const std::shared_ptr<AuthRepository> repository = repository_;
    emitState(AuthState::loading());
    const Either<Failure, std::monostate> result = co_await answerOr(
        repository->registerAccount(email, firstName, lastName, password), unknownFailure<std::monostate>());
    if (!self)
        co_return;
    emitState(result.fold([](const Failure& failure) { return AuthState::error(failure.message()); },
                          [](std::monostate) { return AuthState::registerSuccess(); }));
}

QCoro::Task<> AuthBloc::logoutRequested() {
    QPointer<AuthBloc> self(this);
    const std::shared_ptr<AuthRepository> repository = repository_;
    emitState(AuthState::loading());
    // Signing out ends in Unauthenticated whatever the answer.
    co_await answerOr(repository->logout(), Either<Failure, std::monostate>(right(std::monostate())));
    if (!self)
        co_return;
    emitState(AuthState::unauthenticated());
}

QCoro::Task<> AuthBloc::refreshRequested() {
    QPointer<AuthBloc> self(this);
    const std::shared_ptr<AuthRepository> repository = repository_;
    const Either<Failure, User> result =
        co_await answerOr(repository->getCurrentUser(), unknownFailure<User>());
    if (!self)
        co_return;
    // Capturing by reference is sound because fold runs the chosen lambda before it returns.
    result.fold(
        [](const Failure& failure) {
            qDebug().noquote() << "[AuthBloc] user not refreshed:" << failure.message();
        },
        [&](const User& user) { emitState(AuthState::authenticated(user)); });
}

} // namespace kestrow
