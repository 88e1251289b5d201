// The signed-in user's tokens and e-mail address in the system keychain (the Secret Service on Linux).
//
// Calls go to the keychain, so any number of instances see the same entries. There is no plaintext
// fallback: nothing is ever written anywhere but to the keychain. A change the keychain does not take
// (locked, missing, refusing writes) is held in this process's memory instead, for this run only: from then
// on that entry is answered from memory by every instance, until the keychain takes a later change of it.
// The caller learns from the answer which of the two happened, and decides what to tell.
//
// A read the keychain cannot answer throws SecureStorageError; a locked keychain counts as one that cannot
// answer, although it reports the entry as absent.
#pragma once

#include <QString>
#include <optional>
#include <qcorotask.h>
#include <stdexcept>

namespace kestrow {

class SecureStorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SecureStorage {
public:
    // Where a change went: into the keychain, or into memory for this run only.
    enum class Kept { Lasting, ThisRunOnly };

    // The one name under which every entry of the application is filed in the keychain.
    static inline const QString kServiceName = QStringLiteral("kestrow-vpn");

    static inline const QString kAccessToken = QStringLiteral("access_token");
    static inline const QString kRefreshToken = QStringLiteral("refresh_token");
    static inline const QString kUserEmail = QStringLiteral("user_email");

    QCoro::Task<std::optional<QString>> getAccessToken() const;
    QCoro::Task<std::optional<QString>> getRefreshToken() const;
    QCoro::Task<std::optional<QString>> getUserEmail() const;
    // True exactly when a non-empty access token is stored.
    QCoro::Task<bool> hasSession() const;

    // ThisRunOnly when the keychain took not all of the entries.
    QCoro::Task<Kept> saveTokens(QString accessToken, QString refreshToken) const;
    QCoro::Task<Kept> saveUserSession(QString email) const;
    // Every entry is gone for this run either way; ThisRunOnly when the keychain may still hold one.
    QCoro::Task<Kept> clearAll() const;

private:
    static QCoro::Task<std::optional<QString>> read(QString key);
    static QCoro::Task<Kept> write(QString key, QString value);
    static QCoro::Task<Kept> remove(QString key);
    // Whether the keychain holds the entry in a locked collection, where no read or delete reaches it.
    static QCoro::Task<bool> lockedAway(QString key);
};

} // namespace kestrow
