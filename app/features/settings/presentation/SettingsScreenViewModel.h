// The part the devices, sessions and change-password screens share: the route's own SettingsCubit, a red
// bar for every failure, and no more reactions once the page has left the stack.
//
// A state that carries an error is a new failure, since every other state clears it. A failure with the
// same message as the one before leaves the state as it was, so the cubit shows nothing new: act() tells
// that case by the action having ended without a new state.
#pragma once

#include "core/router/Navigator.h"
#include "core/router/PageViewModel.h"
#include "features/settings/application/SettingsState.h"

#include <QtQml/qqmlregistration.h>
#include <memory>
#include <qcorotask.h>

namespace kestrow {

class SettingsCubit;

class SettingsScreenViewModel : public PageViewModel {
    Q_OBJECT
    QML_ANONYMOUS

public:
    ~SettingsScreenViewModel() override;

    void close() override;

    // Back to the page below, or where the page was made to fall back to when there is none.
    Q_INVOKABLE void back();

signals:
    // The cubit showed a new state; every property may have changed.
    void changed();

protected:
    // Without a page below, back() goes to fallback: the settings screen for the pages it opens.
    SettingsScreenViewModel(std::shared_ptr<SettingsCubit> cubit, Navigator navigator, QObject* parent,
                            QString fallback = QStringLiteral("/settings"));

    // Every new state of an open page, after its error has been shown.
    virtual void onState(const SettingsState& state);

    // Runs one of the cubit's actions for the user; a failure shows even when it repeats the last one.
    void act(QCoro::Task<> action);

    SettingsCubit& cubit() const { return *cubit_; }
    const SettingsState& state() const;
    const Navigator& navigator() const { return navigator_; }

private:
    void follow(const SettingsState& state);
    QCoro::Task<> watch(QCoro::Task<> action);

    std::shared_ptr<SettingsCubit> cubit_;
    Navigator navigator_;
    QString fallback_;
    // How many states the cubit has shown this page.
    quint64 states_ = 0;
};

} // namespace kestrow
