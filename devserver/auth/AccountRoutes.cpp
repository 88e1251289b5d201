/*
 * Registers the HTTP handlers through which a signed-in user reads and changes their own account
 * and login sessions. The handlers keep no state of their own: they take their input from the
 * call, lock the shared AuthStore, work directly on its records and reply. Those that change
 * something call saveLocked before the success reply. The user and session ids come from the Call,
 * not from the request body. The store is captured by reference, so it must outlive the registered
 * handlers.
 */
#include "AccountRoutes.h"

#include "AuthRoutes.h"
#include "core/Clock.h"
#include "core/Crypto.h"

namespace devserver {

namespace {

const std::string kApi = "/api/v1";

json sessionJson(const Session& session, const std::string& current) {
    return {{"id", session.id},
            {"userAgent", session.userAgent},
            {"createdAt", session.createdAt},
            {"isCurrent", session.id == current}};
}

} // namespace

AccountRoutes::AccountRoutes(Router& router, AuthStore& store) {
    router.authorisedRoute("GET", kApi + "/users/me", [&store](Call& call) {
        std::lock_guard lock(store.mutex());
        call.reply(AuthStore::userJson(*store.findByIdLocked(call.userId)));
    });

    router.authorisedRoute("PATCH", kApi + "/users/me", [&store](Call& call) {
        const auto firstName = call.optionalText("firstName");
        const auto lastName = call.optionalText("lastName");
        const auto username = call.optionalText("username");
        // The check runs before the lock and before any field is written, so one long value
        // rejects the whole update. It uses the byte size of the string: 100 passes, 101 does not.
        for (const auto* value : {&firstName, &lastName, &username}) {
            if (*value && (*value)->size() > 100)
                throw BadRequest{"Names are limited to 100 characters"};
        }
        std::lock_guard lock(store.mutex());
        // findByEmailLocked compares with addresses as well as usernames and ignores case, so a
        // name equal to another user's address is refused too. A match on the caller's own account
        // is fine, which lets users change just the case of their name. An empty username skips
        // the check because it clears the field.
        if (username && !username->empty()) {
            const Account* holder = store.findByEmailLocked(*username);
            if (holder && holder->id != call.userId) {
                call.fail(409, "This username is taken");
                return;
            }
        }
        Account& account = *store.findByIdLocked(call.userId);
        // A field without a value keeps what is stored, while an empty string clears it; userJson
        // then reports it as null.
        if (firstName)
            account.firstName = *firstName;
        if (lastName)
            account.lastName = *lastName;
        if (username)
            account.username = *username;
        store.saveLocked();
        call.reply(AuthStore::userJson(account));
    });

    router.authorisedRoute("DELETE", kApi + "/users/me", [&store](Call& call) {
        const std::string password = call.text("password");
        std::lock_guard lock(store.mutex());
        const Account& account = *store.findByIdLocked(call.userId);
        // An account made by social sign-in has an empty hash and is refused here until a password
        // has been set.
        if (account.passwordHash.empty() || !verifyPassword(password, account.passwordHash))
            throw BadRequest{"Password is incorrect"};
        // This also erases the user's sessions and leaves the account reference above dangling, so
        // nothing after this line may use it.
        store.removeAccountLocked(call.userId);
        store.saveLocked();
        call.reply({{"message", "Account deleted"}});
    });

    router.authorisedRoute("POST", kApi + "/users/me/change-password", [&store](Call& call) {
        const std::string current = call.text("currentPassword");
        const std::string next = call.text("newPassword");
        if (!AuthRoutes::strongEnough(next))
            throw BadRequest{"Password must be at least 8 characters and contain a letter and a digit"};
        std::lock_guard lock(store.mutex());
        Account& account = *store.findByIdLocked(call.userId);
        // 400, not 401: a 401 would make the client renew its token and try again.
        if (account.passwordHash.empty() || !verifyPassword(current, account.passwordHash))
            throw BadRequest{"Current password is incorrect"};
        account.passwordHash = hashPassword(next);
        // The session making this call stays signed in. The others lose their refresh tokens and
        // also their unexpired access tokens, because identify checks the revoked flag.
        store.revokeSessionsLocked(call.userId, call.sessionId);
        store.saveLocked();
        call.reply({{"message", "Password changed"}});
    });

    router.authorisedRoute("POST", kApi + "/users/me/consents", [&store](Call& call) {
        const std::string type = call.text("consentType");
        const bool granted = call.flag("granted");
        const std::string version = call.text("version");
        if (type != "terms_of_service" && type != "privacy_policy" && type != "analytics")
            throw BadRequest{"\"consentType\" must be terms_of_service, privacy_policy or analytics"};
        std::lock_guard lock(store.mutex());
        Account& account = *store.findByIdLocked(call.userId);
        json record = {
            {"consentType", type}, {"granted", granted}, {"version", version}, {"recordedAt", isoNow()}};
        // Records are only appended. Withdrawing a consent adds a new entry with granted set to
        // false, and the earlier ones stay as history.
        account.consents.push_back(record);
        store.saveLocked();
        call.reply(record, 201);
    });

    router.authorisedRoute("POST", kApi + "/users/me/export-data", [&store](Call& call) {
        std::lock_guard lock(store.mutex());
        const Account& account = *store.findByIdLocked(call.userId);
        json sessions = json::array();
        // sessionsLocked leaves out revoked sessions, and sessionJson leaves out the refresh token
        // hashes, so neither appears in the export.
        for (const Session* session : store.sessionsLocked(call.userId))
            sessions.push_back(sessionJson(*session, call.sessionId));
        call.reply({{"exportedAt", isoNow()},
                    {"user", AuthStore::userJson(account)},
                    {"consents", account.consents},
                    {"sessions", sessions}});
    });

    router.authorisedRoute("GET", kApi + "/sessions", [&store](Call& call) {
        std::lock_guard lock(store.mutex());
        json sessions = json::array();
        for (const Session* session : store.sessionsLocked(call.userId))
            sessions.push_back(sessionJson(*session, call.sessionId));
        call.reply({{"data", sessions}});
    });

    // This path also fits the pattern of the route below, which would look for a session with the
    // id "all-except-current" and answer 404. Keep this one registered first.
    router.authorisedRoute("DELETE", kApi + "/sessions/all-except-current", [&store](Call& call) {
        std::lock_guard lock(store.mutex());
        store.revokeSessionsLocked(call.userId, call.sessionId);
        store.saveLocked();
        call.reply({{"message", "Other sessions signed out"}});
    });

    router.authorisedRoute("DELETE", kApi + "/sessions/([^/]+)", [&store](Call& call) {
        const std::string id = call.capture(1);
        std::lock_guard lock(store.mutex());
        // The search covers just the caller's live sessions, so another user's session id and an
        // already revoked one both end in the 404. The pointers lead into the store, so setting
        // the flag changes the stored session. The current session may be ended this way too.
        for (Session* session : store.sessionsLocked(call.userId)) {
            if (session->id == id) {
                session->revoked = true;
                store.saveLocked();
                call.reply({{"message", "Session signed out"}});
                return;
            }
        }
        call.fail(404, "Session not found");
    });
}

} // namespace devserver
