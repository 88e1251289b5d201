// The mailed-code account calls for screen tests: every call is written down with its arguments and
// answers as the test set — done, a Failure from the backend, or a fault that is no Failure — at once or
// when the test releases it.
#pragma once

#include "core/error/Failure.h"
#include "core/utils/SharedResult.h"
#include "features/auth/domain/AccountCodes.h"

#include <QStringList>
#include <memory>
#include <stdexcept>

namespace kestrow::testing {

class FakeAccountCodes : public AccountCodes {
public:
    QStringList calls;
    // How the calls from now on end; neither set means done.
    std::optional<Failure> failure;
    bool fault = false;
    // Calls wait for release() instead of answering at once.
    bool hold = false;

    void release() { std::exchange(held_, {})->set(true); }
    bool holding() const { return held_ != nullptr; }

    QCoro::Task<> forgotPassword(QString email) override { return answer("forgot " + email); }
    QCoro::Task<> verifyResetCode(QString email, QString code) override {
        return answer(QString("verifyReset %1 %2").arg(email, code));
    }
    QCoro::Task<> resetPassword(QString email, QString code, QString password) override {
        return answer(QString("reset %1 %2 %3").arg(email, code, password));
    }
    QCoro::Task<> verifyEmail(QString email, QString code) override {
        return answer(QString("verifyEmail %1 %2").arg(email, code));
    }
    QCoro::Task<> resendVerification(std::optional<QString> email) override {
        return answer("resend " + email.value_or("<signed-in user>"));
    }

private:
    QCoro::Task<> answer(QString call) {
        calls << call;
        if (hold) {
            held_ = std::make_shared<SharedResult<bool>>();
            const auto held = held_;
            co_await *held;
        }
        if (fault)
            throw std::runtime_error("connection reset");
        if (failure)
            throw *failure;
    }

    std::shared_ptr<SharedResult<bool>> held_;
};

} // namespace kestrow::testing
