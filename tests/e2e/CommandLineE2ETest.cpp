// The command line against the real client, run as a separate process on the client's session bus as in
// another terminal of its desktop: status, connect and disconnect agree with the home screen's dial and go
// through its connection controller to the helper daemon, and only for a signed-in user; a second launch
// leaves the one client and shows its window. And the program's own answers where there is no client to ask,
// or a wrong command line.
#include "ClientSession.h"
#include "ClientSteps.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace kestrow::testing;
using namespace std::chrono_literals;

namespace {

// Text for a failed check. The exit code is filled in first and both outputs together in one call,
// so a percent sign and digit printed by the program are not taken for a placeholder.
QByteArray described(const ClientSession::CommandRun& run) {
    return QStringLiteral("exit %1\nout: %2\nerr: %3").arg(run.exitCode).arg(run.out, run.err).toUtf8();
}

} // namespace

// The two tests that need the namespace ask for it themselves. A skip in initTestCase would also
// skip answersWithoutAClient, which can run without it.
class CommandLineE2ETest : public QObject {
    Q_OBJECT
private slots:
    // One session carries the whole sequence, and later steps rest on the state and the request
    // counts left by earlier ones, so their order matters.
    void controlsTheRunningClient() {
        if (const std::optional<QString> reason = ClientSession::unavailableReason())
            QSKIP(qPrintable(*reason));
        const std::unique_ptr<ClientSession> session = signedInSession({.helper = true});
        if (!session)
            return;
        AutomationClient& client = session->automation();

        // Exit code 3 means that a client answered but is not connected. The same command gives 0
        // once the tunnel is up, and 2 when there is no client.
        const ClientSession::CommandRun idle = session->runBesideClient({"status"});
        QVERIFY2(idle.exitCode == 3 && idle.out == "state: exposed\n", described(idle));
        // The refused id must leave the dial alone. The count of exactly one successful connect
        // request further down also shows that this attempt added none.
        const ClientSession::CommandRun unknown =
            session->runBesideClient({"connect", "--node", "xx-nowhere-9"});
        QVERIFY2(unknown.exitCode == 1 &&
                     unknown.err.contains("There is no server with the id \"xx-nowhere-9\""),
                 described(unknown));
        QCOMPARE(textOf(client, "homeStatusLabel"), QString("EXPOSED"));

        const ClientSession::CommandRun connect = session->runBesideClient({"connect"});
        QVERIFY2(connect.exitCode == 0 && connect.out.startsWith("connecting…\nstate: protected\n"),
                 described(connect));
        expectHomeStatus(client, "PROTECTED");
        // A failed check inside a helper returns only from that helper, so the test has to stop
        // itself here.
        if (QTest::currentTestFailed())
            return;
        // The dial's controller asked the backend, once.
        QCOMPARE(session->devServer().output().count("POST /api/v1/connections/connect 200"), 1);
        const ClientSession::CommandRun status = session->runBesideClient({"status"});
        QVERIFY2(status.exitCode == 0, described(status));
        // Without SkipEmptyParts the newline ending the last line would add a fifth, empty entry.
        // The size is compared before lines[3] is read, because a failed QCOMPARE leaves the
        // function.
        const QStringList lines = status.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0], QString("state: protected"));
        QCOMPARE(lines[1], "server: " + textOf(client, "homeLocationText"));
        QCOMPARE(lines[2], "protocol: " + textOf(client, "homeProtocolBadge"));
        // Only the form is compared, since the clock runs on between calls: 00:00:07 passes, 0:07
        // does not.
        QVERIFY2(QRegularExpression("^uptime: \\d\\d:\\d\\d:\\d\\d$").match(lines[3]).hasMatch(),
                 qPrintable(lines[3]));

        // A node by its id, as a pick on the location screen: the running tunnel switches over to it.
        const ClientSession::CommandRun pick =
            session->runBesideClient({"connect", "--node", "nl-ams-1-vless"});
        QVERIFY2(pick.exitCode == 0 && pick.out.contains("state: protected\n"), described(pick));
        // The log is counted from the start of the session: one request from the plain connect and
        // one from this pick make 2.
        QCOMPARE(session->devServer().output().count("POST /api/v1/connections/connect 200"), 2);
        QCOMPARE(textOf(client, "homeLocationText"), QString("NL"));
        QVERIFY(session->runBesideClient({"status"}).out.contains("server: NL\n"));

        const ClientSession::CommandRun off = session->runBesideClient({"disconnect"});
        // Disconnect succeeds with 0 although it prints the same state for which status returns 3
        // just below.
        QVERIFY2(off.exitCode == 0 && off.out == "state: exposed\n", described(off));
        expectHomeStatus(client, "EXPOSED");
        const ClientSession::CommandRun after = session->runBesideClient({"status"});
        QVERIFY2(after.exitCode == 3 && after.out == "state: exposed\n", described(after));

        // No arguments makes this an ordinary launch. It has to end by itself with 0, leaving one
        // client process whose own log records the request.
        const ClientSession::CommandRun second = session->runBesideClient({});
        QVERIFY2(second.exitCode == 0, described(second));
        QCOMPARE(session->clientPids().size(), 1);
        QVERIFY2(session->clientOutput().contains("another launch asked for the window"),
                 session->clientOutput().constData());
        QCOMPARE(textOf(client, "homeStatusLabel"), QString("EXPOSED"));
    }

    void refusesToConnectBeforeSignIn() {
        if (const std::optional<QString> reason = ClientSession::unavailableReason())
            QSKIP(qPrintable(*reason));
        QString error;
        const std::unique_ptr<ClientSession> session = ClientSession::open({}, error);
        QVERIFY2(session, qPrintable(error));
        const std::optional<QString> notStarted = session->startClient();
        QVERIFY2(!notStarted, qPrintable(notStarted.value_or(QString())));

        const ClientSession::CommandRun refused = session->runBesideClient({"connect"});
        QVERIFY2(refused.exitCode == 1 && refused.err == "kestrow-vpn: Sign in to Kestrow VPN first.\n",
                 described(refused));
        // Matched without method or status, so even a request the backend had turned down would
        // fail this.
        QVERIFY(!session->devServer().output().contains("/connections/connect"));
    }

    // Without the namespace: nothing here needs the network or a running client.
    void answersWithoutAClient_data() {
        // An expected "out" is the start of standard output, and an empty one demands that nothing
        // was printed. An expected "err" may stand anywhere in the error stream, so an empty one
        // checks nothing there.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("sessionBus");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("status, no client on the bus") << QStringList{"status"} << true << 2 << ""
                                                      << "kestrow-vpn: Kestrow VPN is not running\n";
        QTest::newRow("connect, no bus at all")
            << QStringList{"connect"} << false << 2 << ""
            << "kestrow-vpn: Kestrow VPN is not running (there is no session bus";
        QTest::newRow("help") << QStringList{"--help"} << true << 0 << "Usage: kestrow-vpn [COMMAND]"
                              << "";
        QTest::newRow("unknown command") << QStringList{"restart"} << true << 2 << ""
                                         << "kestrow-vpn: unknown command \"restart\"\n\nUsage: kestrow-vpn";
        QTest::newRow("disconnect with an option") << QStringList{"disconnect", "--now"} << true << 2 << ""
                                                   << "kestrow-vpn: disconnect takes no arguments\n\nUsage:";
    }
    void answersWithoutAClient() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, sessionBus);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const QString program = QCoreApplication::applicationDirPath() + "/kestrow-vpn";
        QProcess command;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Replaces the address inherited from the desktop, so that a client running there cannot
        // answer. With sessionBus set, dbus-run-session starts a fresh bus and gives its address
        // to the program instead.
        environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kestrow-bus");
        command.setProcessEnvironment(environment);
        // The "--" ends the options of dbus-run-session, so that "--help" reaches the program. The
        // exit code read below is then the program's own, passed on by dbus-run-session.
        if (sessionBus)
            command.start("dbus-run-session", QStringList{"--", program} + arguments);
        else
            command.start(program, arguments);
        // Also false when the process could not be started, so the exit code is read only after a
        // real run.
        QVERIFY(command.waitForFinished(60000));
        QCOMPARE(command.exitCode(), exitCode);
        const QString printed = QString::fromUtf8(command.readAllStandardOutput());
        // The bus daemon may say something of its own on the error stream.
        const QString complained = QString::fromUtf8(command.readAllStandardError());
        QVERIFY2(out.isEmpty() ? printed.isEmpty() : printed.startsWith(out), qPrintable(printed));
        QVERIFY2(complained.contains(err), qPrintable(complained));
    }
};

QTEST_GUILESS_MAIN(CommandLineE2ETest)
#include "CommandLineE2ETest.moc"
