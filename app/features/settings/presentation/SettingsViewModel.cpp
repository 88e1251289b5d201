/*
 * Passes the settings screen's taps on to the cubit, the navigator or the legal pages, and leaves
 * for sign-in when an account flow ends. The switches keep no value here: a setter starts an
 * action through act(), and the getters read the cubit's state, so the screen follows that state
 * and not the tap. Sign-out and deletion are launched directly as coroutines, which check that the
 * page still exists and is open before navigating.
 */
#include "features/settings/presentation/SettingsViewModel.h"

#include "core/consent/LegalPages.h"
#include "core/diagnostics/ErrorHooks.h"
#include "core/flags/FeatureFlags.h"
#include "core/i18n/Texts.h"
#include "core/widgets/MessageBar.h"
#include "features/settings/application/SettingsCubit.h"

#include <QDebug>
#include <QPointer>

namespace kestrow {

SettingsViewModel::SettingsViewModel(std::shared_ptr<SettingsCubit> cubit, Navigator navigator,
                                     OwnTiles tiles, QObject* parent)
    : SettingsScreenViewModel(std::move(cubit), std::move(navigator), parent, QStringLiteral("/home"))
    , killSwitchOffered_(FeatureFlags::killSwitch())
    , splitTunnelingOffered_(FeatureFlags::splitTunneling())
    , tiles_(tiles) {
    // Parenting makes this object delete the tiles, so none may be null or have another owner. The
    // list's type is spelled out because the four pointer types differ and none could be deduced.
    for (QObject* tile : std::initializer_list<QObject*>{tiles.autoConnectTriggers, tiles.multiHop,
                                                         tiles.biometric, tiles.diagnostics})
        tile->setParent(this);
}

void SettingsViewModel::setKillSwitch(bool enabled) {
    act(cubit().toggleKillSwitch(enabled));
}

void SettingsViewModel::setSplitTunneling(bool enabled) {
    act(cubit().toggleSplitTunneling(enabled));
}

void SettingsViewModel::setAutoConnect(bool enabled) {
    act(cubit().toggleAutoConnect(enabled));
}

void SettingsViewModel::setNotifications(bool enabled) {
    act(cubit().toggleNotifications(enabled));
}

void SettingsViewModel::setTheme(ThemeCubit::Mode mode) {
    act(cubit().updateTheme(mode));
}

void SettingsViewModel::openPage(const QString& location) {
    if (!isClosed())
        navigator().push(location, {});
}

void SettingsViewModel::openPrivacyPolicy() {
    openLegalPage(LegalPages::kPrivacyPath);
}

void SettingsViewModel::openTerms() {
    openLegalPage(LegalPages::kTermsPath);
}

void SettingsViewModel::openLegalPage(const QString& path) {
    if (!LegalPages::open(path))
        MessageBar::instance().showError(Texts::instance().current()->noBrowser());
}

void SettingsViewModel::signOut() {
    // The sign-out's own steps log nothing until the backend is called; this tells a lost click from a
    // sign-out that waits on the keychain.
    qDebug() << "[Settings] signing out";
    launch(signOutThenLeave());
}

void SettingsViewModel::deleteAccount(const QString& password) {
    launch(deleteThenLeave(password));
}

QCoro::Task<> SettingsViewModel::signOutThenLeave() {
    // Made before the await, since the page can be destroyed while the sign-out runs; afterwards
    // only self can tell whether this is still valid.
    QPointer<SettingsViewModel> self(this);
    // No result comes back to test, so once this returns an open page goes to sign-in.
    co_await cubit().logoutUser();
    if (self && !self->isClosed())
        self->navigator().go(QStringLiteral("/login"), {});
}

// The password is taken by value because the coroutine can outlive the caller's string; a
// reference could dangle after the first suspension.
QCoro::Task<> SettingsViewModel::deleteThenLeave(QString password) {
    QPointer<SettingsViewModel> self(this);
    // The controller's task carries what it needs; it outlives this page if the page goes first.
    const bool deleted = co_await cubit().deleteAccount(std::move(password));
    if (deleted && self && !self->isClosed())
        self->navigator().go(QStringLiteral("/login"), {});
}

} // namespace kestrow
