// The split-tunnelling screen: the applications installed on this machine, searchable, each with a switch
// that keeps it out of the tunnel. Every change is stored and handed to the host at once; the connection
// controller reads the stored list again at the next connect, so a host that missed a change catches up.
#pragma once

#include "core/router/Navigator.h"
#include "core/router/PageViewModel.h"
#include "features/settings/domain/AppExclusions.h"

#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <qcorotask.h>

namespace kestrow {

class PreferenceStore;
class VpnPlatformInterface;

class SplitTunnelViewModel : public PageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the route")

    /// True until the host has listed the applications (or failed to).
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    /// The rows shown, each a map of packageName, label, icon (an image URL, empty for none), initial and
    /// excluded.
    Q_PROPERTY(QVariantList apps READ apps NOTIFY changed)
    /// The host listed no application at all (a search that matches nothing is not this).
    Q_PROPERTY(bool noApps READ noApps NOTIFY changed)
    /// How many applications bypass the tunnel, installed or not.
    Q_PROPERTY(int excludedCount READ excludedCount NOTIFY changed)
    /// The information card's text.
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY changed)

public:
    // Reads the stored choice and asks the host for its applications at once.
    SplitTunnelViewModel(PreferenceStore& preferences, std::shared_ptr<VpnPlatformInterface> platform,
                         Navigator navigator, QObject* parent = nullptr);
    ~SplitTunnelViewModel() override;

    bool loading() const { return loading_; }
    QVariantList apps() const;
    bool noApps() const { return !loading_ && installed_.isEmpty(); }
    int excludedCount() const { return int(exclusions_.size()); }
    QString summary() const;
    QString search() const { return search_; }
    void setSearch(const QString& text);

    Q_INVOKABLE void setExcluded(const QString& packageName, bool excluded);
    // Every application uses the tunnel again; says so in the message bar.
    Q_INVOKABLE void clearAll();
    Q_INVOKABLE void back();

signals:
    void changed();

private:
    QCoro::Task<> listInstalled();
    void store();

    PreferenceStore& preferences_;
    std::shared_ptr<VpnPlatformInterface> platform_;
    Navigator navigator_;
    AppExclusions exclusions_;
    QList<VpnInstalledApp> installed_;
    QString search_;
    bool loading_ = true;
};

} // namespace kestrow
