// The sign-in endpoints: login, registration, logout, token renewal, codes for verification and reset,
// social sign-in and the provider list, plus the admin view of the mail outbox.
#pragma once

#include "AuthStore.h"
#include "IdentityProvider.h"
#include "core/Router.h"

namespace devserver {

class AuthRoutes {
public:
    // Social sign-in trusts the identity tokens of the stand-in provider.
    AuthRoutes(Router& router, AuthStore& store, IdentityProvider& identities);

    // Accepts what the client's password rules accept: eight characters with a letter and a digit.
    static bool strongEnough(const std::string& password);
};

} // namespace devserver
