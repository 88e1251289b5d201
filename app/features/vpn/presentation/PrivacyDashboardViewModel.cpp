/*
 * Turns the tunnel's state, the kill switch setting and the ad blocking flag into the score,
 * rating and check rows that the page reads. Nothing derived is stored: each read builds a new
 * report from the three values and takes its wording from the current language. Only the tunnel's
 * state can change after construction, through showConnection(). That change and a language switch
 * both emit the same signal, on which the page reads the score, texts and checks again.
 */
#include "features/vpn/presentation/PrivacyDashboardViewModel.h"

#include "core/flags/FeatureFlags.h"
#include "core/i18n/Texts.h"
#include "core/storage/PreferenceStore.h"
#include "features/vpn/application/AdBlockStats.h"
#include "features/vpn/application/ConnectionPreferences.h"
#include "l10n/gen/AppL10n.h"

#include <QVariantMap>

namespace kestrow {

namespace {

using Check = PrivacyReport::Check;

// Looked up on every call instead of being kept, so the next read after a language switch gets the
// new texts.
const AppL10n& texts() {
    return *Texts::instance().current();
}

QString titleOf(Check check) {
    switch (check) {
    case Check::VpnConnected:
        return texts().vpnConnected();
    case Check::Encryption:
        return texts().encryption();
    case Check::KillSwitch:
        return texts().killSwitch();
    case Check::AdTrackerBlocking:
        return texts().adTrackerBlocking();
    case Check::DnsLeakProtection:
        return texts().dnsLeakProtection();
    case Check::NoLogsPolicy:
        return texts().noLogsPolicy();
    }
    // Reached only by a value outside the enumerators; the switch has no default, so compilers can
    // warn when a new check lacks a title.
    return {};
}

} // namespace

PrivacyDashboardViewModel::PrivacyDashboardViewModel(const ConnectionState& connection,
                                                     const PreferenceStore& preferences, Navigator navigator,
                                                     QObject* parent)
    : PageViewModel(parent)
    , navigator_(std::move(navigator))
    , connected_(connection.tunnelUp())
    // Missing counts as off, as everywhere the kill switch is read.
    , killSwitch_(preferences.getBool(ConnectionPreferences::kKillSwitchKey).value_or(false))
    , adBlocking_(FeatureFlags::adBlocking())
    , adsBlockedTotal_(AdBlockStats::total()) {
    // Forwards the language switch as this object's own signal; with this as the receiver, the
    // link ends when the object is destroyed.
    connect(&Texts::instance(), &Texts::currentChanged, this, &PrivacyDashboardViewModel::changed);
}

PrivacyReport PrivacyDashboardViewModel::report() const {
    return PrivacyReport({.connected = connected_, .killSwitch = killSwitch_, .adBlocking = adBlocking_});
}

// These keys stay the same in every language, so the page can match on them; ratingText() gives
// the wording for the same rating.
QString PrivacyDashboardViewModel::rating() const {
    switch (report().rating()) {
    case PrivacyReport::Rating::AtRisk:
        return QStringLiteral("atRisk");
    case PrivacyReport::Rating::PartiallyProtected:
        return QStringLiteral("partiallyProtected");
    case PrivacyReport::Rating::StronglyProtected:
        return QStringLiteral("stronglyProtected");
    }
    return {};
}

QString PrivacyDashboardViewModel::ratingText() const {
    switch (report().rating()) {
    case PrivacyReport::Rating::AtRisk:
        return texts().atRisk();
    case PrivacyReport::Rating::PartiallyProtected:
        return texts().partiallyProtected();
    case PrivacyReport::Rating::StronglyProtected:
        return texts().stronglyProtected();
    }
    return {};
}

QString PrivacyDashboardViewModel::scoreCaption() const {
    return texts().privacyScore().toUpper();
}

QString PrivacyDashboardViewModel::adsBlocked() const {
    return AdBlockStats::format(adsBlockedTotal_);
}

QVariantList PrivacyDashboardViewModel::checks() const {
    // One report serves the whole list, so all rows judge the same values; their order is that of
    // kChecks.
    const PrivacyReport current = report();
    QVariantList list;
    for (const Check check : PrivacyReport::kChecks) {
        const bool passed = current.passed(check);
        list.append(QVariantMap{{QStringLiteral("title"), titleOf(check)},
                                {QStringLiteral("detail"), detail(check, passed)},
                                {QStringLiteral("passed"), passed}});
    }
    return list;
}

// The outcome picks the wording for four of the checks. Ad blocking goes by its flag instead, and
// the no-logs line reads the same either way. The encryption detail is a fixed text that does not
// follow the language.
QString PrivacyDashboardViewModel::detail(Check check, bool passed) const {
    switch (check) {
    case Check::VpnConnected:
        return passed ? texts().trafficEncrypted() : texts().youAreExposed();
    case Check::Encryption:
        return passed ? kEncryptionDetail : texts().connectToEncrypt();
    case Check::KillSwitch:
        return passed ? texts().blocksLeaks() : texts().turnOnInSettings();
    case Check::AdTrackerBlocking:
        // Tells whether blocking is offered at all, connected or not.
        return adBlocking_ ? texts().blockingAdsTrackers() : texts().disabledLabel();
    case Check::DnsLeakProtection:
        return passed ? texts().dnsViaTunnel() : texts().activeWhenConnected();
    case Check::NoLogsPolicy:
        return texts().weNeverLog();
    }
    return {};
}

void PrivacyDashboardViewModel::back() {
    // Ignored once the page is closed, so a late tap cannot navigate a second time.
    if (!isClosed())
        navigator_.back(QStringLiteral("/home"));
}

void PrivacyDashboardViewModel::showConnection(const ConnectionState& state) {
    // States that leave the tunnel as it was, up or down, emit nothing, which spares the page a
    // rebuild of its checks.
    if (isClosed() || state.tunnelUp() == connected_)
        return;
    // Stored before the signal, because its receivers read the getters at once and would otherwise
    // get the old score.
    connected_ = state.tunnelUp();
    emit changed();
}

} // namespace kestrow
