// The form checks every account screen shares, so that sign-in, registration and the password screens
// accept and refuse the same texts.
#pragma once

#include <QString>

namespace kestrow {

class Validators {
public:
    // At least 8 characters with a lower-case letter, an upper-case letter and a digit.
    static bool isStrongPassword(const QString& text);
    // Deliberately loose: the trimmed text holds an "@". The backend decides what is deliverable.
    static bool isEmail(const QString& text);
};

} // namespace kestrow
