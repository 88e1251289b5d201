#include "features/settings/presentation/SettingsViewModel.h"

#include "core/consent/LegalPages.h"
#include "core/diagnostics/ErrorHooks.h"
#include "core/flags/FeatureFlags.h"
#include "core/widgets/MessageBar.h"
#include "features/settings/application/SettingsCubit.h"

#include <QPointer>

namespace kestrow {

SettingsViewModel::SettingsViewModel(std::shared_ptr<SettingsCubit> cubit, Navigator navigator,
                                     QObject* parent)
    : PageViewModel(parent)
    , cubit_(std::move(cubit))
    , navigator_(std::move(navigator))
    , state_(cubit_->state())
    , killSwitchOffered_(FeatureFlags::killSwitch())
    , splitTunnelingOffered_(FeatureFlags::splitTunneling()) {
    connect(cubit_.get(), &SettingsCubit::stateChanged, this, &SettingsViewModel::show);
}

bool SettingsViewModel::loading() const {
    return state_.status == SettingsStatus::Loading;
}

void SettingsViewModel::show(const SettingsState& state) {
    if (isClosed())
        return;
    state_ = state;
    emit stateChanged();
    // A state carries an error only right after a failure, so each failure shows once.
    if (state.error)
        MessageBar::instance().showError(*state.error);
}

void SettingsViewModel::setKillSwitch(bool enabled) {
    launch(cubit_->toggleKillSwitch(enabled));
}

void SettingsViewModel::setSplitTunneling(bool enabled) {
    launch(cubit_->toggleSplitTunneling(enabled));
}

void SettingsViewModel::setAutoConnect(bool enabled) {
    launch(cubit_->toggleAutoConnect(enabled));
}

void SettingsViewModel::setNotifications(bool enabled) {
    launch(cubit_->toggleNotifications(enabled));
}

void SettingsViewModel::setTheme(ThemeCubit::Mode mode) {
    launch(cubit_->updateTheme(mode));
}

void SettingsViewModel::openPage(const QString& location) {
    navigator_.push(location, {});
}

void SettingsViewModel::back() {
    navigator_.back(QStringLiteral("/home"));
}

void SettingsViewModel::openPrivacyPolicy() {
    openLegalPage(LegalPages::kPrivacyPath);
}

void SettingsViewModel::openTerms() {
    openLegalPage(LegalPages::kTermsPath);
}

void SettingsViewModel::openLegalPage(const QString& path) {
    if (!LegalPages::open(path))
        MessageBar::instance().showError(QStringLiteral("No web browser could open the page."));
}

void SettingsViewModel::signOut() {
    launch(signOutThenLeave());
}

void SettingsViewModel::deleteAccount(const QString& password) {
    launch(deleteThenLeave(password));
}

QCoro::Task<> SettingsViewModel::signOutThenLeave() {
    QPointer<SettingsViewModel> self(this);
    const std::shared_ptr<SettingsCubit> cubit = cubit_;
    co_await cubit->logoutUser();
    if (self && !self->isClosed())
        self->navigator_.go(QStringLiteral("/login"), {});
}

QCoro::Task<> SettingsViewModel::deleteThenLeave(QString password) {
    QPointer<SettingsViewModel> self(this);
    const std::shared_ptr<SettingsCubit> cubit = cubit_;
    const bool deleted = co_await cubit->deleteAccount(std::move(password));
    if (deleted && self && !self->isClosed())
        self->navigator_.go(QStringLiteral("/login"), {});
}

} // namespace kestrow
