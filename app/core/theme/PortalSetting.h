// One setting of the desktop, as the XDG desktop portal's Settings interface reports it: asked once without
// waiting, then followed as the portal announces changes of it. Subclasses say what a value means; without
// a portal, or without the key, they never hear one and keep their default.
#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>

namespace kestrow {

class PortalSetting : public QObject {
    Q_OBJECT

public:
    PortalSetting(QString settingNamespace, QString key, const QDBusConnection& bus, QObject* parent);

protected:
    // Each value the portal reports, first answer or announcement, without the portal's extra wrapping.
    virtual void apply(const QVariant& value) = 0;

private slots:
    void onSettingChanged(const QString& settingNamespace, const QString& key, const QDBusVariant& value);

private:
    QString namespace_;
    QString key_;
    // A change announced while the first answer was on its way is newer than that answer.
    bool announced_ = false;
};

} // namespace kestrow
