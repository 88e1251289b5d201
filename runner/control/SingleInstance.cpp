/*
 * Asks the bus for the name in a single request that either wins it or fails, and turns a loss
 * into an Activate call to the present owner, so two launches racing each other cannot both come
 * out as Owner.
 */
#include "SingleInstance.h"

#include "ControlBus.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace kestrow::runner {

namespace {

SingleInstance::Claim handOver(QDBusConnection& bus, const QStringList& arguments) {
    QDBusMessage activate = QDBusMessage::createMethodCall(control::kServiceName, control::kObjectPath,
                                                           control::kInterface, QStringLiteral("Activate"));
    // The whole list travels as one argument, matching Activate's single parameter, so an empty
    // list still makes a valid call.
    activate << arguments;
    // Blocks until the owner replies or the call times out; a timeout comes back as an error
    // message, hence HandOverFailed.
    const QDBusMessage reply = bus.call(activate);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return {SingleInstance::Outcome::HandedOver, {}};
    return {SingleInstance::Outcome::HandOverFailed, reply.errorMessage()};
}

} // namespace

SingleInstance::Claim SingleInstance::claim(QObject* service, const QStringList& arguments,
                                            QDBusConnection bus) {
    if (!bus.isConnected())
        return {Outcome::Alone, QStringLiteral("no session bus (%1)").arg(bus.lastError().message())};
    // Exported first, so whoever sees the name finds the object behind it.
    if (!bus.registerObject(control::kObjectPath, service, QDBusConnection::ExportAllSlots))
        return {Outcome::Alone, QStringLiteral("the control object could not be exported")};
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        bus.interface()->registerService(control::kServiceName, QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::DontAllowReplacement);
    // The request itself failed, which does not show that another client exists, so nothing is
    // handed over.
    if (!reply.isValid()) {
        bus.unregisterObject(control::kObjectPath);
        return {Outcome::Alone, reply.error().message()};
    }
    if (reply.value() == QDBusConnectionInterface::ServiceRegistered)
        return {Outcome::Owner, {}};
    // Without the name, this process must not keep serving the object.
    bus.unregisterObject(control::kObjectPath);
    return handOver(bus, arguments);
}

} // namespace kestrow::runner
