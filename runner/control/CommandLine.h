// What a launch of kestrow-vpn asks for: the client itself (started, or raised when one runs), or one of
// the commands that control the running client over the session bus; and the texts the commands print.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <variant>

namespace kestrow::runner {

namespace exitCode {
inline constexpr int kDone = 0;
// A connect or disconnect that did not get there, or the client refused the request.
inline constexpr int kFailed = 1;
// A command line that is not understood, or no client running to ask.
inline constexpr int kUsage = 2;
// `status` of a client that is not protected.
inline constexpr int kNotProtected = 3;
} // namespace exitCode

struct LaunchClient {};
struct ShowUsage {};
struct StatusCommand {};
struct ConnectCommand {
    // Empty for the usual choice.
    QString node;
};
struct DisconnectCommand {};
struct UsageError {
    QString message;
};

using Invocation =
    std::variant<LaunchClient, ShowUsage, StatusCommand, ConnectCommand, DisconnectCommand, UsageError>;

class CommandLine {
public:
    // The arguments after the program's name. The client's own are its automation socket
    // (--automation PATH), which only tests use.
    static Invocation parse(const QStringList& arguments);
    // Whether the arguments, as the process got them, name a command (or ask for help) rather than the
    // client: decided before Qt takes its own options, because a command runs without a window.
    static bool isCommand(const QStringList& arguments);
    static QString usage();

    // What `status` prints: "state: …", and while protected "server: …", "protocol: …" and
    // "uptime: HH:MM:SS" for what the map holds of them.
    static QStringList statusLines(const QVariantMap& status);
    static int statusExitCode(const QVariantMap& status);
    // HH:MM:SS, the hours not wrapped at 24.
    static QString clockText(qint64 seconds);
};

} // namespace kestrow::runner
