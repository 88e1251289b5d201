// The account screens of the real client, driven through its automation socket against the devserver:
// this machine in the device list under its host name, the current session in the session list, ending
// every other session after a second sign-in made straight at the backend, and a profile save whose new
// names reach the profile drawer. Each screen is kept as a screenshot.
#include "ClientSession.h"
#include "ClientSteps.h"
#include "SignedHttp.h"

#include <QFile>
#include <QSysInfo>
#include <QTest>
#include <thread>

using namespace kestrow::testing;
using json = nlohmann::ordered_json;

namespace {

// What the device list should call this machine: its pretty host name when it has one, else its host name.
QString thisMachinesName() {
    QFile info("/etc/machine-info");
    if (info.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : info.readAll().split('\n')) {
            if (line.startsWith("PRETTY_HOSTNAME=")) {
                const QString value = QString::fromUtf8(line.mid(16)).trimmed().remove('"');
                if (!value.isEmpty())
                    return value;
            }
        }
    }
    return QSysInfo::machineHostName();
}

// The rows a list shows, as its model holds them.
json rows(AutomationClient& client, const QString& list) {
    return value(client, list, "model");
}

// Waits until the list shows `count` rows.
void expectRows(AutomationClient& client, const QString& list, int count) {
    const AutomationClient::Poll counted = client.waitFor(
        list, "count", [count](const json& shown) { return shown == count; }, kRouteLimit);
    QVERIFY2(counted.satisfied, describe(counted.lastAnswer));
}

// Runs a call against the devserver from inside the session's network namespace, signed in with the
// demo account as another device would be.
template <typename Call>
std::invoke_result_t<Call, SignedHttp&> atTheBackend(ClientSession& session, Call call) {
    std::invoke_result_t<Call, SignedHttp&> result{};
    std::thread worker([&] {
        session.network().enterOnCurrentThread();
        SignedHttp http(session.devServer());
        if (http.login(DevServerProcess::kDemoEmail, DevServerProcess::kDemoPassword))
            result = call(http);
    });
    worker.join();
    return result;
}

std::optional<Session> signInElsewhere(ClientSession& session) {
    std::optional<Session> signedIn;
    std::thread worker([&] {
        session.network().enterOnCurrentThread();
        SignedHttp http(session.devServer());
        signedIn = http.login(DevServerProcess::kDemoEmail, DevServerProcess::kDemoPassword);
    });
    worker.join();
    return signedIn;
}

} // namespace

class AccountE2ETest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (const std::optional<QString> reason = ClientSession::unavailableReason())
            QSKIP(qPrintable(*reason));
    }

    void thisMachineIsListedAsTheCurrentDevice() {
        const std::unique_ptr<ClientSession> session = signedInSession();
        if (!session)
            return;
        AutomationClient& client = session->automation();
        openFromDrawer(client, "drawerDevices", "/settings/devices");
        expectRows(client, "devicesList", 1);
        if (QTest::currentTestFailed())
            return;
        const json device = rows(client, "devicesList").at(0);
        QCOMPARE(QString::fromStdString(device.value("name", "")), thisMachinesName());
        QCOMPARE(device.value("platform", ""), "LINUX");
        QVERIFY2(device.value("current", false), describe(device));
        QCOMPARE(textOf(client, "devicesCount"), QString("1 device registered"));
        // This machine cannot be removed from here.
        const QString remove = "deviceRemove_" + QString::fromStdString(device.value("id", ""));
        QVERIFY(!client.visible(remove).value("value", true));
        keepScreen(*session, "e2e-devices.png");
    }

    // Ending the other sessions keeps only this one, and the backend agrees.
    void endingAllOtherSessionsKeepsThisOne() {
        const std::unique_ptr<ClientSession> session = signedInSession();
        if (!session)
            return;
        AutomationClient& client = session->automation();
        openFromDrawer(client, "drawerActiveSessions", "/settings/sessions");
        expectRows(client, "sessionsList", 1);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(rows(client, "sessionsList").at(0).value("current", false));
        // The backend labels the session by this client's own user agent.
        QCOMPARE(rows(client, "sessionsList").at(0).value("deviceName", ""), std::string("KestrowVPN App"));
        QVERIFY(!client.visible("sessionsEndOthers").value("value", true));

        const std::optional<Session> other = signInElsewhere(*session);
        QVERIFY(other);
        clickWhenShown(client, "sessionsBack");
        QCOMPARE(route(client, "/home", "/settings/sessions"), QStringList({"/home"}));
        openFromDrawer(client, "drawerActiveSessions", "/settings/sessions");
        expectRows(client, "sessionsList", 2);
        QCOMPARE(textOf(client, "sessionsCount"), QString("2 active sessions"));
        keepScreen(*session, "e2e-sessions.png");
        if (QTest::currentTestFailed())
            return;

        clickWhenShown(client, "sessionsEndOthers");
        clickWhenShown(client, "sessionsEndOthersConfirm");
        expectRows(client, "sessionsList", 1);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(rows(client, "sessionsList").at(0).value("current", false));
        // The backend labels the session by this client's own user agent.
        QCOMPARE(rows(client, "sessionsList").at(0).value("deviceName", ""), std::string("KestrowVPN App"));
        const AutomationClient::Poll gone =
            client.waitFor("sessionsEndOthers", "visible", isFalse, kSettleLimit);
        QVERIFY2(gone.satisfied, describe(gone.lastAnswer));
        QTRY_VERIFY2_WITH_TIMEOUT(
            session->devServer().output().contains("DELETE /api/v1/sessions/all-except-current 200"),
            session->devServer().output(), 20000);
        // The session signed in elsewhere can no longer renew its tokens.
        QCOMPARE(atTheBackend(*session,
                              [&](SignedHttp& http) {
                                  return http
                                      .post("/auth/refresh",
                                            json{{"refreshToken", other->refreshToken.toStdString()}})
                                      .status;
                              }),
                 401);
    }

    void aSavedProfileShowsInTheDrawer() {
        const std::unique_ptr<ClientSession> session = signedInSession();
        if (!session)
            return;
        AutomationClient& client = session->automation();
        openFromDrawer(client, "drawerEditProfile", "/settings/profile");
        const AutomationClient::Poll filled = client.waitFor(
            "profileFirstName", "text", [](const json& text) { return text.is_string() && text != ""; },
            kSettleLimit);
        QVERIFY2(filled.satisfied, describe(filled.lastAnswer));
        keepScreen(*session, "e2e-profile.png");
        if (QTest::currentTestFailed())
            return;

        for (const auto& [field, text] :
             {std::pair{"profileFirstName", " Mara "}, {"profileLastName", "Lindqvist"}}) {
            const json typed =
                client.call({{"cmd", "type"}, {"objectName", field}, {"text", text}, {"replace", true}});
            QVERIFY2(typed.value("ok", false), describe(typed));
        }
        clickWhenShown(client, "profileSave");
        QCOMPARE(route(client, "/home", "/settings/profile"), QStringList({"/home"}));
        const AutomationClient::Poll saved = client.waitFor("messageBar", "visible", isTrue, kSettleLimit);
        QVERIFY2(saved.satisfied, describe(saved.lastAnswer));
        QCOMPARE(textOf(client, "messageBar"), QString("Profile updated"));

        openDrawer(client);
        const AutomationClient::Poll named = client.waitFor(
            "drawerDisplayName", "text", [](const json& text) { return text == "Mara Lindqvist"; },
            kRouteLimit);
        QVERIFY2(named.satisfied, describe(named.lastAnswer));
        const json user = atTheBackend(*session, [](SignedHttp& http) { return http.get("/users/me").data; });
        QCOMPARE(user.value("firstName", ""), "Mara");
        QCOMPARE(user.value("lastName", ""), "Lindqvist");
    }

private:
    std::unique_ptr<ClientSession> signedInSession() {
        QString error;
        std::unique_ptr<ClientSession> session = ClientSession::open({.systemLocale = "en_US.UTF-8"}, error);
        [&] { QVERIFY2(session, qPrintable(error)); }();
        if (session)
            signInToHome(*session);
        return QTest::currentTestFailed() ? nullptr : std::move(session);
    }
};

QTEST_GUILESS_MAIN(AccountE2ETest)
#include "AccountE2ETest.moc"
