// The daemon's command line as the installer chooses it, and which unit runs it: the packaged unit must
// run exactly what the installer would start from the installed folder, or the installer writes a second
// unit of its own.
#include "HelperService.h"

#include <QFile>
#include <QTest>
#include <string>
#include <variant>
#include <vector>

using namespace kestrow::helper;

namespace {

using Command = std::vector<std::string>;

// The folder comes from the build and stands for where the packaged daemon is installed. The
// packaged unit must name the same path, or its row below fails.
const std::string kInstalled = KESTROW_INSTALLED_ENGINES_DIR;
// Part of each command built here, so the packaged unit has to name the same state directory to
// count as running it.
const std::string kState = "/var/lib/kestrow-vpn";

// Reduces the choice to a plain command for the unit table. When no engine is configured the
// result is empty, which tellsWhichUnitRunsTheCommand rejects before it compares anything.
Command commandFor(const std::string& enginesDir, bool engineConfigPresent, bool simulatedEngineBuilt) {
    const auto chosen = daemonCommand(enginesDir, kState, engineConfigPresent, simulatedEngineBuilt);
    return std::holds_alternative<Command>(chosen) ? std::get<Command>(chosen) : Command{};
}

// An unreadable file gives empty text. That does not go unnoticed, because the row with the
// installed daemon expects the unit to run the command.
QByteArray packagedUnit() {
    QFile file(QStringLiteral(KESTROW_PACKAGED_UNIT_FILE));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The macro has to stand outside any namespace, hence its place below the anonymous one. It lets a
// whole command be a table column.
Q_DECLARE_METATYPE(Command)

class HelperServiceTest : public QObject {
    Q_OBJECT

private slots:
    void choosesTheEngines_data() {
        QTest::addColumn<bool>("engineConfigPresent");
        QTest::addColumn<bool>("simulatedEngineBuilt");
        QTest::addColumn<Command>("engineArguments");
        const Command configured = {"--engine-config", "/opt/engines/engines.conf"};
        // A configuration wins even where the simulated engine is built in; the simulation is used
        // only when there is no configuration.
        QTest::newRow("configuration, simulated engine built") << true << true << configured;
        QTest::newRow("configuration, release build") << true << false << configured;
        QTest::newRow("no configuration, simulated engine built")
            << false << true << Command{"--engine", "simulate"};
        // The empty list marks the row in which no command may be produced at all.
        QTest::newRow("no configuration, release build") << false << false << Command{};
    }
    void choosesTheEngines() {
        QFETCH(bool, engineConfigPresent);
        QFETCH(bool, simulatedEngineBuilt);
        QFETCH(Command, engineArguments);
        // The presence of the configuration is passed in as a flag, so the folder need not exist
        // on the machine that runs the test.
        const auto chosen = daemonCommand("/opt/engines", kState, engineConfigPresent, simulatedEngineBuilt);
        if (engineArguments.empty()) {
            QVERIFY(std::holds_alternative<NoEngineConfigured>(chosen));
            QCOMPARE(std::get<NoEngineConfigured>(chosen).message,
                     std::string("no VPN engine is configured: /opt/engines/engines.conf does not exist"));
            // There is no command to compare in this case, and std::get<Command> would throw.
            return;
        }
        // The whole vector is compared, so the order counts as well: daemon, state directory, then
        // the arguments for the engine.
        Command expected = {"/opt/engines/kestrow-helperd", "--state-dir", kState};
        expected.insert(expected.end(), engineArguments.begin(), engineArguments.end());
        QCOMPARE(std::get<Command>(chosen), expected);
    }

    void tellsWhichUnitRunsTheCommand_data() {
        QTest::addColumn<QByteArray>("unit");
        QTest::addColumn<Command>("command");
        QTest::addColumn<bool>("runs");
        QTest::addColumn<bool>("installers");
        // The command of a release build with a configuration present, which is the one the
        // packaged unit has to match.
        const Command installed = commandFor(kInstalled, true, false);
        QTest::newRow("packaged unit, installed daemon") << packagedUnit() << installed << true << false;
        QTest::newRow("packaged unit, a build folder's daemon")
            << packagedUnit() << commandFor("/run/kestrow-dev/engines", true, true) << false << false;
        // The daemon is the same as the installed one and only the engine arguments differ, so the
        // match must cover the complete command and not just the program.
        QTest::newRow("packaged unit, simulated engine")
            << packagedUnit() << commandFor(kInstalled, false, true) << false << false;
        // The unit text written by daemonUnit() must be read back by unitRuns() as the same
        // command. It must also be recognised as the installer's own, which the packaged unit is
        // not, even though both run this command.
        QTest::newRow("installer's unit")
            << QByteArray::fromStdString(daemonUnit(installed)) << installed << true << true;
        // A unit without a start command runs nothing and must give false rather than match by
        // accident.
        QTest::newRow("no ExecStart")
            << QByteArray("[Service]\nRestart=on-failure\n") << installed << false << false;
    }
    void tellsWhichUnitRunsTheCommand() {
        QFETCH(QByteArray, unit);
        QFETCH(Command, command);
        QFETCH(bool, runs);
        QFETCH(bool, installers);
        // Guards the table itself: an empty command would mean that commandFor() got no command,
        // and the rows expecting false could then pass for the wrong reason.
        QVERIFY(!command.empty());
        QCOMPARE(unitRuns(unit.toStdString(), command), runs);
        QCOMPARE(isInstallersUnit(unit.toStdString()), installers);
    }
};

QTEST_GUILESS_MAIN(HelperServiceTest)
#include "HelperServiceTest.moc"
