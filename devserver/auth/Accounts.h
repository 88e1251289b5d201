// The accounts of the devserver, as other parts of it may read them.
#pragma once

#include "core/Json.h"

#include <optional>
#include <string>

namespace devserver {

struct AccountView {
    std::string id;
    std::string email;
    std::string firstName;
    std::string lastName;
    bool emailVerified = false;
};

class AccountDirectory {
public:
    virtual ~AccountDirectory() = default;
    virtual std::optional<AccountView> account(const std::string& userId) const = 0;
};

} // namespace devserver
