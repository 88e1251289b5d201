/*
 * Answers control calls from the session bus by passing them to App over a method channel. Status,
 * Connect and Disconnect go through forward, which puts off the bus reply until the channel
 * responds; replyTo then translates that response into a bus message. Activate takes a shorter
 * path and only emits a signal.
 */
#include "ControlService.h"

#include "ControlBus.h"
#include "channel/contract/ControlChannelContract.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace kestrow::runner {

namespace {

namespace contract = channel::control;

QDBusMessage replyTo(const QDBusMessage& request, const channel::MethodResponse& response) {
    if (const auto* success = std::get_if<channel::MethodSuccess>(&response)) {
        // A null success becomes a reply without arguments, which is enough for a caller that only
        // needs to know the request was accepted.
        if (success->value.isNull())
            return request.createReply();
        if (success->value.typeId() != QMetaType::QVariantMap)
            return request.createErrorReply(control::error::kFailed,
                                            QStringLiteral("Kestrow VPN answered with something unexpected"));
        return request.createReply(success->value);
    }
    if (const auto* error = std::get_if<channel::MethodError>(&response))
        return request.createErrorReply(ControlService::errorNameFor(error->code), error->message);
    // Any response that is neither a success nor an error is reported as not ready.
    return request.createErrorReply(control::error::kNotReady,
                                    QStringLiteral("Kestrow VPN is still starting"));
}

} // namespace

ControlService::ControlService(channel::BinaryMessenger& appMessenger, QObject* parent)
    : QObject(parent)
    , channel_(appMessenger, contract::kMethodChannel) {}

QString ControlService::errorNameFor(const QString& code) {
    if (code == contract::errorCode::kUnknownNode)
        return control::error::kUnknownNode;
    if (code == contract::errorCode::kNotSignedIn)
        return control::error::kNotSignedIn;
    if (code == contract::errorCode::kNodesUnavailable)
        return control::error::kNodesUnavailable;
    // Codes without a bus name of their own end up here; replyTo still passes on their message, so
    // the detail is not lost.
    return control::error::kFailed;
}

// The value returned here is never sent: the reply goes out once App has answered.
QVariantMap ControlService::Status() {
    forward(contract::method::kStatus, {});
    return {};
}

void ControlService::Connect(const QString& node) {
    forward(contract::method::kConnect, QVariantMap{{contract::argument::kNode, node}});
}

void ControlService::Disconnect() {
    forward(contract::method::kDisconnect, {});
}

void ControlService::Activate(const QStringList& arguments) {
    emit activationRequested(arguments);
}

void ControlService::forward(const QString& method, const QVariant& arguments) {
    // Must be set before the slot returns, or Qt would send the slot's own empty result as the
    // answer.
    setDelayedReply(true);
    channel_.invokeMethod(method, arguments,
                          [request = message(), bus = connection()](const channel::MethodResponse& response) {
                              bus.send(replyTo(request, response));
                          });
}

} // namespace kestrow::runner
