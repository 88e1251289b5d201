// The running client's object on the session bus, /dev/kestrow/vpn with the interface
// dev.kestrow.vpn.Control. Status, Connect and Disconnect are forwarded to App over the control channel
// and answered when App answers, so the bus gets what the home screen's dial shows and does; Activate
// raises the window for a second launch. Lives on the GUI thread, beside the window.
#pragma once

#include "channel/MethodChannel.h"

#include <QDBusContext>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace kestrow::runner {

class ControlService : public QObject, protected QDBusContext {
    Q_OBJECT
    // control::kInterface; moc takes only a literal.
    Q_CLASSINFO("D-Bus Interface", "dev.kestrow.vpn.Control")
public:
    explicit ControlService(channel::BinaryMessenger& appMessenger, QObject* parent = nullptr);

    // The bus error a reply of App's control channel stands for.
    static QString errorNameFor(const QString& code);

public slots:
    // state: protected, connecting, disconnecting or exposed; while protected also server, node,
    // protocol and uptime (seconds); after a failed connect, error.
    QVariantMap Status();
    // An empty node is the usual choice, as a tap on the dial; otherwise the node with that id.
    void Connect(const QString& node);
    void Disconnect();
    void Activate(const QStringList& arguments);

signals:
    // A second launch asked for the window, passing its own arguments.
    void activationRequested(const QStringList& arguments);

private:
    // Answers the bus call being handled once App has answered the same call on the channel.
    void forward(const QString& method, const QVariant& arguments);

    channel::MethodChannel channel_;
};

} // namespace kestrow::runner
