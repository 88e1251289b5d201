/*
 * Turns the argument list into one Invocation and formats the texts and exit codes that the
 * commands report. isCommand looks only at the first argument, while parse checks the whole list
 * and returns a mistake as a UsageError value, so a caller handles it as one more alternative. The
 * status functions read a map keyed by the control contract and treat an absent state as not
 * protected. Nothing here keeps state or prints.
 */
#include "CommandLine.h"

#include "channel/contract/ControlChannelContract.h"

namespace kestrow::runner {

namespace {

namespace status = channel::control::status;

const QString kNodeOption = QStringLiteral("--node");

// Accepts no options, "--node ID" as two arguments, or "--node=ID" as one. Anything else is an
// error, so a repeated option or a stray word is reported rather than dropped.
Invocation parseConnect(const QStringList& options) {
    if (options.isEmpty())
        return ConnectCommand{};
    QString node;
    if (options.size() == 2 && options[0] == kNodeOption)
        node = options[1];
    else if (options.size() == 1 && options[0].startsWith(kNodeOption + QLatin1Char('=')))
        node = options[0].mid(kNodeOption.size() + 1);
    else if (options.size() == 1 && options[0] == kNodeOption)
        return UsageError{QStringLiteral("--node needs the id of a server")};
    else
        return UsageError{QStringLiteral("connect takes only --node ID, not \"%1\"").arg(options.join(u' '))};
    // An empty node in ConnectCommand means the usual server, so "--node=" must stop here or it
    // would silently pass for that. The dash test catches "--node --help", where an option stands
    // in the place of the id.
    if (node.isEmpty() || node.startsWith(u'-'))
        return UsageError{QStringLiteral("--node needs the id of a server")};
    return ConnectCommand{node};
}

Invocation withoutOptions(const QString& command, const QStringList& options, Invocation invocation) {
    if (!options.isEmpty())
        return UsageError{QStringLiteral("%1 takes no arguments").arg(command)};
    return invocation;
}

} // namespace

Invocation CommandLine::parse(const QStringList& arguments) {
    if (arguments.isEmpty())
        return LaunchClient{};
    const QString& first = arguments.first();
    const QStringList rest = arguments.mid(1);
    if (first == QStringLiteral("--help") || first == QStringLiteral("-h"))
        return withoutOptions(first, rest, ShowUsage{});
    if (first == QStringLiteral("status"))
        return withoutOptions(first, rest, StatusCommand{});
    if (first == QStringLiteral("disconnect"))
        return withoutOptions(first, rest, DisconnectCommand{});
    if (first == QStringLiteral("connect"))
        return parseConnect(rest);
    if (first == QStringLiteral("--automation")) {
        if (rest.size() != 1 || rest[0].isEmpty())
            return UsageError{QStringLiteral("--automation needs a socket path and nothing after it")};
        // The path is only checked here; LaunchClient does not carry it.
        return LaunchClient{};
    }
    if (first.startsWith(u'-'))
        return UsageError{QStringLiteral("unknown option \"%1\"").arg(first)};
    return UsageError{QStringLiteral("unknown command \"%1\"").arg(first)};
}

bool CommandLine::isCommand(const QStringList& arguments) {
    if (arguments.isEmpty())
        return false;
    const QString& first = arguments.first();
    // A word that parse does not know, such as "foo", still counts as a command, while an unknown
    // option such as "--foo" does not.
    return !first.startsWith(u'-') || first == QStringLiteral("--help") || first == QStringLiteral("-h");
}

// The exit statuses are written out by hand, so a change to the exitCode constants has to be
// repeated in this text.
QString CommandLine::usage() {
    return QStringLiteral(
        "Usage: kestrow-vpn [COMMAND]\n"
        "\n"
        "Without a command, starts Kestrow VPN, or shows the window of the one already running.\n"
        "\n"
        "Commands, sent to the running Kestrow VPN:\n"
        "  status              print the connection's state, and its server, protocol and uptime when\n"
        "                      connected; exit status 0 when protected, 3 when not\n"
        "  connect [--node ID] connect to the usual server, or to the server with that id, and wait\n"
        "                      until protected\n"
        "  disconnect          disconnect and wait until the connection is down\n"
        "\n"
        "Options:\n"
        "  -h, --help          print this help\n"
        "\n"
        "Exit status: 0 done, 1 the request did not succeed, 2 a wrong command line or Kestrow VPN is\n"
        "not running, 3 not protected (status).\n");
}

QStringList CommandLine::statusLines(const QVariantMap& status) {
    QStringList lines{QStringLiteral("state: ") + status.value(status::kState).toString()};
    if (status.value(status::kState).toString() != channel::control::state::kProtected)
        return lines;
    if (status.contains(status::kServer))
        lines << QStringLiteral("server: ") + status.value(status::kServer).toString();
    if (status.contains(status::kProtocol))
        lines << QStringLiteral("protocol: ") + status.value(status::kProtocol).toString();
    if (status.contains(status::kUptime))
        lines << QStringLiteral("uptime: ") + clockText(status.value(status::kUptime).toLongLong());
    return lines;
}

int CommandLine::statusExitCode(const QVariantMap& status) {
    return status.value(status::kState).toString() == channel::control::state::kProtected
               ? exitCode::kDone
               : exitCode::kNotProtected;
}

// A negative count is shown as 00:00:00. For 3725 the parts are 3725 / 3600 = 1, 62 % 60 = 2 and
// 3725 % 60 = 5, giving 01:02:05. Two digits are a minimum width, so 360000 gives 100:00:00.
QString CommandLine::clockText(qint64 seconds) {
    const auto twoDigits = [](qint64 value) {
        return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
    };
    seconds = std::max<qint64>(seconds, 0);
    return twoDigits(seconds / 3600) + u':' + twoDigits(seconds / 60 % 60) + u':' + twoDigits(seconds % 60);
}

} // namespace kestrow::runner
