// What screens render of the session: one immutable value that AuthBloc replaces whole.
#pragma once

#include "features/auth/api/User.h"

#include <QString>
#include <optional>

namespace kestrow {

class AuthState {
public:
    enum class Kind {
        // Nothing asked yet; where every controller starts.
        Initial,
        // A request is running.
        Loading,
        // A session exists and its user is known; the only kind with a user.
        Authenticated,
        // No usable session.
        Unauthenticated,
        // The last request failed; the only kind with a message.
        Error,
        // The account was created and waits for its e-mail address to be verified; still signed out.
        RegisterSuccess,
    };

    static AuthState initial() { return AuthState(Kind::Initial); }
    static AuthState loading() { return AuthState(Kind::Loading); }
    static AuthState authenticated(User user, QString notice = {});
    static AuthState unauthenticated(QString notice = {});
    static AuthState error(QString message);
    static AuthState registerSuccess() { return AuthState(Kind::RegisterSuccess); }

    Kind kind() const { return kind_; }
    bool is(Kind kind) const { return kind_ == kind; }
    // Set exactly when the kind is Authenticated.
    const std::optional<User>& user() const { return user_; }
    // Shown as it is. Error: the Failure's message. Authenticated and Unauthenticated: what the user is
    // told about how the session is kept (for this run only, or unread from a keychain that cannot be
    // used); empty when there is nothing to tell, and always empty for the other kinds.
    const QString& message() const { return message_; }

    // Authenticated compares its user (by the user's own equality) and its message, Error and
    // Unauthenticated their message, the others only their kind.
    bool operator==(const AuthState& other) const;

private:
    explicit AuthState(Kind kind)
        : kind_(kind) {}

    Kind kind_;
    std::optional<User> user_;
    QString message_;
};

} // namespace kestrow
