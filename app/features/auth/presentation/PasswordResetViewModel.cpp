/*
 * Walks the user through a password reset, one backend call per step. submit has checkedCall
 * validate the current step's fields and build the call, runs it through the base class, and
 * advances only when it succeeds. The address accepted in the first step is kept in sentTo_ and
 * used by all later calls, whatever the e-mail field holds by then.
 */
#include "features/auth/presentation/PasswordResetViewModel.h"

#include "core/diagnostics/ErrorHooks.h"
#include "core/i18n/Texts.h"
#include "core/utils/Validators.h"
#include "core/widgets/MessageBar.h"
#include "features/auth/domain/AccountCodes.h"

#include <QPointer>

namespace kestrow {

PasswordResetViewModel::PasswordResetViewModel(std::shared_ptr<AccountCodes> codes, Navigator navigator,
                                               QObject* parent)
    : CodeFlowViewModel(std::move(codes), std::move(navigator), parent) {}

QString PasswordResetViewModel::step() const {
    switch (step_) {
    case Step::Email:
        return QStringLiteral("email");
    case Step::Code:
        return QStringLiteral("code");
    case Step::Password:
        return QStringLiteral("password");
    case Step::Done:
        return QStringLiteral("done");
    }
    Q_UNREACHABLE();
}

void PasswordResetViewModel::submit() {
    launch(submitted());
}

QCoro::Task<> PasswordResetViewModel::submitted() {
    if (isClosed() || busy())
        co_return;
    // The last step has no call to make, so the same button leaves the screen.
    if (step_ == Step::Done) {
        backToSignIn();
        co_return;
    }
    const std::optional<Call> call = checkedCall();
    if (!call)
        co_return;
    QPointer<PasswordResetViewModel> self(this);
    // Relies on Step being declared in screen order: Email (0) leads to Code (1). Done has
    // returned above, so this never runs past the last value.
    const Step next = Step(int(step_) + 1);
    const bool done = co_await run(*call);
    // The model may be gone once the call ends, so self is tested before any member is touched.
    if (done && self)
        advance(next);
}

// Each returned call holds copies of its values, so typing in the fields while it runs does not
// change what is sent.
std::optional<CodeFlowViewModel::Call> PasswordResetViewModel::checkedCall() {
    MessageBar& bar = MessageBar::instance();
    if (step_ == Step::Email) {
        const QString email = email_.trimmed();
        if (!Validators::isEmail(email)) {
            bar.showError(Texts::instance().current()->enterValidEmail());
            return std::nullopt;
        }
        // The address the later steps name; the code goes to it once this call succeeds.
        sentTo_ = email;
        return mailCode(email);
    }
    if (step_ == Step::Code) {
        const QString code = code_.trimmed();
        // Only the length after trimming is checked: " 123456 " passes as six characters, "12345"
        // is refused here without a call.
        if (code.size() != kCodeLength) {
            bar.showError(Texts::instance().current()->enterCodeFromEmail());
            return std::nullopt;
        }
        return [email = sentTo_, code](AccountCodes& codes) { return codes.verifyResetCode(email, code); };
    }
    if (newPassword_.size() < kMinPasswordLength) {
        bar.showError(Texts::instance().current()->passwordMin8());
        return std::nullopt;
    }
    if (newPassword_ != confirmPassword_) {
        bar.showError(Texts::instance().current()->passwordsDoNotMatchSentence());
        return std::nullopt;
    }
    // The code goes along again with the new password, trimmed as in the step before because code_
    // keeps the text as typed.
    return [email = sentTo_, code = code_.trimmed(), password = newPassword_](AccountCodes& codes) {
        return codes.resetPassword(email, code, password);
    };
}

void PasswordResetViewModel::resendCode() {
    launch(resent());
}

QCoro::Task<> PasswordResetViewModel::resent() {
    // Outside the code step a resend does nothing; sentTo_ is filled by the time that step is
    // reached.
    if (isClosed() || busy() || step_ != Step::Code)
        co_return;
    const Call call = mailCode(sentTo_);
    co_await run(call);
}

CodeFlowViewModel::Call PasswordResetViewModel::mailCode(const QString& email) {
    return [email](AccountCodes& codes) { return codes.forgotPassword(email); };
}

void PasswordResetViewModel::backToSignIn() {
    if (!isClosed() && !busy())
        navigator().back(QStringLiteral("/login"));
}

void PasswordResetViewModel::advance(Step next) {
    step_ = next;
    // Also announces sentTo, which shares this signal and was set before the call ran.
    emit stepChanged();
}

} // namespace kestrow
