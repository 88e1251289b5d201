// The settings screen: the switches and the theme as the controller last reported them, the tiles the
// feature flags offer, and where each tile leads.
#pragma once

#include "features/settings/presentation/SettingsScreenViewModel.h"
#include "features/settings/presentation/tiles/AutoConnectTriggers.h"
#include "features/settings/presentation/tiles/BiometricTile.h"
#include "features/settings/presentation/tiles/DiagnosticsTile.h"
#include "features/settings/presentation/tiles/MultiHopTile.h"

#include <QtQml/qqmlregistration.h>
#include <memory>
#include <qcorotask.h>

namespace kestrow {

// The base is named in full: QML's type registration matches it by its qualified name.
class SettingsViewModel : public kestrow::SettingsScreenViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the route")

    /// True while the preferences are read; the screen then shows only a progress indicator.
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool killSwitch READ killSwitch NOTIFY changed)
    Q_PROPERTY(bool splitTunneling READ splitTunneling NOTIFY changed)
    Q_PROPERTY(bool autoConnect READ autoConnect NOTIFY changed)
    Q_PROPERTY(bool notifications READ notifications NOTIFY changed)
    Q_PROPERTY(kestrow::ThemeCubit::Mode themeMode READ themeMode NOTIFY changed)
    /// True while the account is being deleted.
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    /// Whether the backend offers the kill switch and split tunnelling (read when the screen opens).
    Q_PROPERTY(bool killSwitchOffered READ killSwitchOffered CONSTANT)
    Q_PROPERTY(bool splitTunnelingOffered READ splitTunnelingOffered CONSTANT)
    /// The tiles that keep their own preferences, made with the screen.
    Q_PROPERTY(kestrow::AutoConnectTriggers* autoConnectTriggers READ autoConnectTriggers CONSTANT)
    Q_PROPERTY(kestrow::MultiHopTile* multiHop READ multiHop CONSTANT)
    Q_PROPERTY(kestrow::BiometricTile* biometric READ biometric CONSTANT)
    Q_PROPERTY(kestrow::DiagnosticsTile* diagnostics READ diagnostics CONSTANT)

public:
    // Made for the screen; it takes them over.
    struct OwnTiles {
        AutoConnectTriggers* autoConnectTriggers;
        MultiHopTile* multiHop;
        BiometricTile* biometric;
        DiagnosticsTile* diagnostics;
    };

    // Without a page below, back() goes home.
    SettingsViewModel(std::shared_ptr<SettingsCubit> cubit, Navigator navigator, OwnTiles tiles,
                      QObject* parent = nullptr);

    bool loading() const { return state().status == SettingsStatus::Loading; }
    bool killSwitch() const { return state().settings.killSwitchEnabled; }
    bool splitTunneling() const { return state().settings.splitTunnelingEnabled; }
    bool autoConnect() const { return state().settings.autoConnectEnabled; }
    bool notifications() const { return state().settings.notificationsEnabled; }
    ThemeCubit::Mode themeMode() const { return state().settings.themeMode; }
    bool busy() const { return state().status == SettingsStatus::Saving; }
    bool killSwitchOffered() const { return killSwitchOffered_; }
    bool splitTunnelingOffered() const { return splitTunnelingOffered_; }
    AutoConnectTriggers* autoConnectTriggers() const { return tiles_.autoConnectTriggers; }
    MultiHopTile* multiHop() const { return tiles_.multiHop; }
    BiometricTile* biometric() const { return tiles_.biometric; }
    DiagnosticsTile* diagnostics() const { return tiles_.diagnostics; }

    // A switch asks; it shows the new value once the controller has stored it.
    Q_INVOKABLE void setKillSwitch(bool enabled);
    Q_INVOKABLE void setSplitTunneling(bool enabled);
    Q_INVOKABLE void setAutoConnect(bool enabled);
    Q_INVOKABLE void setNotifications(bool enabled);
    Q_INVOKABLE void setTheme(kestrow::ThemeCubit::Mode mode);

    // Where the tiles lead; each page comes back here.
    Q_INVOKABLE void openPage(const QString& location);
    Q_INVOKABLE void openPrivacyPolicy();
    Q_INVOKABLE void openTerms();

    // Both end on sign-in, signing out always and deleting only once the account is gone; a refused
    // deletion stays here and shows why.
    Q_INVOKABLE void signOut();
    Q_INVOKABLE void deleteAccount(const QString& password);

private:
    QCoro::Task<> signOutThenLeave();
    QCoro::Task<> deleteThenLeave(QString password);
    void openLegalPage(const QString& path);

    const bool killSwitchOffered_;
    const bool splitTunnelingOffered_;
    const OwnTiles tiles_;
};

} // namespace kestrow
