/*
 * Builds the states that carry a user or a message and compares states by content. Notices and
 * error texts share one field, so the kind tells them apart.
 */
#include "AuthState.h"

namespace kestrow {

AuthState AuthState::authenticated(User user, QString notice) {
    AuthState state(Kind::Authenticated);
    state.user_ = std::move(user);
    state.message_ = std::move(notice);
    return state;
}

AuthState AuthState::unauthenticated(QString notice) {
    AuthState state(Kind::Unauthenticated);
    state.message_ = std::move(notice);
    return state;
}

AuthState AuthState::error(QString message) {
    AuthState state(Kind::Error);
    state.message_ = std::move(message);
    return state;
}

bool AuthState::operator==(const AuthState& other) const {
    // Users compare without their names, so a changed first name alone leaves states equal.
    return kind_ == other.kind_ && user_ == other.user_ && message_ == other.message_;
}

} // namespace kestrow
