// The account calls that work with a code mailed to the user: resetting a forgotten password and
// verifying an e-mail address. The screens that run these flows call them one by one, without the session
// machinery; each call throws the Failure the backend's answer makes, or anything else on a fault.
#pragma once

#include <QString>
#include <optional>
#include <qcorotask.h>

namespace kestrow {

class AccountCodes {
public:
    virtual ~AccountCodes() = default;

    // Mails a reset code to the address.
    virtual QCoro::Task<> forgotPassword(QString email) = 0;
    virtual QCoro::Task<> verifyResetCode(QString email, QString code) = 0;
    virtual QCoro::Task<> resetPassword(QString email, QString code, QString password) = 0;
    virtual QCoro::Task<> verifyEmail(QString email, QString code) = 0;
    // Mails a new verification code; without an address, to the signed-in user.
    virtual QCoro::Task<> resendVerification(std::optional<QString> email = std::nullopt) = 0;
};

} // namespace kestrow
