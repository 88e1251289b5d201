// The home screen's dial for programs outside the window: serves the control channel, on which Runner
// forwards what the command line and the session bus ask. Status reads what the dial shows; connect and
// disconnect go to the same connection controller as a tap on the dial or a pick on the location screen.
#pragma once

#include "channel/MethodChannel.h"
#include "features/vpn/application/ConnectionBloc.h"
#include "features/vpn/domain/VpnRepository.h"

#include <QDateTime>
#include <QObject>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <qcorotask.h>

namespace kestrow {

class RemoteControl : public QObject {
    Q_OBJECT
public:
    // Each is asked for on every call, so nothing is built before a call needs it.
    struct Services {
        std::function<std::shared_ptr<ConnectionBloc>()> connection;
        std::function<std::shared_ptr<VpnRepository>()> nodes;
        // Whether someone is signed in, as the router's guard tells it.
        std::function<QCoro::Task<bool>()> signedIn;
        std::function<QDateTime()> clock = &QDateTime::currentDateTimeUtc;
    };

    RemoteControl(channel::BinaryMessenger& messenger, Services services, QObject* parent = nullptr);

    // The status map of the control channel for a connection state at a moment.
    static QVariantMap statusOf(const ConnectionState& state, const QDateTime& now);

private:
    void handle(const channel::MethodCall& call, const channel::MethodResult& result);
    QCoro::Task<> connect(QString nodeId, channel::MethodResult result);
    // The node of the catalogue or of the user's dedicated ones with that id; nothing when there is none.
    QCoro::Task<Either<Failure, std::optional<VpnNode>>> findNode(QString nodeId);

    Services services_;
    channel::MethodChannel channel_;
};

} // namespace kestrow
