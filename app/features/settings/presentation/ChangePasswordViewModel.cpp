/*
 * Runs the password form: edits land in local fields, submit checks them and hands the old and new
 * password to the cubit, and the outcome comes back through onState. Field errors are kept here,
 * while the saving flag is read from the cubit's state.
 */
#include "features/settings/presentation/ChangePasswordViewModel.h"

#include "core/i18n/Texts.h"
#include "core/utils/Validators.h"
#include "core/widgets/MessageBar.h"
#include "features/settings/application/SettingsCubit.h"

namespace kestrow {

ChangePasswordViewModel::ChangePasswordViewModel(std::shared_ptr<SettingsCubit> cubit, Navigator navigator,
                                                 QObject* parent)
    : SettingsScreenViewModel(std::move(cubit), std::move(navigator), parent) {}

bool ChangePasswordViewModel::saving() const {
    return state().status == SettingsStatus::Saving;
}

void ChangePasswordViewModel::update(QString& field, const QString& value) {
    // A bound field that writes back the value it was just given causes no further signal.
    if (field == value)
        return;
    field = value;
    emit formChanged();
}

void ChangePasswordViewModel::submit() {
    // validate() comes last because it rewrites the errors; a tap while saving leaves them
    // untouched.
    if (isClosed() || saving() || !validate())
        return;
    act(cubit().changePassword(currentPassword_, newPassword_));
}

bool ChangePasswordViewModel::validate() {
    const AppL10n& texts = *Texts::instance().current();
    currentPasswordError_ = currentPassword_.isEmpty() ? texts.required() : QString();
    // The first match wins, so two empty passwords read as required, not as having to differ.
    newPasswordError_ = newPassword_.isEmpty()                        ? texts.required()
                        : !Validators::isStrongPassword(newPassword_) ? texts.passwordWeak()
                        : newPassword_ == currentPassword_            ? texts.mustDifferFromCurrent()
                                                                      : QString();
    confirmPasswordError_ = confirmPassword_ != newPassword_ ? texts.passwordsDoNotMatch() : QString();
    emit errorsChanged();
    return currentPasswordError_.isEmpty() && newPasswordError_.isEmpty() && confirmPasswordError_.isEmpty();
}

void ChangePasswordViewModel::onState(const SettingsState& state) {
    if (!state.actionSuccess || succeeded_)
        return;
    // Set before leaving, so a further state that still carries actionSuccess neither repeats the
    // message nor navigates again.
    succeeded_ = true;
    MessageBar::instance().showSuccess(Texts::instance().current()->passwordChanged());
    back();
}

} // namespace kestrow
