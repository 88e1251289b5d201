/*
 * Holds the accounts, sessions, codes, outbox and failed sign-ins in maps behind one mutex, and
 * loads and saves the first two together with the token key. Methods ending in Locked expect the
 * caller to hold the mutex, so that a handler can combine several steps into one; account and
 * identify take it themselves and must not be called while it is held. A session links the two
 * kinds of token: the access token names its id, and the refresh token is found by its hash.
 * Changes reach storage only when the caller runs saveLocked.
 */
#include "AuthStore.h"

#include "core/Clock.h"
#include "core/Crypto.h"

#include <algorithm>
#include <iostream>

namespace devserver {

namespace {

// 15 * 60 * 1000 is 900,000 ms. The mail text in sendCodeLocked states the 15 minutes in words, so
// change both together.
constexpr int64_t kCodeLifetimeMs = 15 * 60 * 1000;
constexpr int64_t kThrottleWindowMs = 10 * 60 * 1000;
constexpr std::size_t kMaxFailures = 5;

// Folds case for addresses, usernames and map keys. The cast to unsigned char matters because
// tolower is undefined for negative values.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

} // namespace

AuthStore::AuthStore(Persistence& persistence, int64_t tokenTtlSeconds)
    : persistence_(persistence)
    , tokenTtl_(tokenTtlSeconds) {
    const json stored = persistence_.load("auth");
    // A stored key is reused so that access tokens issued before a restart still verify. A newly
    // made key is not written until the first saveLocked.
    tokenKey_ = stored.is_object() && stored.contains("tokenKey") ? stored["tokenKey"].get<std::string>()
                                                                  : randomHex(32);
    if (stored.is_object()) {
        // Fields missing from a saved record get the default given here, so data saved without
        // them still loads. A field added to Account or Session must be added both here and in
        // saveLocked, or it is lost on restart.
        for (const json& a : stored.value("accounts", json::array())) {
            Account account;
            account.id = a.value("id", "");
            account.email = a.value("email", "");
            account.username = a.value("username", "");
            account.firstName = a.value("firstName", "");
            account.lastName = a.value("lastName", "");
            account.passwordHash = a.value("passwordHash", "");
            account.role = a.value("role", "user");
            account.status = a.value("status", "active");
            account.emailVerified = a.value("emailVerified", false);
            account.createdAt = a.value("createdAt", isoNow());
            account.consents = a.value("consents", json::array());
            accounts_[account.id] = account;
        }
        for (const json& s : stored.value("sessions", json::array())) {
            Session session;
            session.id = s.value("id", "");
            session.userId = s.value("userId", "");
            session.refreshHash = s.value("refreshHash", "");
            session.usedRefreshHashes = s.value("usedRefreshHashes", std::vector<std::string>());
            session.userAgent = s.value("userAgent", "");
            session.createdAt = s.value("createdAt", isoNow());
            session.revoked = s.value("revoked", false);
            sessions_[session.id] = session;
        }
    }
}

// Writes the whole state each time, not just the changes. Codes, outbox and failure times are not
// included, so a restart drops pending codes and lifts lockouts.
void AuthStore::saveLocked() const {
    json accounts = json::array();
    for (const auto& [id, a] : accounts_) {
        accounts.push_back({{"id", a.id},
                            {"email", a.email},
                            {"username", a.username},
                            {"firstName", a.firstName},
                            {"lastName", a.lastName},
                            {"passwordHash", a.passwordHash},
                            {"role", a.role},
                            {"status", a.status},
                            {"emailVerified", a.emailVerified},
                            {"createdAt", a.createdAt},
                            {"consents", a.consents}});
    }
    json sessions = json::array();
    for (const auto& [id, s] : sessions_) {
        sessions.push_back({{"id", s.id},
                            {"userId", s.userId},
                            {"refreshHash", s.refreshHash},
                            {"usedRefreshHashes", s.usedRefreshHashes},
                            {"userAgent", s.userAgent},
                            {"createdAt", s.createdAt},
                            {"revoked", s.revoked}});
    }
    persistence_.save("auth", {{"tokenKey", tokenKey_}, {"accounts", accounts}, {"sessions", sessions}});
}

// The form of an account that clients see. Empty optional texts become null, and the password hash
// and consents are left out on purpose of this format, so add new fields with care.
json AuthStore::userJson(const Account& a) {
    return {{"id", a.id},
            {"email", a.email},
            {"username", a.username.empty() ? json(nullptr) : json(a.username)},
            {"firstName", a.firstName.empty() ? json(nullptr) : json(a.firstName)},
            {"lastName", a.lastName.empty() ? json(nullptr) : json(a.lastName)},
            {"role", a.role},
            {"emailVerified", a.emailVerified},
            {"status", a.status},
            {"createdAt", a.createdAt}};
}

std::optional<AccountView> AuthStore::account(const std::string& userId) const {
    std::lock_guard lock(mutex_);
    const auto it = accounts_.find(userId);
    if (it == accounts_.end())
        return std::nullopt;
    // Returns a copy, which stays valid after the lock is released.
    return AccountView{it->second.id, it->second.email, it->second.firstName, it->second.lastName,
                       it->second.emailVerified};
}

std::optional<Identity> AuthStore::identify(const std::string& token) const {
    // Token times are in seconds, hence the division.
    const auto claims = verifyJwt(token, tokenKey_, nowMs() / 1000);
    if (!claims || !(*claims)["sub"].is_string() || !(*claims)["sid"].is_string())
        return std::nullopt;
    std::lock_guard lock(mutex_);
    const auto session = sessions_.find((*claims)["sid"].get<std::string>());
    // Looking up the session on each call is what makes revocation and account deletion work at
    // once, even though the token itself has not expired. The user in the token must also be the
    // owner of the session.
    if (session == sessions_.end() || session->second.revoked ||
        session->second.userId != (*claims)["sub"].get<std::string>() ||
        !accounts_.contains(session->second.userId))
        return std::nullopt;
    return Identity{session->second.userId, session->second.id};
}

Account* AuthStore::findByEmailLocked(const std::string& email) {
    const std::string wanted = lower(email);
    for (auto& [id, account] : accounts_) {
        // Stored addresses are already lower case from createLocked, so only the username needs
        // folding. This makes "Ann" and "ann" the same name. The empty test keeps accounts without
        // a username from matching.
        if (account.email == wanted || (!account.username.empty() && lower(account.username) == wanted))
            return &account;
    }
    return nullptr;
}

Account* AuthStore::findByIdLocked(const std::string& id) {
    const auto it = accounts_.find(id);
    // The pointer leads into the map and stays valid while other accounts come and go, until this
    // account is erased. Use it only under the lock.
    return it == accounts_.end() ? nullptr : &it->second;
}

// Does not check whether the address is taken; callers look it up first under the same lock. The
// returned reference is the stored record, so later edits to it take effect.
Account& AuthStore::createLocked(const std::string& email, const std::string& password,
                                 const std::string& firstName, const std::string& lastName, bool verified) {
    Account account;
    account.id = randomUuid();
    account.email = lower(email);
    account.passwordHash = hashPassword(password);
    account.firstName = firstName;
    account.lastName = lastName;
    account.emailVerified = verified;
    account.createdAt = isoNow();
    return accounts_[account.id] = account;
}

void AuthStore::removeAccountLocked(const std::string& id) {
    accounts_.erase(id);
    // Sessions go with their owner, so the user's tokens no longer match anything.
    std::erase_if(sessions_, [&](const auto& entry) { return entry.second.userId == id; });
}

std::string AuthStore::accessToken(const std::string& userId, const std::string& sessionId) const {
    const int64_t now = nowMs() / 1000;
    // With a lifetime of 3600, a token made at second 1000 expires at 4600. The random jti makes
    // two tokens issued to one session within the same second differ.
    return signJwt(
        {{"sub", userId}, {"sid", sessionId}, {"iat", now}, {"exp", now + tokenTtl_}, {"jti", randomHex(8)}},
        tokenKey_);
}

Tokens AuthStore::openSessionLocked(const std::string& userId, const std::string& userAgent) {
    Session session;
    session.id = randomUuid();
    session.userId = userId;
    session.userAgent = userAgent;
    session.createdAt = isoNow();
    const std::string refresh = "rt_" + randomHex(32);
    // Only the hash is kept, so the plain refresh token exists just in the returned value and
    // cannot be read back later.
    session.refreshHash = sha256Hex(refresh);
    sessions_[session.id] = session;
    return {accessToken(userId, session.id), refresh};
}

// Swaps a refresh token for a new pair. If R1 is renewed, its hash moves to the used list and R2
// becomes current; if R1 is then presented again, the session is revoked and R2 stops working as
// well. The caller must save after a failure too, since it may have revoked a session.
std::optional<Tokens> AuthStore::rotateLocked(const std::string& refreshToken) {
    const std::string hash = sha256Hex(refreshToken);
    for (auto& [id, session] : sessions_) {
        if (session.revoked)
            continue;
        if (session.refreshHash == hash) {
            session.usedRefreshHashes.push_back(hash);
            const std::string next = "rt_" + randomHex(32);
            session.refreshHash = sha256Hex(next);
            return Tokens{accessToken(session.userId, session.id), next};
        }
        if (std::find(session.usedRefreshHashes.begin(), session.usedRefreshHashes.end(), hash) !=
            session.usedRefreshHashes.end()) {
            // A renewal token used twice has leaked: end the whole session.
            session.revoked = true;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

void AuthStore::revokeByRefreshLocked(const std::string& refreshToken) {
    const std::string hash = sha256Hex(refreshToken);
    for (auto& [id, session] : sessions_) {
        if (session.refreshHash == hash)
            session.revoked = true;
    }
}

// Returns pointers to the stored sessions, so callers can change them while they hold the lock.
std::vector<Session*> AuthStore::sessionsLocked(const std::string& userId) {
    std::vector<Session*> live;
    for (auto& [id, session] : sessions_) {
        if (session.userId == userId && !session.revoked)
            live.push_back(&session);
    }
    // Compares the timestamps as text in descending order, which relies on isoNow writing them in
    // a form that sorts by time.
    std::sort(live.begin(), live.end(),
              [](const Session* a, const Session* b) { return a->createdAt > b->createdAt; });
    return live;
}

void AuthStore::revokeSessionsLocked(const std::string& userId, const std::string& except) {
    // Sessions are flagged rather than erased, and identify, rotateLocked and sessionsLocked all
    // skip flagged ones.
    for (auto& [id, session] : sessions_) {
        if (session.userId == userId && id != except)
            session.revoked = true;
    }
}

void AuthStore::sendCodeLocked(const std::string& email, const std::string& kind) {
    const std::string code = randomCode();
    codes_[kind + "|" + lower(email)] = Code{code, nowMs() + kCodeLifetimeMs};
    const std::string subject =
        kind == "reset" ? "Reset your Kestrow VPN password" : "Verify your Kestrow VPN email";
    // Inserted at the front, so the newest mail comes first in outboxLocked.
    outbox_[lower(email)].insert(outbox_[lower(email)].begin(),
                                 json{{"to", lower(email)},
                                      {"kind", kind},
                                      {"subject", subject},
                                      {"code", code},
                                      {"text", "Your code is " + code + ". It expires in 15 minutes."},
                                      {"sentAt", isoNow()}});
    // The development mail outbox: nothing is really mailed.
    std::cout << "[outbox] to " << lower(email) << ": " << subject << " — code " << code << std::endl;
}

bool AuthStore::checkCodeLocked(const std::string& email, const std::string& kind, const std::string& code,
                                bool consume) {
    const auto it = codes_.find(kind + "|" + lower(email));
    // constantTimeEquals keeps the duration of the comparison from showing how much of the code
    // was right. A missing, expired or wrong code gives the same false.
    if (it == codes_.end() || it->second.expiresMs < nowMs() || !constantTimeEquals(it->second.code, code))
        return false;
    if (consume)
        codes_.erase(it);
    return true;
}

json AuthStore::outboxLocked(const std::string& email) const {
    const auto it = outbox_.find(lower(email));
    return it == outbox_.end() ? json::array() : json(it->second);
}

bool AuthStore::throttledLocked(const std::string& identifier) {
    // Old entries are removed on each query, which is why this is not const. After five failures
    // the identifier is locked until enough of them are more than ten minutes old to leave fewer
    // than five.
    auto& times = failures_[lower(identifier)];
    const int64_t since = nowMs() - kThrottleWindowMs;
    std::erase_if(times, [&](int64_t at) { return at < since; });
    return times.size() >= kMaxFailures;
}

void AuthStore::recordFailureLocked(const std::string& identifier) {
    failures_[lower(identifier)].push_back(nowMs());
}

void AuthStore::clearFailuresLocked(const std::string& identifier) {
    // Called after a successful login, so earlier typing mistakes do not count towards a later
    // lockout.
    failures_.erase(lower(identifier));
}

} // namespace devserver
