// Who is signed in, as far as the frame around the features shows them: the names the avatar and the
// drawer are made from, the address and whether it is confirmed. A value, copied freely.
#pragma once

#include <QString>
#include <optional>

namespace kestrow {

struct SessionUser {
    QString email;
    std::optional<QString> username;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    bool emailVerified = false;

    bool operator==(const SessionUser&) const = default;
};

} // namespace kestrow
