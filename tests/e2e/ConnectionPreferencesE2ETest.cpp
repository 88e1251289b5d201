// The split-tunnelling screen and the auto-connect triggers of the real client, driven through its
// automation socket against the devserver and the helper daemon: an application installed in the user's
// applications folder is listed, and choosing it puts its executable into the engine configuration the
// helper reads at the next connect — and out again at the one after; "Reconnect on Restart" writes the
// desktop's autostart entry and removes it.
#include "ClientSession.h"
#include "ClientSteps.h"
#include "helper/HelperFixture.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace kestrow::testing;
using json = nlohmann::ordered_json;

namespace {

const QString kExecutable = QStringLiteral("pixelcut-editor");

// The names the tunnel's engine lets past it, from the configuration the helper read for the last connect.
QStringList bypassingProcesses(ClientSession& session) {
    QFile file(session.helper()->controlPath("solvane.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("(no configuration)")};
    const json config = json::parse(file.readAll().toStdString(), nullptr, false);
    QStringList names;
    if (!config.is_object() || !config.contains("route"))
        return names;
    for (const json& rule : config["route"].value("rules", json::array())) {
        for (const json& name : rule.value("process_name", json::array()))
            names << QString::fromStdString(name.get<std::string>());
    }
    return names;
}

} // namespace

class ConnectionPreferencesE2ETest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (const std::optional<QString> reason = ClientSession::unavailableReason())
            QSKIP(qPrintable(*reason));
    }

    void aChosenApplicationBypassesTheNextConnection() {
        const std::unique_ptr<ClientSession> session =
            signedInSession({.helper = true, .systemLocale = "en_US.UTF-8"});
        if (!session)
            return;
        installApplication(*session);
        AutomationClient& client = session->automation();
        openSettings(client);
        clickWhenShown(client, "settingsSplitTunneling");
        const AutomationClient::Poll on =
            client.waitFor("settingsSplitTunneling", "checked", isTrue, kSettleLimit);
        QVERIFY2(on.satisfied, describe(on.lastAnswer));

        for (const bool bypass : {true, false}) {
            chooseApplication(*session, bypass);
            if (QTest::currentTestFailed())
                return;
            clickWhenShown(client, "splitTunnelBack");
            QCOMPARE(route(client, "/settings", "/settings/split-tunnel"), QStringList({"/settings"}));
            clickWhenShown(client, "settingsBack");
            QCOMPARE(route(client, "/home", "/settings"), QStringList({"/home"}));

            clickWhenShown(client, "homeDial");
            expectHomeStatus(client, "PROTECTED");
            if (QTest::currentTestFailed())
                return;
            QCOMPARE(bypassingProcesses(*session).contains(kExecutable), bypass);
            clickWhenShown(client, "homeDial");
            expectHomeStatus(client, "EXPOSED");
            openSettings(client);
        }
    }

    void reconnectOnRestartIsTheAutostartEntry() {
        const std::unique_ptr<ClientSession> session =
            signedInSession({.helper = false, .systemLocale = "en_US.UTF-8"});
        if (!session)
            return;
        AutomationClient& client = session->automation();
        const QString entry = session->home() + "/.config/autostart/kestrow-vpn.desktop";
        openSettings(client);
        for (const bool wanted : {true, false}) {
            clickWhenShown(client, "tileReconnectOnRestart");
            const AutomationClient::Poll shown = client.waitFor(
                "tileReconnectOnRestart", "checked", [&](const json& on) { return on == wanted; },
                kSettleLimit);
            QVERIFY2(shown.satisfied, describe(shown.lastAnswer));
            QTRY_COMPARE_WITH_TIMEOUT(QFile::exists(entry), wanted, 10000);
            if (wanted) {
                keepScreen(*session, "settings-preference-tiles.png");
                QFile file(entry);
                QVERIFY(file.open(QIODevice::ReadOnly));
                QVERIFY(file.readAll().contains("Exec="));
            }
        }
    }

private:
    // A desktop entry in the user's own applications folder with its icon beside the program, as a
    // self-contained application installed for one user leaves them.
    void installApplication(const ClientSession& session) {
        const QString program = session.home() + "/.local/share/pixelcut";
        const QString entries = session.home() + "/.local/share/applications";
        QVERIFY(QDir().mkpath(program) && QDir().mkpath(entries));
        QFile icon(program + "/pixelcut.svg");
        QVERIFY(icon.open(QIODevice::WriteOnly));
        icon.write("<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64'>"
                   "<rect x='4' y='4' width='56' height='56' rx='14' fill='#7C3AED'/>"
                   "<circle cx='32' cy='32' r='14' fill='#FDE68A'/></svg>");
        QFile entry(entries + "/org.example.Pixelcut.desktop");
        QVERIFY(entry.open(QIODevice::WriteOnly));
        entry.write(
            "[Desktop Entry]\nType=Application\nName=Pixelcut Photo Editor\nExec=" + program.toUtf8() + "/" +
            kExecutable.toUtf8() + " %F\nIcon=" + icon.fileName().toUtf8() + "\n");
    }

    // On the split-tunnelling screen, found by a search: the system's own applications list too.
    void chooseApplication(ClientSession& session, bool bypass) {
        AutomationClient& client = session.automation();
        clickWhenShown(client, "settingsChooseApps");
        QCOMPARE(route(client, "/settings/split-tunnel", "/settings"),
                 QStringList({"/settings/split-tunnel"}));
        fillWhenShown(client, {{"splitTunnelSearch", "pixelcut"}});
        const QString row = "splitApp_" + kExecutable;
        const AutomationClient::Poll listed = client.waitForVisible(row, kSettleLimit);
        QVERIFY2(listed.satisfied, describe(listed.lastAnswer));
        QCOMPARE(isTrue(value(client, row, "checked")), !bypass);
        // The host drew the entry's own icon; no letter stands in for it.
        QVERIFY(isTrue(client.visible("splitIcon_" + kExecutable).value("value", json())));
        clickWhenShown(client, row);
        const AutomationClient::Poll chosen = client.waitFor(
            row, "checked", [&](const json& on) { return on == bypass; }, kSettleLimit);
        QVERIFY2(chosen.satisfied, describe(chosen.lastAnswer));
        keepScreen(session, bypass ? "split-tunnel-chosen.png" : "split-tunnel-unchosen.png");
    }
};

QTEST_GUILESS_MAIN(ConnectionPreferencesE2ETest)
#include "ConnectionPreferencesE2ETest.moc"
