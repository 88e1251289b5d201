// The change-password form: the three fields, the checks made before anything is sent, the spinner while
// the backend changes it, and the way back once it has.
#pragma once

#include "features/settings/presentation/SettingsScreenViewModel.h"

namespace kestrow {

class ChangePasswordViewModel : public kestrow::SettingsScreenViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the route")

    /// The three fields exactly as typed.
    Q_PROPERTY(QString currentPassword READ currentPassword WRITE setCurrentPassword NOTIFY formChanged)
    Q_PROPERTY(QString newPassword READ newPassword WRITE setNewPassword NOTIFY formChanged)
    Q_PROPERTY(QString confirmPassword READ confirmPassword WRITE setConfirmPassword NOTIFY formChanged)
    /// What the last check found wrong with each field; empty when nothing.
    Q_PROPERTY(QString currentPasswordError READ currentPasswordError NOTIFY errorsChanged)
    Q_PROPERTY(QString newPasswordError READ newPasswordError NOTIFY errorsChanged)
    Q_PROPERTY(QString confirmPasswordError READ confirmPasswordError NOTIFY errorsChanged)
    /// The backend is changing it: the button shows a spinner and ignores taps.
    Q_PROPERTY(bool saving READ saving NOTIFY changed)

public:
    ChangePasswordViewModel(std::shared_ptr<SettingsCubit> cubit, Navigator navigator,
                            QObject* parent = nullptr);

    QString currentPassword() const { return currentPassword_; }
    void setCurrentPassword(const QString& value) { update(currentPassword_, value); }
    QString newPassword() const { return newPassword_; }
    void setNewPassword(const QString& value) { update(newPassword_, value); }
    QString confirmPassword() const { return confirmPassword_; }
    void setConfirmPassword(const QString& value) { update(confirmPassword_, value); }
    QString currentPasswordError() const { return currentPasswordError_; }
    QString newPasswordError() const { return newPasswordError_; }
    QString confirmPasswordError() const { return confirmPasswordError_; }
    bool saving() const;

    // Checks the form and, when it passes, asks the backend to change the password.
    Q_INVOKABLE void submit();

signals:
    void formChanged();
    void errorsChanged();

private:
    void update(QString& field, const QString& value);
    void onState(const SettingsState& state) override;
    bool validate();

    QString currentPassword_;
    QString newPassword_;
    QString confirmPassword_;
    QString currentPasswordError_;
    QString newPasswordError_;
    QString confirmPasswordError_;
    bool succeeded_ = false;
};

} // namespace kestrow
