// Accounts, login sessions, e-mailed codes and the development mail outbox — everything behind sign-in.
//
// Passwords are kept only as salted PBKDF2 hashes and refresh tokens only as SHA-256 hashes. Access
// tokens are HS256 JWTs with a key of the server's own; a refresh token is good for exactly one renewal,
// and presenting a used one ends its session.
#pragma once

#include "Accounts.h"
#include "core/Persistence.h"
#include "core/Server.h"

#include <map>
#include <mutex>
#include <vector>

namespace devserver {

struct Account {
    std::string id;
    std::string email;
    std::string username;
    std::string firstName;
    std::string lastName;
    std::string passwordHash;
    std::string role = "user";
    std::string status = "active";
    bool emailVerified = false;
    std::string createdAt;
    json consents = json::array();
};

struct Session {
    std::string id;
    std::string userId;
    std::string refreshHash;
    std::vector<std::string> usedRefreshHashes;
    std::string userAgent;
    std::string createdAt;
    bool revoked = false;
};

struct Tokens {
    std::string accessToken;
    std::string refreshToken;
};

class AuthStore : public AccountDirectory {
public:
    AuthStore(Persistence& persistence, int64_t tokenTtlSeconds);

    std::optional<AccountView> account(const std::string& userId) const override;
    std::optional<Identity> identify(const std::string& accessToken) const;

    // All of these lock; the *Locked helpers below expect the lock held.
    std::mutex& mutex() { return mutex_; }
    Account* findByEmailLocked(const std::string& email);
    Account* findByIdLocked(const std::string& id);
    Account& createLocked(const std::string& email, const std::string& password, const std::string& firstName,
                          const std::string& lastName, bool verified);
    void removeAccountLocked(const std::string& id);
    Tokens openSessionLocked(const std::string& userId, const std::string& userAgent);
    std::optional<Tokens> rotateLocked(const std::string& refreshToken);
    void revokeByRefreshLocked(const std::string& refreshToken);
    std::vector<Session*> sessionsLocked(const std::string& userId);
    void revokeSessionsLocked(const std::string& userId, const std::string& except);

    // Mails a fresh six-digit code of a kind ("verify" or "reset") and remembers it for 15 minutes.
    void sendCodeLocked(const std::string& email, const std::string& kind);
    bool checkCodeLocked(const std::string& email, const std::string& kind, const std::string& code,
                         bool consume);
    json outboxLocked(const std::string& email) const;

    // Failed sign-ins per identifier; true when the identifier is locked out for now.
    bool throttledLocked(const std::string& identifier);
    void recordFailureLocked(const std::string& identifier);
    void clearFailuresLocked(const std::string& identifier);

    void saveLocked() const;
    int64_t tokenTtlSeconds() const { return tokenTtl_; }

    static json userJson(const Account& account);

private:
    std::string accessToken(const std::string& userId, const std::string& sessionId) const;

    mutable std::mutex mutex_;
    Persistence& persistence_;
    int64_t tokenTtl_;
    std::string tokenKey_;
    std::map<std::string, Account> accounts_;
    std::map<std::string, Session> sessions_;
    struct Code {
        std::string code;
        int64_t expiresMs;
    };
    std::map<std::string, Code> codes_;
    std::map<std::string, std::vector<json>> outbox_;
    std::map<std::string, std::vector<int64_t>> failures_;
};

} // namespace devserver
