// One client per desktop session: the first launch exports the control object and owns the bus name;
// a later one finds the name taken and hands its arguments to the running client instead, before it makes
// a window, loads App or starts a host thread.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>

namespace kestrow::runner {

class SingleInstance {
public:
    enum class Outcome {
        // This process owns the name and serves the control object.
        Owner,
        // The running client was asked to show itself; this process has nothing more to do.
        HandedOver,
        // The name is taken, but its owner did not take the hand-over; `detail` says why.
        HandOverFailed,
        // No session bus, or it refused the name for another reason: this process runs on alone, without
        // command-line control; `detail` says why.
        Alone,
    };

    struct Claim {
        Outcome outcome;
        QString detail;
    };

    // Exports `service` (a ControlService) at the control object's path, then asks for the name with the
    // flags that fail when it is taken.
    static Claim claim(QObject* service, const QStringList& arguments,
                       QDBusConnection bus = QDBusConnection::sessionBus());
};

} // namespace kestrow::runner
