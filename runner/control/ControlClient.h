// The commands of the command line, run against the client that owns the control name on the session
// bus: status prints what the dial shows; connect and disconnect ask for the change and then wait, within
// a bound and saying so, until the dial shows it done. Blocking calls: it runs without a window, in a
// process of its own.
#pragma once

#include "CommandLine.h"

#include <QDBusConnection>
#include <QTextStream>
#include <chrono>
#include <optional>

namespace kestrow::runner {

class ControlClient {
public:
    struct Limits {
        // A first connect may include the helper's installation, with its password prompt.
        std::chrono::milliseconds connect{std::chrono::seconds(90)};
        std::chrono::milliseconds disconnect{std::chrono::seconds(30)};
        std::chrono::milliseconds poll{200};
    };

    ControlClient(QDBusConnection bus, QTextStream& out, QTextStream& err, Limits limits);

    // The process's exit status for one of the commands.
    int run(const Invocation& command);

private:
    int status();
    int connect(const QString& node);
    int disconnect();
    // Nothing, with the reason on the error stream, when the bus or the client does not answer.
    std::optional<QVariantMap> readStatus();
    bool call(const QString& method, const QVariantList& arguments);
    // Why nobody answers, when no client owns the name; nothing when one does.
    std::optional<QString> absence();
    void printStatus(const QVariantMap& status);

    QDBusConnection bus_;
    QTextStream& out_;
    QTextStream& err_;
    Limits limits_;
};

} // namespace kestrow::runner
