// The page that offers an account made through a social sign-in a password of its own. It closes with
// true once a password was saved and with false when the user skips; whoever pushed it waits for that.
#pragma once

#include "core/router/Navigator.h"
#include "core/router/PageViewModel.h"

#include <QtQml/qqmlregistration.h>
#include <memory>

namespace kestrow {

class AuthRepository;

class SetPasswordViewModel : public PageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the route")
    /// The password and its confirmation, exactly as typed.
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY formChanged)
    Q_PROPERTY(QString confirmPassword READ confirmPassword WRITE setConfirmPassword NOTIFY formChanged)
    /// What the last check found wrong with each field; empty when nothing.
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY errorsChanged)
    Q_PROPERTY(QString confirmError READ confirmError NOTIFY errorsChanged)
    /// Why the last save failed; empty when it did not.
    Q_PROPERTY(QString saveError READ saveError NOTIFY errorsChanged)
    /// A save is running: the button spins, skipping is off.
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)

public:
    SetPasswordViewModel(std::shared_ptr<AuthRepository> repository, Navigator navigator,
                         QObject* parent = nullptr);
    ~SetPasswordViewModel() override;

    QString password() const { return password_; }
    void setPassword(const QString& value);
    QString confirmPassword() const { return confirmPassword_; }
    void setConfirmPassword(const QString& value);
    QString passwordError() const { return passwordError_; }
    QString confirmError() const { return confirmError_; }
    QString saveError() const { return saveError_; }
    bool saving() const { return saving_; }

    // Checks both fields and, when they pass, saves; the returned task may be left to run.
    Q_INVOKABLE void save();
    QCoro::Task<> saved();
    Q_INVOKABLE void skip();

signals:
    void formChanged();
    void errorsChanged();
    void savingChanged();

private:
    bool validate();
    void setSaving(bool saving);

    std::shared_ptr<AuthRepository> repository_;
    Navigator navigator_;
    QString password_;
    QString confirmPassword_;
    QString passwordError_;
    QString confirmError_;
    QString saveError_;
    bool saving_ = false;
};

} // namespace kestrow
