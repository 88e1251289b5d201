#include "features/settings/presentation/SplitTunnelViewModel.h"

#include "core/diagnostics/ErrorHooks.h"
#include "core/i18n/Texts.h"
#include "core/storage/PreferenceStore.h"
#include "core/widgets/MessageBar.h"
#include "features/settings/domain/SettingsKeys.h"
#include "features/vpn/api/VpnPlatformInterface.h"

#include <QPointer>

namespace kestrow {

namespace {

// The host missing a change is harmless: the whole list goes again with the next change and the next
// connect.
QCoro::Task<> handToHost(std::shared_ptr<VpnPlatformInterface> platform, QStringList apps) {
    // Both parameters belong to the coroutine, so the call can finish after the page is gone.
    try {
        co_await platform->setSplitTunneling(std::move(apps));
    } catch (...) {
    }
}

QString imageUrl(const std::optional<QByteArray>& icon) {
    // A missing icon and an empty one both give an empty URL, never a data URL without image
    // bytes.
    if (!icon || icon->isEmpty())
        return {};
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(icon->toBase64());
}

} // namespace

SplitTunnelViewModel::SplitTunnelViewModel(PreferenceStore& preferences,
                                           std::shared_ptr<VpnPlatformInterface> platform,
                                           Navigator navigator, QObject* parent)
    : PageViewModel(parent)
    , preferences_(preferences)
    , platform_(std::move(platform))
    , navigator_(std::move(navigator))
    , exclusions_(preferences.getStringList(SettingsKeys::kSplitTunnelApps).value_or(QStringList())) {
    connect(&Texts::instance(), &Texts::currentChanged, this, &SplitTunnelViewModel::changed);
    launch(listInstalled());
}

SplitTunnelViewModel::~SplitTunnelViewModel() = default;

QCoro::Task<> SplitTunnelViewModel::listInstalled() {
    QPointer<SplitTunnelViewModel> self(this);
    // This second owner keeps the platform alive during the wait, even if the page and its
    // platform_ are destroyed.
    const std::shared_ptr<VpnPlatformInterface> platform = platform_;
    // Stays empty when the host throws; the code below still ends loading, and noApps() then
    // becomes true.
    QList<VpnInstalledApp> installed;
    try {
        installed = co_await platform->getInstalledApps();
    } catch (...) {
    }
    // Has to come before the assignments, which would otherwise write to a destroyed page.
    if (!self)
        co_return;
    installed_ = std::move(installed);
    loading_ = false;
    emit changed();
}

QVariantList SplitTunnelViewModel::apps() const {
    QVariantList rows;
    for (const AppExclusions::Row& row : exclusions_.rows(installed_, search_)) {
        // The initial comes from the label's first character: "maps" gives "M", and an empty label
        // gives an empty string.
        rows << QVariantMap{{QStringLiteral("packageName"), row.app.packageName},
                            {QStringLiteral("label"), row.app.label},
                            {QStringLiteral("icon"), imageUrl(row.app.icon)},
                            {QStringLiteral("initial"), row.app.label.left(1).toUpper()},
                            {QStringLiteral("excluded"), row.excluded}};
    }
    return rows;
}

QString SplitTunnelViewModel::summary() const {
    if (exclusions_.isEmpty())
        return Texts::instance().current()->noAppsExcluded();
    return Texts::instance().current()->appsBypassVpn().arg(exclusions_.size());
}

void SplitTunnelViewModel::setSearch(const QString& text) {
    // Setting the same text again emits nothing, so the rows are not rebuilt for it.
    if (text == search_)
        return;
    search_ = text;
    emit changed();
}

void SplitTunnelViewModel::setExcluded(const QString& packageName, bool excluded) {
    // Excluding a package that is already excluded compares true with true and returns, so a
    // repeated request causes no write and no call to the host.
    if (isClosed() || exclusions_.contains(packageName) == excluded)
        return;
    exclusions_.set(packageName, excluded);
    emit changed();
    store();
}

void SplitTunnelViewModel::clearAll() {
    // With nothing excluded there is nothing to store, and no success message appears.
    if (isClosed() || exclusions_.isEmpty())
        return;
    exclusions_.clear();
    emit changed();
    store();
    MessageBar::instance().showSuccess(Texts::instance().current()->allExclusionsCleared());
}

// Call this after changing exclusions_, because it sends the list as it stands: with one of three
// names removed, the remaining two are written and handed over.
void SplitTunnelViewModel::store() {
    // A failed write leaves the host with the choice for this run; the next change writes the whole list.
    (void)preferences_.setStringList(SettingsKeys::kSplitTunnelApps, exclusions_.names());
    launch(handToHost(platform_, exclusions_.names()));
}

void SplitTunnelViewModel::back() {
    if (!isClosed())
        navigator_.back(QStringLiteral("/settings"));
}

} // namespace kestrow
