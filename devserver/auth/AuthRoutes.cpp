/*
 * Registers the handlers that sign users in and out, create accounts, renew tokens and handle
 * e-mailed codes. Input is checked first; then the handler locks the AuthStore, calls its *Locked
 * helpers, saves where persistent data changed, and replies. Login and social sign-in both end by
 * opening a session, whose tokens later go through the refresh and logout handlers. Registration
 * returns no tokens, so the client signs in separately. The store and the identity provider are
 * captured by reference and must outlive the handlers.
 */
#include "AuthRoutes.h"

#include "core/Crypto.h"

#include <algorithm>
#include <regex>

namespace devserver {

namespace {

const std::string kApi = "/api/v1";

bool looksLikeEmail(const std::string& email) {
    static const std::regex shape(R"([^@\s]+@[^@\s]+\.[^@\s]+)");
    return email.size() <= 254 && std::regex_match(email, shape);
}

// The ttl is in seconds and should be the store's own token lifetime, so that expiresIn agrees
// with the exp claim of the access token.
json tokensJson(const Tokens& tokens, int64_t ttl) {
    return {{"accessToken", tokens.accessToken},
            {"refreshToken", tokens.refreshToken},
            {"tokenType", "Bearer"},
            {"expiresIn", ttl}};
}

} // namespace

bool AuthRoutes::strongEnough(const std::string& password) {
    // The parameter is unsigned char because isalpha and isdigit are undefined for negative
    // values, which bytes above 127 can have as plain char. For example, "abcdefg1" is accepted,
    // while "abcdefgh" lacks a digit and "abc1" is too short.
    const bool letter =
        std::any_of(password.begin(), password.end(), [](unsigned char c) { return std::isalpha(c); });
    const bool digit =
        std::any_of(password.begin(), password.end(), [](unsigned char c) { return std::isdigit(c); });
    return password.size() >= 8 && letter && digit;
}

AuthRoutes::AuthRoutes(Router& router, AuthStore& store, IdentityProvider& identities) {
    router.signedRoute("POST", kApi + "/auth/login", [&store](Call& call) {
        const std::string identifier = call.text("identifier");
        const std::string password = call.text("password");
        std::lock_guard lock(store.mutex());
        // This comes before the password check, so during a lockout even the right password gets
        // 429. A refused attempt is not recorded as a failure, so retrying does not prolong the
        // lockout.
        if (store.throttledLocked(identifier)) {
            call.fail(429, "Too many sign-in attempts. Try again in a few minutes.");
            return;
        }
        Account* account = store.findByEmailLocked(identifier);
        // An unknown identifier, an account without a password and a wrong password share one
        // answer and count as failures alike. The fifth failure within the window makes the next
        // attempt end in the 429 above.
        if (!account || account->passwordHash.empty() || !verifyPassword(password, account->passwordHash)) {
            store.recordFailureLocked(identifier);
            call.fail(401, "Invalid email or password");
            return;
        }
        store.clearFailuresLocked(identifier);
        const Tokens tokens =
            store.openSessionLocked(account->id, call.request.get_header_value("User-Agent"));
        // Sessions are part of the saved data, so the save has to follow openSessionLocked;
        // otherwise a restart would forget the session and its tokens would stop working.
        store.saveLocked();
        json answer = tokensJson(tokens, store.tokenTtlSeconds());
        answer["user"] = AuthStore::userJson(*account);
        call.reply(answer);
    });

    router.signedRoute("POST", kApi + "/auth/register", [&store](Call& call) {
        const std::string email = call.text("email");
        const std::string password = call.text("password");
        if (!looksLikeEmail(email))
            throw BadRequest{"Enter a valid email address"};
        if (!strongEnough(password))
            throw BadRequest{"Password must be at least 8 characters and contain a letter and a digit"};
        std::lock_guard lock(store.mutex());
        // createLocked does not look for duplicates, so this check must come first and under the
        // same lock. It also refuses an address that someone already uses as a username.
        if (store.findByEmailLocked(email)) {
            call.fail(409, "An account with this email already exists");
            return;
        }
        store.createLocked(email, password, call.optionalText("firstName").value_or(""),
                           call.optionalText("lastName").value_or(""), false);
        store.sendCodeLocked(email, "verify");
        store.saveLocked();
        call.reply({{"message", "Account created. Check your email for the verification code."}}, 201);
    });

    router.signedRoute("POST", kApi + "/auth/logout", [&store](Call& call) {
        const std::string refreshToken = call.text("refreshToken");
        std::lock_guard lock(store.mutex());
        // A token that matches no session changes nothing and still gets the success answer, so
        // signing out can be repeated.
        store.revokeByRefreshLocked(refreshToken);
        store.saveLocked();
        call.reply({{"message", "Signed out"}});
    });

    router.signedRoute("POST", kApi + "/auth/refresh", [&store](Call& call) {
        const std::string refreshToken = call.text("refreshToken");
        std::lock_guard lock(store.mutex());
        const auto tokens = store.rotateLocked(refreshToken);
        // Saved before looking at the result, because a failed renewal may have revoked a session,
        // and that must survive a restart too.
        store.saveLocked();
        if (!tokens) {
            call.fail(401, "Invalid refresh token");
            return;
        }
        call.reply(tokensJson(*tokens, store.tokenTtlSeconds()));
    });

    router.signedRoute("POST", kApi + "/auth/forgot-password", [&store](Call& call) {
        const std::string email = call.text("email");
        std::lock_guard lock(store.mutex());
        // The same answer whether or not the address has an account, so nobody can probe for accounts.
        if (store.findByEmailLocked(email))
            store.sendCodeLocked(email, "reset");
        call.reply({{"message", "If an account exists for this email, a reset code has been sent."}});
    });

    router.signedRoute("POST", kApi + "/auth/verify-reset-code", [&store](Call& call) {
        const std::string email = call.text("email");
        const std::string code = call.text("code");
        std::lock_guard lock(store.mutex());
        // The code is not consumed here, so the client can check it on one screen and send the
        // same code to reset-password afterwards.
        if (!store.checkCodeLocked(email, "reset", code, false))
            throw BadRequest{"Invalid or expired code"};
        call.reply({{"message", "Code accepted"}});
    });

    router.signedRoute("POST", kApi + "/auth/reset-password", [&store](Call& call) {
        const std::string email = call.text("email");
        const std::string code = call.text("code");
        const std::string password = call.text("password");
        if (!strongEnough(password))
            throw BadRequest{"Password must be at least 8 characters and contain a letter and a digit"};
        std::lock_guard lock(store.mutex());
        Account* account = store.findByEmailLocked(email);
        // Here the code is consumed and cannot set a second password. The strength check ran
        // earlier, so a weak password does not use up the code.
        if (!account || !store.checkCodeLocked(email, "reset", code, true))
            throw BadRequest{"Invalid or expired code"};
        account->passwordHash = hashPassword(password);
        // The caller is not signed in here, so there is no session of its own to spare as
        // change-password does.
        store.revokeSessionsLocked(account->id, "");
        store.saveLocked();
        call.reply({{"message", "Password reset. Sign in with your new password."}});
    });

    router.authorisedRoute("POST", kApi + "/auth/set-password", [&store](Call& call) {
        const std::string password = call.text("password");
        if (!strongEnough(password))
            throw BadRequest{"Password must be at least 8 characters and contain a letter and a digit"};
        std::lock_guard lock(store.mutex());
        Account* account = store.findByIdLocked(call.userId);
        account->passwordHash = hashPassword(password);
        store.saveLocked();
        call.reply({{"message", "Password set"}});
    });

    router.signedRoute("POST", kApi + "/auth/verify-email", [&store](Call& call) {
        const std::string email = call.text("email");
        const std::string code = call.text("code");
        std::lock_guard lock(store.mutex());
        Account* account = store.findByEmailLocked(email);
        // The account is looked up first, so without one the code is left untouched. A successful
        // check consumes the code.
        if (!account || !store.checkCodeLocked(email, "verify", code, true))
            throw BadRequest{"Invalid or expired code"};
        account->emailVerified = true;
        store.saveLocked();
        call.reply({{"message", "Email verified"}});
    });

    // With an e-mail in the body, or without a body for the signed-in user.
    router.signedRoute("POST", kApi + "/auth/resend-verification", [&store](Call& call) {
        std::optional<std::string> email = call.optionalText("email");
        if (!email) {
            const std::string authorization = call.request.get_header_value("Authorization");
            // rfind with position 0 tests for a prefix. The seven characters of "Bearer " are then
            // cut off, so "Bearer abc" passes "abc" to identify.
            const auto identity = authorization.rfind("Bearer ", 0) == 0
                                      ? store.identify(authorization.substr(7))
                                      : std::nullopt;
            if (!identity) {
                call.fail(401, "Sign in or give an email address");
                return;
            }
            // identify and account lock the store's mutex themselves, and std::mutex is not
            // recursive. Both calls must therefore stay ahead of the lock below, or this handler
            // would deadlock.
            email = store.account(identity->userId)->email;
        }
        std::lock_guard lock(store.mutex());
        Account* account = store.findByEmailLocked(*email);
        // Unknown and already verified addresses send nothing but get the same reply.
        if (account && !account->emailVerified)
            store.sendCodeLocked(*email, "verify");
        call.reply({{"message", "If the address still needs verifying, a new code has been sent."}});
    });

    // Accounts are matched by address; one made here has no password until the user sets one.
    router.signedRoute("POST", kApi + "/auth/oauth/(google|apple)", [&store, &identities](Call& call) {
        // The provider name comes from the URL and must fit the token's issuer and audience. A
        // successful check spends the token's nonce, so the same token cannot sign in twice.
        const std::optional<std::string> email =
            identities.checkIdentityToken(call.text("idToken"), call.capture(1));
        if (!email) {
            call.fail(401, "The identity token was not accepted");
            return;
        }
        std::lock_guard lock(store.mutex());
        Account* account = store.findByEmailLocked(*email);
        if (!account) {
            account = &store.createLocked(*email, "", "", "", true);
            // createLocked hashes even an empty password, and that hash is not empty. Clearing it
            // is what marks the account as having no password, which login, account deletion and
            // requiresPasswordSetup all test for.
            account->passwordHash.clear();
        }
        const Tokens tokens =
            store.openSessionLocked(account->id, call.request.get_header_value("User-Agent"));
        store.saveLocked();
        json answer = tokensJson(tokens, store.tokenTtlSeconds());
        answer["user"] = AuthStore::userJson(*account);
        // This can also be true for an existing account, on every social sign-in until a password
        // is set.
        answer["requiresPasswordSetup"] = account->passwordHash.empty();
        call.reply(answer);
    });

    router.signedRoute("GET", kApi + "/auth/providers", [&identities](Call& call) {
        const IdentityProviderOptions& options = identities.options();
        // A provider counts as available once its client id is configured.
        call.reply({{"google", !options.googleClientId.empty()},
                    {"apple", !options.appleClientId.empty()},
                    {"googleServerClientId", options.googleClientId}});
    });

    router.adminRoute("GET", "/admin/outbox", [&store](Call& call) {
        const std::string email = call.request.get_param_value("email");
        if (email.empty())
            throw BadRequest{"give ?email=ADDRESS"};
        std::lock_guard lock(store.mutex());
        call.reply(store.outboxLocked(email));
    });
}

} // namespace devserver
