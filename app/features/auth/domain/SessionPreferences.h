// The preference keys of the sign-in session. They live in the ordinary preference store, beside the
// keychain entries of SecureStorage, and clearing the keychain leaves them as they are.
#pragma once

#include <QString>

namespace kestrow {

struct SessionPreferences {
    // Boolean, true when absent: whether the session survives a restart of the application.
    static inline const QString kRememberMe = QStringLiteral("remember_me");
    // Text, absent by default: the e-mail address the sign-in form offers.
    static inline const QString kLastEmail = QStringLiteral("last_email");
};

} // namespace kestrow
