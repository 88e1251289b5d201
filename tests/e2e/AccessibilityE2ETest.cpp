// The real client as a screen reader meets it: under Xvfb with its session's accessibility bus switched
// on, the test reads the client's tree over AT-SPI on each main screen — every control must have a name
// and no painted decoration may stand in the reader's way — and follows the status line that tells what
// changed: the protection on connect and disconnect, and a failure while the message bar shows it.
#include "AtSpiTree.h"
#include "ClientSession.h"
#include "ClientSteps.h"

#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

using namespace kestrow::testing;
using json = nlohmann::ordered_json;

namespace {

// A screen further in, reached from the home screen by clicks on `way` (the first of them in the profile
// drawer when `drawer`) and left back to it by clicks on `back`.
struct Screen {
    QString location;
    QStringList way;
    QStringList back;
    bool drawer = false;
};

const QList<Screen> kSignedInScreens{
    {"/locations", {"homeLocationPill"}, {"locationBack"}},
    {"/settings", {"homeSettings"}, {"settingsBack"}},
    {"/change-password", {"homeSettings", "settingsChangePassword"}, {"changePasswordBack", "settingsBack"}},
    {"/settings/devices", {"homeSettings", "settingsDevices"}, {"devicesBack", "settingsBack"}},
    {"/settings/sessions", {"homeSettings", "settingsSessions"}, {"sessionsBack", "settingsBack"}},
    // The way to the applications opens once split tunnelling is on.
    {"/settings/split-tunnel",
     {"homeSettings", "settingsSplitTunneling", "settingsChooseApps"},
     {"splitTunnelBack", "settingsBack"}},
    {"/settings/export", {"homeSettings", "settingsExport"}, {"exportBack", "settingsBack"}},
    {"/help", {"drawerHelpAndSupport"}, {"helpBack"}, true},
    {"/support", {"drawerHelpAndSupport", "helpOpenChat"}, {"supportBack", "helpBack"}, true},
    {"/speed-test", {"drawerSpeedTest"}, {"speedBack"}, true},
    {"/privacy", {"drawerPrivacyDashboard"}, {"privacyBack"}, true},
};

// Each click waits for its control to show, which it does once the page before has come in.
void clickThrough(AutomationClient& client, const QStringList& controls) {
    for (const QString& control : controls) {
        clickWhenShown(client, control);
        if (QTest::currentTestFailed()) {
            qWarning().noquote() << "the click on" << control << "at" << locationOf(client) << "failed";
            return;
        }
    }
}

// The drawer takes the clicks meant for the page until it has slid out, or gone with the page that held it.
void untilDrawerGone(AutomationClient& client) {
    const AutomationClient::Poll gone = client.waitFor(
        json{{"cmd", "visible"}, {"objectName", "profileDrawer"}},
        [](const json& answer) { return answer.value("value", json()) != true; }, kSettleLimit);
    QVERIFY2(gone.satisfied, describe(gone.lastAnswer));
}

// The reader of the running client's tree; nothing when its accessibility bus never came up.
std::unique_ptr<AtSpiTree> readerOf(const ClientSession& session) {
    const std::optional<QString> address = session.accessibilityBusAddress();
    if (!address)
        return nullptr;
    auto reader = std::make_unique<AtSpiTree>(*address);
    return reader->isConnected() ? std::move(reader) : nullptr;
}

// The client's application node, once it has joined the registry.
std::optional<AccessibleNode> clientTree(const AtSpiTree& reader) {
    std::optional<AccessibleNode> tree;
    const bool joined = QTest::qWaitFor(
        [&] {
            const std::optional<QList<AccessibleNode>> applications = reader.applications();
            if (applications && applications->size() == 1 && !applications->first().children.isEmpty())
                tree = applications->first();
            return tree.has_value();
        },
        int(kSettleLimit.count()));
    return joined ? tree : std::nullopt;
}

// What the reader hears from the status line.
QString statusName(const AtSpiTree& reader) {
    const std::optional<AccessibleNode> tree = clientTree(reader);
    return tree ? namesWithRole(*tree, "status bar").join(" | ") : QString();
}

bool statusBecomes(const AtSpiTree& reader, const QString& expected) {
    return QTest::qWaitFor([&] { return statusName(reader) == expected; }, int(kConnectLimit.count()));
}

} // namespace

class AccessibilityE2ETest : public QObject {
    Q_OBJECT
private slots:
    // What the screens of a test showed wrong, also when the test stopped early: one line each, so that
    // a long list is not cut short as a failure's message would be.
    void cleanup() {
        for (const QString& fault : std::as_const(faults_))
            qWarning().noquote() << fault;
        const bool readable = faults_.isEmpty();
        faults_.clear();
        QVERIFY2(readable, "controls without a name or decorations in the way, listed above");
    }

    void initTestCase() {
        if (const std::optional<QString> reason = ClientSession::unavailableReason())
            QSKIP(qPrintable(*reason));
        if (QStandardPaths::findExecutable("Xvfb").isEmpty())
            QSKIP("Xvfb is not installed");
    }

    void theWayInReadsWellAndAFailureIsHeard() {
        QString error;
        const std::unique_ptr<ClientSession> session = ClientSession::open({.accessibility = true}, error);
        QVERIFY2(session, qPrintable(error));
        start(*session);
        if (QTest::currentTestFailed())
            return;
        const std::unique_ptr<AtSpiTree> reader = readerOf(*session);
        QVERIFY2(reader, "the client's accessibility bus did not come up");
        AutomationClient& client = session->automation();

        QCOMPARE(route(client, "/onboarding"), QStringList({"/", "/onboarding"}));
        noteFaults(*reader, client, "/onboarding");
        clickWhenShown(client, "onboardingSkip");
        QCOMPARE(route(client, "/login", "/onboarding"), QStringList({"/login"}));
        noteFaults(*reader, client, "/login");
        QCOMPARE(statusName(*reader), QString("Exposed"));

        submitSignIn(client, DevServerProcess::kDemoEmail, "not-the-password");
        const std::optional<QString> failure = shownFailure(client, kSettleLimit);
        QVERIFY(failure);
        QVERIFY2(statusBecomes(*reader, *failure), qPrintable(statusName(*reader)));
        // Once the bar has gone, the line tells the protection again rather than an old failure.
        QVERIFY2(statusBecomes(*reader, "Exposed"), qPrintable(statusName(*reader)));

        clickWhenShown(client, "loginRegisterLink");
        QCOMPARE(route(client, "/register", "/login"), QStringList({"/register"}));
        noteFaults(*reader, client, "/register");
    }

    void theSignedInScreensReadWellAndTheProtectionIsHeard() {
        const std::unique_ptr<ClientSession> session =
            signedInSession({.helper = true, .accessibility = true});
        if (!session)
            return;
        std::unique_ptr<AtSpiTree> reader = readerOf(*session);
        QVERIFY2(reader, "the client's accessibility bus did not come up");
        AutomationClient& client = session->automation();

        noteFaults(*reader, client, "/home");
        QCOMPARE(statusName(*reader), QString("Exposed"));
        clickWhenShown(client, "homeDial");
        QVERIFY2(statusBecomes(*reader, "Protected"), qPrintable(statusName(*reader)));
        noteFaults(*reader, client, "/home connected");
        // Beside the controls, the reader finds what the screen says: the dial's state and the figures.
        const QStringList labels = namesWithRole(clientTree(*reader).value_or(AccessibleNode{}), "label");
        QVERIFY2(
            labels.contains("PROTECTED") &&
                labels.filter(QRegularExpression("^latency: ", QRegularExpression::CaseInsensitiveOption))
                        .size() == 1,
            qPrintable(labels.join(" | ")));
        clickWhenShown(client, "homeDial");
        QVERIFY2(statusBecomes(*reader, "Exposed"), qPrintable(statusName(*reader)));

        openDrawer(client);
        noteFaults(*reader, client, "the profile drawer");
        // The profile screen is reached only through the drawer.
        clickWhenShown(client, "drawerEditProfile");
        route(client, "/settings/profile");
        untilDrawerGone(client);
        if (QTest::currentTestFailed())
            return;
        noteFaults(*reader, client, "/settings/profile");
        clickWhenShown(client, "profileBack");
        route(client, "/home");

        for (const Screen& screen : kSignedInScreens) {
            visit(*reader, client, screen);
            if (QTest::currentTestFailed())
                return;
        }

        // The terms are asked for once, at the start after the first sign-in.
        session->stopClient();
        start(*session);
        if (QTest::currentTestFailed())
            return;
        reader = readerOf(*session);
        QVERIFY2(reader, "the client's accessibility bus did not come up again");
        QCOMPARE(route(client, "/consent"), QStringList({"/", "/consent"}));
        noteFaults(*reader, client, "/consent");
    }

private:
    // The screen's nameless controls and exposed decorations, kept to be reported together.
    void noteFaults(const AtSpiTree& reader, AutomationClient& client, const QString& screen) {
        const AutomationClient::Poll still = client.waitFor("appStack", "busy", isFalse, kSettleLimit);
        QVERIFY2(still.satisfied, describe(still.lastAnswer));
        const std::optional<AccessibleNode> tree = clientTree(reader);
        QVERIFY2(tree, qPrintable(screen + ": the client's tree could not be read"));
        for (const QString& fault : namelessControls(*tree) + exposedDecorations(*tree))
            faults_ << screen + ": " + fault;
    }

    void visit(const AtSpiTree& reader, AutomationClient& client, const Screen& screen) {
        if (screen.drawer)
            openDrawer(client);
        clickThrough(client, screen.way);
        if (QTest::currentTestFailed())
            return;
        route(client, screen.location);
        if (screen.drawer)
            untilDrawerGone(client);
        QCOMPARE(locationOf(client), screen.location);
        noteFaults(reader, client, screen.location);
        clickThrough(client, screen.back);
        if (QTest::currentTestFailed())
            return;
        route(client, "/home");
        QCOMPARE(locationOf(client), QString("/home"));
    }

    QStringList faults_;
};

QTEST_GUILESS_MAIN(AccessibilityE2ETest)
#include "AccessibilityE2ETest.moc"
