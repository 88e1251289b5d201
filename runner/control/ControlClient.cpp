/*
 * Carries out one parsed command by blocking calls over the session bus and turns the outcome into
 * an exit status. run first makes sure that somebody owns the service name, then hands over to
 * status, connect or disconnect. The latter two send their request once and then poll readStatus
 * until the wanted state, a failure or the time limit. Results go to the output stream and reasons
 * for failure to the error stream, each line flushed at once so that it is seen during the wait.
 */
#include "ControlClient.h"

#include "ControlBus.h"
#include "channel/contract/ControlChannelContract.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QThread>

namespace kestrow::runner {

namespace {

namespace contract = channel::control;

QString stateOf(const QVariantMap& status) {
    return status.value(contract::status::kState).toString();
}

} // namespace

ControlClient::ControlClient(QDBusConnection bus, QTextStream& out, QTextStream& err, Limits limits)
    : bus_(std::move(bus))
    , out_(out)
    , err_(err)
    , limits_(limits) {}

int ControlClient::run(const Invocation& command) {
    // Checked before any command is sent, so that a client that is not running gives kUsage
    // instead of the kFailed that a failed call would give.
    if (const std::optional<QString> reason = absence()) {
        err_ << "kestrow-vpn: " << *reason << Qt::endl;
        return exitCode::kUsage;
    }
    if (std::holds_alternative<StatusCommand>(command))
        return status();
    if (const auto* connectCommand = std::get_if<ConnectCommand>(&command))
        return connect(connectCommand->node);
    if (std::holds_alternative<DisconnectCommand>(command))
        return disconnect();
    // Reached by the alternatives that are not sent over the bus: LaunchClient, ShowUsage and
    // UsageError.
    return exitCode::kUsage;
}

std::optional<QString> ControlClient::absence() {
    // Has to come first: without a connection the bus has no interface object, and the next check
    // would go through a null pointer.
    if (!bus_.isConnected())
        return QStringLiteral("Kestrow VPN is not running (there is no session bus: %1)")
            .arg(bus_.lastError().message());
    if (!bus_.interface()->isServiceRegistered(control::kServiceName).value())
        return QStringLiteral("Kestrow VPN is not running");
    return std::nullopt;
}

int ControlClient::status() {
    const std::optional<QVariantMap> status = readStatus();
    if (!status)
        return exitCode::kFailed;
    printStatus(*status);
    return CommandLine::statusExitCode(*status);
}

int ControlClient::connect(const QString& node) {
    // A positive reply means only that the request was accepted; whether the tunnel comes up is
    // learned from the polling below.
    if (!call(QStringLiteral("Connect"), {node}))
        return exitCode::kFailed;
    out_ << "connecting…" << Qt::endl;
    const QDeadlineTimer deadline(limits_.connect);
    // Until the connect has shown itself busy, "exposed" is the permission step before it, not its end.
    bool underWay = false;
    for (;;) {
        const std::optional<QVariantMap> status = readStatus();
        if (!status)
            return exitCode::kFailed;
        const QString state = stateOf(*status);
        if (state == contract::state::kProtected) {
            printStatus(*status);
            return exitCode::kDone;
        }
        const bool failed = status->contains(contract::status::kError);
        // Reading exposed, then a busy state, then exposed again ends here as a stopped connect,
        // while a first exposed without an error just polls on. An error ends the wait even if no
        // busy state was seen.
        if (state == contract::state::kExposed && (failed || underWay)) {
            printStatus(*status);
            err_ << "kestrow-vpn: not connected: "
                 << (failed ? status->value(contract::status::kError).toString()
                            : QStringLiteral("the connect was stopped"))
                 << Qt::endl;
            return exitCode::kFailed;
        }
        underWay = underWay || state != contract::state::kExposed;
        // Tested after the status has been judged, so even a limit of zero gets one full look, and
        // a connect that finishes during the last sleep still counts as done. Running out of time
        // cancels nothing in the client.
        if (deadline.hasExpired()) {
            printStatus(*status);
            err_ << "kestrow-vpn: not protected yet after " << limits_.connect.count() / 1000
                 << " s; Kestrow VPN goes on connecting" << Qt::endl;
            return exitCode::kFailed;
        }
        QThread::msleep(limits_.poll.count());
    }
}

// Here exposed is the goal from the first read on, so disconnecting when already disconnected
// succeeds at once.
int ControlClient::disconnect() {
    if (!call(QStringLiteral("Disconnect"), {}))
        return exitCode::kFailed;
    const QDeadlineTimer deadline(limits_.disconnect);
    for (;;) {
        const std::optional<QVariantMap> status = readStatus();
        if (!status)
            return exitCode::kFailed;
        if (stateOf(*status) == contract::state::kExposed) {
            printStatus(*status);
            return exitCode::kDone;
        }
        if (deadline.hasExpired()) {
            printStatus(*status);
            err_ << "kestrow-vpn: still not disconnected after " << limits_.disconnect.count() / 1000 << " s"
                 << Qt::endl;
            return exitCode::kFailed;
        }
        QThread::msleep(limits_.poll.count());
    }
}

std::optional<QVariantMap> ControlClient::readStatus() {
    const QDBusMessage request = QDBusMessage::createMethodCall(
        control::kServiceName, control::kObjectPath, control::kInterface, QStringLiteral("Status"));
    const QDBusReply<QVariantMap> reply = bus_.call(request);
    // Invalid covers both an error answer and a reply that does not hold a map, such as an empty
    // one. Callers give up on the first such read instead of trying again.
    if (!reply.isValid()) {
        err_ << "kestrow-vpn: " << reply.error().message() << Qt::endl;
        return std::nullopt;
    }
    return reply.value();
}

bool ControlClient::call(const QString& method, const QVariantList& arguments) {
    QDBusMessage request = QDBusMessage::createMethodCall(control::kServiceName, control::kObjectPath,
                                                          control::kInterface, method);
    request.setArguments(arguments);
    const QDBusMessage reply = bus_.call(request);
    // Only the kind of message counts, and a returned value is ignored. A timeout also arrives as
    // an error message and so ends in false.
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    err_ << "kestrow-vpn: " << reply.errorMessage() << Qt::endl;
    return false;
}

void ControlClient::printStatus(const QVariantMap& status) {
    for (const QString& line : CommandLine::statusLines(status))
        out_ << line << Qt::endl;
}

} // namespace kestrow::runner
