// The privacy dashboard: the score, its rating and the six checks behind it for the shared connection
// controller's state, redrawn with every state; the kill switch and the blocked-ads counter as they stood
// when the page opened.
#pragma once

#include "core/router/Navigator.h"
#include "core/router/PageViewModel.h"
#include "features/vpn/application/ConnectionState.h"
#include "features/vpn/domain/PrivacyReport.h"

#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace kestrow {

class PreferenceStore;

class PrivacyDashboardViewModel : public PageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the route")
    /// The score from 0 to 100.
    Q_PROPERTY(int score READ score NOTIFY changed)
    /// The rating's catalogue key, "atRisk", "partiallyProtected" or "stronglyProtected"; the page gives
    /// each its theme colour.
    Q_PROPERTY(QString rating READ rating NOTIFY changed)
    /// The rating in the current language.
    Q_PROPERTY(QString ratingText READ ratingText NOTIFY changed)
    /// "PRIVACY SCORE" in the current language, under the score.
    Q_PROPERTY(QString scoreCaption READ scoreCaption NOTIFY changed)
    /// The blocked-ads card shows only while ad blocking is offered.
    Q_PROPERTY(bool adsShown READ adsShown CONSTANT)
    /// The counter as it stood when the page opened, with thousands separators.
    Q_PROPERTY(QString adsBlocked READ adsBlocked CONSTANT)
    /// The six checks in order, each a map of title, detail and passed.
    Q_PROPERTY(QVariantList checks READ checks NOTIFY changed)

public:
    // Names the default tunnel whatever protocol the connection uses.
    static inline const QString kEncryptionDetail = QStringLiteral("Solvane Protocol · TLS 1.3");

    // connection: the controller's state when the page opens; later ones arrive through showConnection.
    PrivacyDashboardViewModel(const ConnectionState& connection, const PreferenceStore& preferences,
                              Navigator navigator, QObject* parent = nullptr);

    int score() const { return report().score(); }
    QString rating() const;
    QString ratingText() const;
    QString scoreCaption() const;
    bool adsShown() const { return adBlocking_; }
    QString adsBlocked() const;
    QVariantList checks() const;

    // Back to the page below, or home when there is none.
    Q_INVOKABLE void back();

public slots:
    void showConnection(const kestrow::ConnectionState& state);

signals:
    void changed();

private:
    PrivacyReport report() const;
    QString detail(PrivacyReport::Check check, bool passed) const;

    Navigator navigator_;
    bool connected_;
    const bool killSwitch_;
    const bool adBlocking_;
    const qint64 adsBlockedTotal_;
};

} // namespace kestrow
