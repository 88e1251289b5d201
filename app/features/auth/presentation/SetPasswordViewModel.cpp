/*
 * Lets the user set a password or skip it, and closes the page with true after a successful save
 * or false after a skip. saved() validates, marks the page as saving for the length of the
 * request, and stays open with the error text when the backend refuses.
 */
#include "features/auth/presentation/SetPasswordViewModel.h"

#include "core/diagnostics/ErrorHooks.h"
#include "core/i18n/Texts.h"
#include "core/utils/Validators.h"
#include "features/auth/api/AuthRepository.h"

#include <QPointer>

namespace kestrow {

SetPasswordViewModel::SetPasswordViewModel(std::shared_ptr<AuthRepository> repository, Navigator navigator,
                                           QObject* parent)
    : PageViewModel(parent)
    , repository_(std::move(repository))
    , navigator_(std::move(navigator)) {}

SetPasswordViewModel::~SetPasswordViewModel() = default;

void SetPasswordViewModel::setPassword(const QString& value) {
    if (password_ == value)
        return;
    password_ = value;
    emit formChanged();
}

void SetPasswordViewModel::setConfirmPassword(const QString& value) {
    if (confirmPassword_ == value)
        return;
    confirmPassword_ = value;
    emit formChanged();
}

void SetPasswordViewModel::save() {
    launch(saved());
}

QCoro::Task<> SetPasswordViewModel::saved() {
    // validate() comes last because it rewrites the error texts, which a closed or already saving
    // page should not do.
    if (isClosed() || saving_ || !validate())
        co_return;
    QPointer<SetPasswordViewModel> self(this);
    // This copy keeps the repository alive during the wait even if the view model is destroyed.
    const std::shared_ptr<AuthRepository> repository = repository_;
    // Removes the message of an earlier failed attempt while the new one runs.
    saveError_.clear();
    emit errorsChanged();
    setSaving(true);
    const Either<Failure, std::monostate> result = co_await repository->setPassword(password_);
    // self is tested first, since isClosed() would touch a destroyed object. A page closed
    // meanwhile must not navigate again.
    if (!self || isClosed())
        co_return;
    // Cleared before the result is handled, so after a failure the user can try again or skip.
    setSaving(false);
    result.fold(
        [this](const Failure& failure) {
            saveError_ = failure.message();
            emit errorsChanged();
        },
        [this](std::monostate) { navigator_.close(true); });
}

void SetPasswordViewModel::skip() {
    if (!isClosed() && !saving_)
        navigator_.close(false);
}

bool SetPasswordViewModel::validate() {
    const AppL10n& texts = *Texts::instance().current();
    passwordError_ = password_.isEmpty()                        ? texts.passwordRequired()
                     : !Validators::isStrongPassword(password_) ? texts.passwordRequirements()
                                                                : QString();
    // The sign is the whole message; being non-empty, it also makes the check below fail.
    confirmError_ = confirmPassword_ != password_ ? QStringLiteral("≠") : QString();
    emit errorsChanged();
    return passwordError_.isEmpty() && confirmError_.isEmpty();
}

void SetPasswordViewModel::setSaving(bool saving) {
    if (saving_ == saving)
        return;
    saving_ = saving;
    emit savingChanged();
}

} // namespace kestrow
