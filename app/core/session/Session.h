// The sign-in session as the shell and the features see it, without knowing how accounts work: who is
// signed in, a way to ask again and to sign out, and word when the session ends. The accounts feature
// implements it; the registry hands out a new one on every request, so a screen's session follows only
// what that screen asked.
#pragma once

#include "core/session/SessionUser.h"

#include <QObject>
#include <optional>
#include <qcorotask.h>

namespace kestrow {

class Session : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Known only once a check or a sign-in has answered with a user.
    virtual std::optional<SessionUser> user() const = 0;

    // The returned tasks start at once and never throw; a caller may leave them to run.
    // Asks the backend who is signed in; user() and the signals follow the answer.
    virtual QCoro::Task<> checkAgain() = 0;
    // Ends the session here and at the backend; afterwards nobody is signed in, whatever the backend says.
    virtual QCoro::Task<> signOut() = 0;

    // Later changes are dropped; a request in flight runs to its end unseen.
    virtual void close() = 0;

signals:
    void userChanged();
    // Nobody is signed in any more (or, after a check, was not).
    void signedOut();
};

} // namespace kestrow
