// The signed-in user's own account: profile, password, consents, data export, deletion and the list of
// login sessions.
#pragma once

#include "AuthStore.h"
#include "core/Router.h"

namespace devserver {

class AccountRoutes {
public:
    AccountRoutes(Router& router, AuthStore& store);
};

} // namespace devserver
