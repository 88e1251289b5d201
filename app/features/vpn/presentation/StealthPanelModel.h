// The stealth panel under the home screen's dial as QML sees it: present only while the connection runs
// over the stealth protocol, engaging until the tunnel is up and active after.
#pragma once

#include "features/vpn/presentation/NembraStealthPanelContent.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace kestrow {

class StealthPanelModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the home screen's view model")
    /// Whether the panel takes space at all.
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    /// The tunnel is up; otherwise the stealth tunnel is still being set up.
    Q_PROPERTY(bool active READ active NOTIFY changed)
    /// "NEMBRA".
    Q_PROPERTY(QString title READ title NOTIFY changed)
    /// "STEALTH ACTIVE" or "ENGAGING".
    Q_PROPERTY(QString tag READ tag NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    /// The scan bar's highlight as a share of the bar's width.
    Q_PROPERTY(double scanWidth READ scanWidth NOTIFY changed)
    /// How many times the highlight crosses the bar in one 3-second cycle.
    Q_PROPERTY(double scanSpeed READ scanSpeed NOTIFY changed)
    /// The three feature chips, each shown with a check mark.
    Q_PROPERTY(QStringList chips READ chips NOTIFY changed)

public:
    using QObject::QObject;

    void show(const std::optional<NembraStealthPanelContent>& content);

    bool shown() const { return content_.has_value(); }
    bool active() const { return content_ && content_->active; }
    QString title() const { return value().title; }
    QString tag() const { return value().tag; }
    QString subtitle() const { return value().subtitle; }
    double scanWidth() const { return value().scanHighlightWidth; }
    double scanSpeed() const { return value().scanSpeed; }
    QStringList chips() const { return value().chips; }

signals:
    void changed();

private:
    // While hidden, the last content stays readable so the panel's closing animation keeps its texts.
    const NembraStealthPanelContent& value() const { return content_ ? *content_ : last_; }

    std::optional<NembraStealthPanelContent> content_;
    NembraStealthPanelContent last_;
};

} // namespace kestrow
