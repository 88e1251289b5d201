// The command line of kestrow-vpn: which launches are commands, what each asks for, and what status
// prints and exits with for what the running client answers.
#include "control/CommandLine.h"

#include <QTest>

using namespace kestrow::runner;

namespace {

// The invocation as one word and its detail, so a table can name what it expects.
QString described(const Invocation& invocation) {
    if (std::holds_alternative<LaunchClient>(invocation))
        return "launch";
    if (std::holds_alternative<ShowUsage>(invocation))
        return "help";
    if (std::holds_alternative<StatusCommand>(invocation))
        return "status";
    // A connect without a node gives "connect " with the trailing space, which is what the table
    // expects for the bare command.
    if (const auto* connect = std::get_if<ConnectCommand>(&invocation))
        return "connect " + connect->node;
    if (std::holds_alternative<DisconnectCommand>(invocation))
        return "disconnect";
    // Reached by whatever alternative is left, so a new kind of invocation would show up as a
    // usage error until it gets its own branch above.
    return "usage error";
}

} // namespace

class CommandLineTest : public QObject {
    Q_OBJECT
private slots:
    // The two expectations are independent: "command" is what isCommand says and "invocation" is
    // what parse makes of the same arguments. A usage error can therefore occur on either side, as
    // "--automation" without a path and "restart" show.
    void parsesEachLaunch_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("command");
        QTest::addColumn<QString>("invocation");
        QTest::newRow("nothing") << QStringList() << false << "launch";
        QTest::newRow("automation socket") << QStringList{"--automation", "/run/a.sock"} << false << "launch";
        QTest::newRow("automation without a path") << QStringList{"--automation"} << false << "usage error";
        // An unknown option is not a command, whereas an unknown word such as "restart" is one. Of
        // the launches that begin with an option, only the help forms count as commands in this
        // table.
        QTest::newRow("unknown option") << QStringList{"--frobnicate"} << false << "usage error";
        QTest::newRow("help") << QStringList{"--help"} << true << "help";
        QTest::newRow("short help") << QStringList{"-h"} << true << "help";
        QTest::newRow("help with more") << QStringList{"--help", "status"} << true << "usage error";
        QTest::newRow("status") << QStringList{"status"} << true << "status";
        QTest::newRow("status with more") << QStringList{"status", "--all"} << true << "usage error";
        QTest::newRow("connect") << QStringList{"connect"} << true << "connect ";
        QTest::newRow("connect to a node")
            << QStringList{"connect", "--node", "de-fra-1"} << true << "connect de-fra-1";
        QTest::newRow("connect to a node, joined")
            << QStringList{"connect", "--node=nl-ams-1"} << true << "connect nl-ams-1";
        QTest::newRow("node without its id") << QStringList{"connect", "--node"} << true << "usage error";
        // An empty id is refused rather than read as a connect without a node, which would give
        // "connect " here.
        QTest::newRow("node with an empty id") << QStringList{"connect", "--node="} << true << "usage error";
        // The word after "--node" is not taken blindly: one that looks like an option counts as a
        // missing id.
        QTest::newRow("node id that is an option")
            << QStringList{"connect", "--node", "--fast"} << true << "usage error";
        QTest::newRow("connect with an unknown option")
            << QStringList{"connect", "--fast"} << true << "usage error";
        // A repeated option is an error, so neither the first nor the last node silently wins.
        QTest::newRow("connect to two nodes")
            << QStringList{"connect", "--node", "a", "--node", "b"} << true << "usage error";
        QTest::newRow("disconnect") << QStringList{"disconnect"} << true << "disconnect";
        QTest::newRow("disconnect with more") << QStringList{"disconnect", "now"} << true << "usage error";
        QTest::newRow("unknown command") << QStringList{"restart"} << true << "usage error";
        QTest::newRow("commands are case-sensitive") << QStringList{"Status"} << true << "usage error";
    }
    void parsesEachLaunch() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, command);
        QFETCH(QString, invocation);
        QCOMPARE(CommandLine::isCommand(arguments), command);
        QCOMPARE(described(CommandLine::parse(arguments)), invocation);
    }

    // Only "protected" exits with 0. The other states in the table exit with 3, so a script can
    // tell them apart without reading the lines.
    void printsTheStatus_data() {
        QTest::addColumn<QVariantMap>("status");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("exitCode");
        // The uptime is in seconds: 3 * 3600 + 25 * 60 + 7 = 12307, printed as 03:25:07. The node
        // id is part of the status but has no line in the expected output.
        const QVariantMap connected{{"state", "protected"},
                                    {"server", "Germany, Frankfurt"},
                                    {"node", "de-fra-1"},
                                    {"protocol", "Solvane Protocol"},
                                    {"uptime", qint64(3 * 3600 + 25 * 60 + 7)}};
        QTest::newRow("protected") << connected
                                   << QStringList{"state: protected", "server: Germany, Frankfurt",
                                                  "protocol: Solvane Protocol", "uptime: 03:25:07"}
                                   << 0;
        QVariantMap longUp = connected;
        // 360059 seconds print as 100:00:59. Hours do not roll over into days and may grow past
        // two digits, while minutes and seconds stay padded to two.
        longUp["uptime"] = qint64(100 * 3600 + 59);
        QTest::newRow("hours past a day") << longUp
                                          << QStringList{"state: protected", "server: Germany, Frankfurt",
                                                         "protocol: Solvane Protocol", "uptime: 100:00:59"}
                                          << 0;
        // These statuses carry nothing but the state, and the output must then be that one line,
        // with no empty server, protocol or uptime lines.
        for (const char* state : {"connecting", "disconnecting", "exposed"})
            QTest::newRow(state) << QVariantMap{{"state", state}} << QStringList{QString("state: ") + state}
                                 << 3;
        // The error text is left out of the lines and does not change the exit code, which stays
        // the 3 of any "exposed" status.
        QTest::newRow("a failure is not printed by status")
            << QVariantMap{{"state", "exposed"}, {"error", "Connection failed. Please try again."}}
            << QStringList{"state: exposed"} << 3;
    }
    void printsTheStatus() {
        QFETCH(QVariantMap, status);
        QFETCH(QStringList, lines);
        QFETCH(int, exitCode);
        // The lines and the exit code come from separate calls on the same status, so each row
        // checks that the two agree.
        QCOMPARE(CommandLine::statusLines(status), lines);
        QCOMPARE(CommandLine::statusExitCode(status), exitCode);
    }
};

QTEST_GUILESS_MAIN(CommandLineTest)
#include "CommandLineTest.moc"
