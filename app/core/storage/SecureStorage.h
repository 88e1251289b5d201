// The signed-in user's tokens and e-mail address in the system keychain (the Secret Service on Linux).
//
// Stateless: every call goes straight to the keychain, so any number of instances see the same entries.
// There is no plaintext fallback: when the keychain cannot be reached, the operation throws
// SecureStorageError and nothing is stored anywhere else. Errors are not caught here; the caller decides.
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

    QCoro::Task<> saveTokens(QString accessToken, QString refreshToken) const;
    QCoro::Task<> saveUserSession(QString email) const;
    QCoro::Task<> clearAll() const;

private:
    static QCoro::Task<std::optional<QString>> read(QString key);
    static QCoro::Task<> write(QString key, QString value);
    static QCoro::Task<> remove(QString key);
};

} // namespace kestrow
