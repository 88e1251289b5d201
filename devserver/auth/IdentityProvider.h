// A stand-in for Google's and Apple's sign-in services, so the whole social sign-in runs offline.
//
//   GET  /oauth/<provider>/authorize  — the authorisation page of an OpenID code flow with PKCE (S256): it
//                                       approves the configured account at once, or asks for an address;
//   POST /oauth/<provider>/authorize  — the answer of that page;
//   POST /oauth/<provider>/token      — trades a code and its verifier for a signed identity token;
//   GET|POST /oauth/apple/return      — the service's website page Apple redirects to, which hands the
//                                       code on to the desktop client's loopback listener.
//
// Google returns to a loopback address directly; Apple accepts only https pages and posts its answer as
// a form. Codes live for a minute and are good once. Identity tokens are HS256 with a key of this
// process, and checkIdentityToken accepts each one once, for the client id of its provider.
#pragma once

#include "core/Json.h"
#include "core/Router.h"

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace devserver {

struct IdentityProviderOptions {
    // Approves at once as this address; without it the authorisation page asks.
    std::optional<std::string> account;
    std::string googleClientId;
    std::string appleClientId;
};

class IdentityProvider {
public:
    IdentityProvider(Router& router, IdentityProviderOptions options);

    // The claims of an identity token this stand-in issued for the provider ("google" or "apple"): signed
    // with its key, for the provider's client id, unexpired, carrying a nonce and not presented before.
    // Answers the token's e-mail address.
    std::optional<std::string> checkIdentityToken(const std::string& token, const std::string& provider);

    const IdentityProviderOptions& options() const { return options_; }

private:
    struct Grant {
        std::string provider;
        std::string clientId;
        std::string redirectUri;
        std::string challenge;
        std::string nonce;
        std::string email;
        int64_t expiresMs = 0;
    };

    const std::string& clientId(const std::string& provider) const;
    std::string issuer(const std::string& provider) const;

    IdentityProviderOptions options_;
    std::string key_;
    std::mutex mutex_;
    std::map<std::string, Grant> grants_;
    std::set<std::string> usedNonces_;
};

} // namespace devserver
