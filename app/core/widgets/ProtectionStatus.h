// How protected the device is, as the home screen's dial reads it, for the parts of the window that know
// no feature: the root view's status line, which screen readers follow. The VPN feature keeps it current;
// until its connection controller exists nothing protects the device. One instance serves the process.
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace kestrow {

class AppL10n;

class ProtectionStatus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    /// "Protected", "Connecting…", "Disconnecting…" or "Exposed" in the current language.
    Q_PROPERTY(QString text READ text NOTIFY textChanged)

public:
    // The tunnel is up, a connect (or a server switch not up yet) or a disconnect is under way, or
    // nothing protects the user.
    enum class Reading { Protected, Connecting, Disconnecting, Exposed };

    static ProtectionStatus& instance();
    // How QML gets the instance; the instance stays owned by C++.
    static ProtectionStatus* create(QQmlEngine* qmlEngine, QJSEngine* jsEngine);

    // The reading's words in the catalogue, as the status line and the dial's label say them.
    static QString textOf(Reading reading, const AppL10n& texts);

    Reading reading() const { return reading_; }
    void setReading(Reading reading);
    QString text() const;

signals:
    void textChanged();

private:
    ProtectionStatus();

    Reading reading_ = Reading::Exposed;
};

} // namespace kestrow
