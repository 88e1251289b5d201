// A User read from the backend's user objects (the sign-in answers and /users/me).
#pragma once

#include "features/auth/api/User.h"

#include <nlohmann/json.hpp>

namespace kestrow {

class UserModel : public User {
public:
    explicit UserModel(User user)
        : User(std::move(user)) {}

    // "id", "email" and "createdAt" (an ISO-8601 date-time) are required text; "username", "firstName",
    // "lastName", "role" and "status" are text or null, "emailVerified" a Boolean or null, with the user's
    // defaults for null. A member of the wrong type, a missing one or an unreadable time throws
    // JsonDecodeError. Other members are ignored.
    static UserModel fromJson(const nlohmann::ordered_json& object);
};

} // namespace kestrow
