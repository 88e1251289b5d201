/*
 * Checks the form before anything is sent: verify and resend each build a call from the trimmed
 * fields, or show why not, and hand it to the base's run. A successful verification goes to
 * sign-in; a successful resend starts a countdown whose ticks refresh the link's label and enabled
 * state through resendChanged.
 */
#include "features/auth/presentation/VerifyEmailViewModel.h"

#include "core/diagnostics/ErrorHooks.h"
#include "core/i18n/Texts.h"
#include "core/utils/Validators.h"
#include "core/widgets/MessageBar.h"
#include "features/auth/domain/AccountCodes.h"

#include <QPointer>

namespace kestrow {

// givenEmail_ is declared before email_, so it copies the argument before email_ moves from it;
// swapping the two fields could leave it empty.
VerifyEmailViewModel::VerifyEmailViewModel(std::shared_ptr<AccountCodes> codes, Navigator navigator,
                                           QString email, bool codeSent, TimerFactory timers, QObject* parent)
    : CodeFlowViewModel(std::move(codes), std::move(navigator), parent)
    , timers_(std::move(timers))
    , givenEmail_(email)
    , email_(std::move(email)) {
    // The label is made from the current texts and the enabled state from busy(), so a change of
    // either must make the view read them again.
    connect(&Texts::instance(), &Texts::currentChanged, this, &VerifyEmailViewModel::resendChanged);
    connect(this, &CodeFlowViewModel::busyChanged, this, &VerifyEmailViewModel::resendChanged);
    if (codeSent) {
        // Counts the code already mailed as a resend, so the label after the cool-down offers
        // another code, not the first one.
        codeResent_ = true;
        startCooldown();
    }
}

VerifyEmailViewModel::~VerifyEmailViewModel() = default;

void VerifyEmailViewModel::setEmail(const QString& value) {
    if (email_ == value)
        return;
    email_ = value;
    emit formChanged();
}

void VerifyEmailViewModel::setCode(const QString& value) {
    if (code_ == value)
        return;
    code_ = value;
    emit formChanged();
}

QString VerifyEmailViewModel::resendLabel() const {
    if (secondsLeft_ > 0)
        return Texts::instance().current()->resendIn().arg(secondsLeft_);
    return codeResent_ ? Texts::instance().current()->resendCode()
                       : Texts::instance().current()->resendVerificationEmail();
}

void VerifyEmailViewModel::verify() {
    launch(verified());
}

QCoro::Task<> VerifyEmailViewModel::verified() {
    // A second tap while a call runs is dropped.
    if (isClosed() || busy())
        co_return;
    const std::optional<Call> call = checkedVerification();
    if (!call || !co_await run(*call))
        co_return;
    MessageBar::instance().showSuccess(Texts::instance().current()->emailVerifiedSignIn());
    navigator().go(QStringLiteral("/login"), {});
}

std::optional<CodeFlowViewModel::Call> VerifyEmailViewModel::checkedVerification() const {
    const QString email = email_.trimmed();
    const QString code = code_.trimmed();
    if (!Validators::isEmail(email)) {
        MessageBar::instance().showError(Texts::instance().current()->enterValidEmail());
        return std::nullopt;
    }
    // Only the length is checked, after trimming: " 123456 " passes, "12345" is refused here
    // without a request.
    if (code.size() != kCodeLength) {
        MessageBar::instance().showError(Texts::instance().current()->enterCodeFromEmail());
        return std::nullopt;
    }
    // The texts are captured by value, so the call does not depend on these locals or on later
    // typing.
    return [email, code](AccountCodes& codes) { return codes.verifyEmail(email, code); };
}

void VerifyEmailViewModel::resend() {
    launch(resent());
}

QCoro::Task<> VerifyEmailViewModel::resent() {
    // Checked here too, so a call during the cool-down mails nothing whatever the view shows.
    if (isClosed() || !resendEnabled())
        co_return;
    const std::optional<Call> call = checkedResend();
    if (!call || !co_await run(*call, Texts::instance().current()->couldNotResend()))
        co_return;
    // Reached only on success: a failed resend starts no cool-down, so the user can retry at once.
    codeResent_ = true;
    startCooldown();
    MessageBar::instance().showSuccess(Texts::instance().current()->verificationEmailSent());
}

std::optional<CodeFlowViewModel::Call> VerifyEmailViewModel::checkedResend() const {
    const QString email = email_.trimmed();
    if (!Validators::isEmail(email)) {
        MessageBar::instance().showError(Texts::instance().current()->enterValidEmail());
        return std::nullopt;
    }
    return [email](AccountCodes& codes) { return codes.resendVerification(email); };
}

void VerifyEmailViewModel::signIn() {
    if (!isClosed() && !busy())
        navigator().go(QStringLiteral("/login"), {});
}

void VerifyEmailViewModel::close() {
    CodeFlowViewModel::close();
    // Stops the ticks, which would otherwise go on using this object after the page has closed.
    countdown_.reset();
}

void VerifyEmailViewModel::startCooldown() {
    // Set before the signal, so the view reads 30 at once instead of waiting a second for the
    // first tick.
    secondsLeft_ = int(kCooldown.count());
    countdown_ = timers_(kTick, true, [this] { tick(); });
    emit resendChanged();
}

void VerifyEmailViewModel::tick() {
    // From 30, the thirtieth tick brings 1 down to 0, which ends the countdown and enables the
    // link again unless a call is running.
    if (--secondsLeft_ <= 0) {
        secondsLeft_ = 0;
        // This runs inside the timer's own signal: it goes once the signal is done.
        countdown_.release()->deleteLater();
    }
    emit resendChanged();
}

} // namespace kestrow
