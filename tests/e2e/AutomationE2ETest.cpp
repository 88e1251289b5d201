// The real client as a user starts it, but inside a network namespace of the test's own and against the
// devserver on its built-in backend address, driven through its automation socket: it comes up, talks to
// the backend over the pinned connection, answers, shows its root view, and starts again on the same
// home with what it stored.
#include "ClientSession.h"
#include "helper/HelperFixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>

using namespace kestrow::testing;
using namespace std::chrono_literals;
using json = nlohmann::ordered_json;

namespace {

const QString kRootItem = QStringLiteral("harbexApp");

QByteArray describe(const json& answer) {
    return QByteArray::fromStdString(answer.dump());
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class AutomationE2ETest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (const std::optional<QString> reason = ClientSession::unavailableReason())
            QSKIP(qPrintable(*reason));
    }

    void clientComesUpAndAnswers_data() {
        QTest::addColumn<bool>("helper");
        QTest::newRow("alone") << false;
        QTest::newRow("with the helper") << true;
    }

    void clientComesUpAndAnswers() {
        QFETCH(bool, helper);
        QString error;
        const std::unique_ptr<ClientSession> opened = ClientSession::open({.helper = helper}, error);
        QVERIFY2(opened, qPrintable(error));
        ClientSession& session = *opened;
        const std::optional<QString> notStarted = session.startClient();
        QVERIFY2(!notStarted, qPrintable(notStarted.value_or(QString())));
        AutomationClient& client = session.automation();

        const AutomationClient::Poll shown = client.waitForVisible(kRootItem, 30s);
        QVERIFY2(shown.satisfied, describe(shown.lastAnswer));
        const json location = client.location();
        QVERIFY2(location.value("ok", false) && location.contains("location") &&
                     location["location"].is_string(),
                 describe(location));
        // The feature switches come from the backend at every start: signed, over the pinned certificate.
        QTRY_VERIFY2_WITH_TIMEOUT(session.devServer().output().contains("GET /api/v1/settings/features 200"),
                                  session.devServer().output(), 20000);

        const QString path = session.filePath("window.png");
        const json shot = client.screenshot(path);
        QVERIFY2(shot.value("ok", false), describe(shot));
        const QImage image(path);
        QVERIFY(!image.isNull());
        const json width = client.property(kRootItem, "width");
        const json height = client.property(kRootItem, "height");
        QVERIFY2(width["value"] == image.width() && height["value"] == image.height(),
                 describe(json::array({width, height, {image.width(), image.height()}})));
        ClientSession::keepForPeople(path, helper ? "e2e-client-with-helper.png" : "e2e-client.png");

        if (helper)
            QCOMPARE(session.helper()->status(), QStringLiteral("idle"));
    }

    void restartsOnTheSameHomeWithWhatItStored() {
        QString error;
        const std::unique_ptr<ClientSession> opened = ClientSession::open({}, error);
        QVERIFY2(opened, qPrintable(error));
        ClientSession& session = *opened;
        std::optional<QString> notStarted = session.startClient();
        QVERIFY2(!notStarted, qPrintable(notStarted.value_or(QString())));
        const QString preferences = session.home() + "/.config/kestrow-vpn/preferences.json";
        const AutomationClient::Poll firstShown = session.automation().waitForVisible(kRootItem, 30s);
        QVERIFY2(firstShown.satisfied, describe(firstShown.lastAnswer));
        // The first start caches the backend's feature switches in the preference file.
        QTRY_VERIFY2_WITH_TIMEOUT(readFile(preferences).contains("feature_flags"), readFile(preferences),
                                  20000);
        QVERIFY(QFileInfo::exists(session.home() + "/.local/share/keyrings/login.keyring"));

        session.stopClient();
        QVERIFY(!session.clientRunning());
        QVERIFY(!session.automation().isConnected());

        notStarted = session.startClient();
        QVERIFY2(!notStarted, qPrintable(notStarted.value_or(QString())));
        const AutomationClient::Poll shown = session.automation().waitForVisible(kRootItem, 30s);
        QVERIFY2(shown.satisfied, describe(shown.lastAnswer));
        // Read back, not set aside as unreadable and started afresh.
        QVERIFY(readFile(preferences).contains("feature_flags"));
        QVERIFY(!QFileInfo::exists(preferences + ".corrupt"));
    }
};

QTEST_GUILESS_MAIN(AutomationE2ETest)
#include "AutomationE2ETest.moc"
