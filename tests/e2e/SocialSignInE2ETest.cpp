// Social sign-in through the real client: the devserver's stand-in Google approves at once, and a stand-in
// browser, started by the client through $BROWSER, follows the authorisation page to the client's loopback
// listener. A new account is offered a password until it has one; Cancel on the waiting view and a forged
// redirect leave the user on the sign-in form.
#include "ClientSession.h"
#include "ClientSteps.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

using namespace kestrow::testing;
using json = nlohmann::ordered_json;

namespace {

const QString kBrowser = QStringLiteral(KESTROW_E2E_STAND_IN_BROWSER);
const QString kAccount = QStringLiteral("social.e2e@example.com");
// The password page leaves to the sign-in form below it, whose session check then goes home; the form may
// come and go too fast to be seen.
void expectHomeAfterThePasswordPage(AutomationClient& client) {
    const QStringList shown = route(client, "/home", "/set-password");
    QVERIFY2(shown == QStringList({"/home"}) || shown == QStringList({"/login", "/home"}),
             qPrintable(shown.join(", ")));
}

ClientSession::Options withBrowser(const QString& browser, QMap<QString, QString> more = {}) {
    more.insert("BROWSER", browser);
    return {.devServerArguments = {"--oauth-account", kAccount}, .environment = more};
}

void signOut(AutomationClient& client) {
    openSettings(client);
    if (QTest::currentTestFailed())
        return;
    const AutomationClient::Poll still =
        client.waitFor("settingsList", "contentItem.moving", isFalse, kSettleLimit);
    QVERIFY2(still.satisfied, describe(still.lastAnswer));
    clickWhenShown(client, "settingsSignOut");
    QCOMPARE(route(client, "/login", "/settings"), QStringList({"/login"}));
}

// From the sign-in form through Google to the password offer.
void continueWithGoogleToPasswordOffer(AutomationClient& client) {
    clickWhenShown(client, "socialGoogle");
    QCOMPARE(route(client, "/set-password", "/login"), QStringList({"/set-password"}));
}

} // namespace

class SocialSignInE2ETest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (const std::optional<QString> reason = ClientSession::unavailableReason())
            QSKIP(qPrintable(*reason));
    }

    void aNewAccountIsOfferedAPasswordUntilItHasOne() {
        QString error;
        QTemporaryDir folder;
        const QString browserLog = folder.filePath("browser.log");
        const std::unique_ptr<ClientSession> session =
            ClientSession::open(withBrowser(kBrowser, {{"STAND_IN_BROWSER_LOG", browserLog}}), error);
        QVERIFY2(session, qPrintable(error));
        reachSignIn(*session);
        if (QTest::currentTestFailed())
            return;
        AutomationClient& client = session->automation();

        continueWithGoogleToPasswordOffer(client);
        if (QTest::currentTestFailed())
            return;
        clickWhenShown(client, "setPasswordSkip");
        expectHomeAfterThePasswordPage(client);
        if (QTest::currentTestFailed())
            return;

        signOut(client);
        if (QTest::currentTestFailed())
            return;
        continueWithGoogleToPasswordOffer(client);
        if (QTest::currentTestFailed())
            return;
        fillWhenShown(client, {{"setPasswordNew", "Social-pass1"}, {"setPasswordConfirm", "Social-pass1"}});
        clickWhenShown(client, "setPasswordSubmit");
        expectHomeAfterThePasswordPage(client);
        if (QTest::currentTestFailed())
            return;

        signOut(client);
        if (QTest::currentTestFailed())
            return;
        clickWhenShown(client, "socialGoogle");
        QCOMPARE(route(client, "/home", "/login"), QStringList({"/home"}));

        // Nothing the browser carried back, nor any token, reaches the client's log.
        QFile visited(browserLog);
        QVERIFY(visited.open(QIODevice::ReadOnly));
        QStringList codes;
        for (const QByteArray& line : visited.readAll().split('\n')) {
            const QUrl url(QString::fromUtf8(line));
            if (url.path() == QLatin1String("/callback"))
                codes << QUrlQuery(url).queryItemValue("code", QUrl::FullyDecoded);
        }
        QCOMPARE(codes.size(), 3);
        const QByteArray printed = session->clientOutput();
        for (const QString& code : codes)
            QVERIFY2(!code.isEmpty() && !printed.contains(code.toUtf8()), qPrintable(code));
        // A JSON Web Token (identity and access tokens alike) is two base64url JSON objects and a
        // signature joined by dots; a bare "eyJ" also turns up by chance in the random state or nonce.
        static const QRegularExpression jwt(R"(eyJ[A-Za-z0-9_-]+\.eyJ[A-Za-z0-9_-]+\.)");
        QVERIFY(!QString::fromUtf8(printed).contains(jwt));
        QVERIFY(!printed.contains("code_verifier"));
    }

    void cancelOnTheWaitingViewStaysOnTheForm() {
        QString error;
        // A browser that shows the page and never comes back.
        const std::unique_ptr<ClientSession> session = ClientSession::open(withBrowser("/bin/true"), error);
        QVERIFY2(session, qPrintable(error));
        reachSignIn(*session);
        if (QTest::currentTestFailed())
            return;
        AutomationClient& client = session->automation();
        clickWhenShown(client, "socialGoogle");
        clickWhenShown(client, "socialCancel");
        const AutomationClient::Poll gone = client.waitFor("socialCancel", "visible", isFalse, kSettleLimit);
        QVERIFY2(gone.satisfied, describe(gone.lastAnswer));
        const AutomationClient::Poll enabled =
            client.waitFor("socialGoogle", "enabled", isTrue, kSettleLimit);
        QVERIFY2(enabled.satisfied, describe(enabled.lastAnswer));
        QCOMPARE(locationOf(client), QStringLiteral("/login"));
        QVERIFY(!isTrue(value(client, "messageBar", "visible")));
    }

    void aForgedRedirectIsRefused() {
        QString error;
        const std::unique_ptr<ClientSession> session =
            ClientSession::open(withBrowser(kBrowser, {{"STAND_IN_BROWSER_FORGE_STATE", "1"}}), error);
        QVERIFY2(session, qPrintable(error));
        reachSignIn(*session);
        if (QTest::currentTestFailed())
            return;
        AutomationClient& client = session->automation();
        clickWhenShown(client, "socialGoogle");
        const AutomationClient::Poll refused = client.waitFor(
            "messageBar", "text",
            [](const json& text) {
                return text.is_string() &&
                       text.get<std::string>().find("did not belong to this sign-in") != std::string::npos;
            },
            kRouteLimit);
        QVERIFY2(refused.satisfied, describe(refused.lastAnswer));
        QCOMPARE(locationOf(client), QStringLiteral("/login"));
    }
};

QTEST_GUILESS_MAIN(SocialSignInE2ETest)
#include "SocialSignInE2ETest.moc"
