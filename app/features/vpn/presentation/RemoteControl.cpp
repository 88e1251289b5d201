#include "RemoteControl.h"

#include "channel/contract/ControlChannelContract.h"
#include "core/diagnostics/ErrorHooks.h"
#include "features/vpn/presentation/HomeDial.h"
#include "features/vpn/presentation/HomeLocationPill.h"
#include "features/vpn/presentation/HomeStatistics.h"
#include "features/vpn/presentation/ProtocolBranding.h"

#include <QPointer>

namespace kestrow {

namespace {

namespace control = channel::control;

QString stateWord(HomeDial::Reading reading) {
    switch (reading) {
    case HomeDial::Reading::Protected:
        return control::state::kProtected;
    case HomeDial::Reading::Connecting:
        return control::state::kConnecting;
    case HomeDial::Reading::Disconnecting:
        return control::state::kDisconnecting;
    case HomeDial::Reading::Exposed:
        return control::state::kExposed;
    }
    Q_UNREACHABLE();
}

std::optional<VpnNode> withId(const QList<VpnNode>& nodes, const QString& id) {
    for (const VpnNode& node : nodes) {
        if (node.id() == id)
            return node;
    }
    return std::nullopt;
}

} // namespace

RemoteControl::RemoteControl(channel::BinaryMessenger& messenger, Services services, QObject* parent)
    : QObject(parent)
    , services_(std::move(services))
    , channel_(messenger, control::kMethodChannel) {
    channel_.setMethodCallHandler([this](const channel::MethodCall& call,
                                         const channel::MethodResult& result) { handle(call, result); });
}

QVariantMap RemoteControl::statusOf(const ConnectionState& state, const QDateTime& now) {
    const HomeDial::Reading reading = HomeDial::readingOf(state);
    QVariantMap status{{control::status::kState, stateWord(reading)}};
    if (reading == HomeDial::Reading::Protected) {
        const ActiveConnection& connection = *state.connection();
        status.insert(control::status::kServer, HomeLocationPill(state).text());
        status.insert(control::status::kNode, connection.node.id());
        status.insert(control::status::kProtocol, ProtocolBranding::label(connection.protocol));
        status.insert(control::status::kUptime, HomeStatistics::elapsedSeconds(connection.startedAt, now));
    } else if (state.is(ConnectionState::Kind::Failed)) {
        status.insert(control::status::kError, state.message());
    }
    return status;
}

void RemoteControl::handle(const channel::MethodCall& call, const channel::MethodResult& result) {
    if (call.method == control::method::kStatus) {
        result.success(statusOf(services_.connection()->state(), services_.clock()));
    } else if (call.method == control::method::kConnect) {
        const QVariant node = call.arguments.toMap().value(control::argument::kNode);
        if (call.arguments.typeId() != QMetaType::QVariantMap || node.typeId() != QMetaType::QString)
            result.error(control::errorCode::kInvalidArgs,
                         QStringLiteral("connect takes the text of a node id"));
        else
            launch(connect(node.toString(), result));
    } else if (call.method == control::method::kDisconnect) {
        services_.connection()->disconnectRequested();
        result.success();
    } else {
        result.notImplemented();
    }
}

QCoro::Task<> RemoteControl::connect(QString nodeId, channel::MethodResult result) {
    QPointer<RemoteControl> self(this);
    const bool signedIn = co_await services_.signedIn();
    if (!self)
        co_return;
    if (!signedIn) {
        result.error(control::errorCode::kNotSignedIn, QStringLiteral("Sign in to Kestrow VPN first."));
        co_return;
    }
    if (nodeId.isEmpty()) {
        // The dial's tap, except that it never disconnects: a connect already made or under way stays.
        const std::shared_ptr<ConnectionBloc> connection = services_.connection();
        if (HomeDial::readingOf(connection->state()) == HomeDial::Reading::Exposed)
            connection->connectRequested(std::nullopt, std::nullopt, false);
        result.success();
        co_return;
    }
    const Either<Failure, std::optional<VpnNode>> found = co_await findNode(nodeId);
    if (!self)
        co_return;
    found.fold(
        [&](const Failure& failure) {
            result.error(control::errorCode::kNodesUnavailable,
                         QStringLiteral("The list of servers could not be read: %1").arg(failure.message()));
        },
        [&](const std::optional<VpnNode>& node) {
            if (!node) {
                result.error(control::errorCode::kUnknownNode,
                             QStringLiteral("There is no server with the id \"%1\".").arg(nodeId));
                return;
            }
            // As a pick on the location screen: the node is pinned with its protocol.
            services_.connection()->connectRequested(node->id(), node->protocol(), false);
            result.success();
        });
}

QCoro::Task<Either<Failure, std::optional<VpnNode>>> RemoteControl::findNode(QString nodeId) {
    const std::shared_ptr<VpnRepository> nodes = services_.nodes();
    const Either<Failure, QList<VpnNode>> listed = co_await nodes->getNodes();
    std::optional<Failure> failure;
    std::optional<VpnNode> node;
    listed.fold([&](const Failure& refused) { failure = refused; },
                [&](const QList<VpnNode>& list) { node = withId(list, nodeId); });
    if (failure)
        co_return left(*failure);
    if (node)
        co_return right(node);
    const Either<Failure, QList<VpnNode>> dedicated = co_await nodes->getDedicatedNodes();
    dedicated.fold([&](const Failure& refused) { failure = refused; },
                   [&](const QList<VpnNode>& list) { node = withId(list, nodeId); });
    if (failure)
        co_return left(*failure);
    co_return right(node);
}

} // namespace kestrow
