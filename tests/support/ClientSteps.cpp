/*
 * Builds the steps of end-to-end tests from automation commands: wait until a property has the
 * wanted value, act, then check the answer. Small steps such as clickWhenShown() and route() are
 * combined into whole flows, up to signedInSession(), which opens a session and signs in. A
 * failing QVERIFY2 or QCOMPARE leaves only the function it stands in, so flows ask
 * QTest::currentTestFailed() between steps, and their callers have to as well. The flows depend on
 * order, since each expects the page on which the previous one ended.
 */
#include "ClientSteps.h"

#include <QImage>
#include <QTest>

namespace kestrow::testing {

using json = AutomationClient::json;

QByteArray describe(const json& answer) {
    return QByteArray::fromStdString(answer.dump());
}

// The list is gathered by the polling predicate itself, so a page that comes and goes between two
// polls is not in it. Running into the limit is not reported separately: the list then lacks the
// target, and the caller's comparison fails.
QStringList route(AutomationClient& client, const QString& target, const QString& from) {
    QStringList visited;
    client.waitFor(
        json{{"cmd", "location"}},
        [&](const json& answer) {
            const QString location = QString::fromStdString(answer.value("location", std::string()));
            // With from "/onboarding", the answers "/onboarding", "/onboarding", "/login" give
            // just {"/login"}. Once another page has been seen, `from` is recorded like any other.
            const bool stillLeaving = visited.isEmpty() && location == from;
            // Repeated answers for the same page collapse into one entry.
            if (!location.isEmpty() && !stillLeaving && (visited.isEmpty() || visited.last() != location))
                visited << location;
            return location == target;
        },
        kRouteLimit);
    return visited;
}

bool isTrue(const json& value) {
    return value == true;
}

// Not the negation of isTrue(): null, which stands for an unknown item or property, is neither.
// Waiting for false therefore does not succeed merely because the item is missing.
bool isFalse(const json& value) {
    return value == false;
}

QString locationOf(AutomationClient& client) {
    return QString::fromStdString(client.location().value("location", std::string()));
}

json value(AutomationClient& client, const QString& objectName, const QString& name) {
    return client.property(objectName, name).value("value", json());
}

// Anything but a string, null included, gives an empty text instead of a JSON type error.
QString textOf(AutomationClient& client, const QString& objectName) {
    const json text = value(client, objectName, "text");
    return text.is_string() ? QString::fromStdString(text.get<std::string>()) : QString();
}

std::optional<QString> shownFailure(AutomationClient& client, std::chrono::milliseconds limit) {
    const AutomationClient::Poll shown = client.waitFor("messageBar", "visible", isTrue, limit);
    // The bar can also show messages that are no errors; such a one ends the wait and gives
    // nothing.
    if (!shown.satisfied || !isTrue(value(client, "messageBar", "error")))
        return std::nullopt;
    return textOf(client, "messageBar");
}

void start(ClientSession& session) {
    const std::optional<QString> notStarted = session.startClient();
    QVERIFY2(!notStarted, qPrintable(notStarted.value_or(QString())));
}

void clickWhenShown(AutomationClient& client, const QString& objectName) {
    // Visible on its page, perhaps scrolled out of view: the click scrolls to it.
    const AutomationClient::Poll shown = client.waitFor(objectName, "visible", isTrue, kSettleLimit);
    QVERIFY2(shown.satisfied, describe(shown.lastAnswer));
    // A control already counts as visible while its page is still moving, so this wait comes
    // second, right before the click.
    const AutomationClient::Poll still = client.waitFor("appStack", "busy", isFalse, kSettleLimit);
    QVERIFY2(still.satisfied, describe(still.lastAnswer));
    const json clicked = client.click(objectName);
    QVERIFY2(clicked.value("ok", false), describe(clicked));
}

void expectFocus(AutomationClient& client, const QString& objectName) {
    const AutomationClient::Poll focused = client.waitFor(
        json{{"cmd", "focus"}},
        [&](const json& answer) { return answer.value("objectName", json()) == objectName.toStdString(); },
        kSettleLimit);
    // The last answer names what held the focus instead.
    QVERIFY2(focused.satisfied, qPrintable(objectName + " is not focused: " + describe(focused.lastAnswer)));
}

void pressKeys(AutomationClient& client, const QString& sequence) {
    const json pressed = client.call({{"cmd", "key"}, {"sequence", sequence.toStdString()}});
    QVERIFY2(pressed.value("ok", false), describe(pressed));
}

void typeIntoFocus(AutomationClient& client, const QString& text) {
    const json typed = client.call({{"cmd", "type"}, {"text", text.toStdString()}});
    QVERIFY2(typed.value("ok", false), describe(typed));
}

// Fields are filled in the order given, and the first failure leaves the rest untouched.
void fillWhenShown(AutomationClient& client, const QList<std::pair<QString, QString>>& form) {
    for (const auto& [field, input] : form) {
        const AutomationClient::Poll shown = client.waitForVisible(field, kSettleLimit);
        QVERIFY2(shown.satisfied, describe(shown.lastAnswer));
        const json typed = client.type(field, input);
        QVERIFY2(typed.value("ok", false), describe(typed));
    }
}

void keepScreen(ClientSession& session, const QString& name) {
    AutomationClient& client = session.automation();
    const AutomationClient::Poll still = client.waitFor("appStack", "busy", isFalse, kSettleLimit);
    QVERIFY2(still.satisfied, describe(still.lastAnswer));
    // Only some pages have a form, so its entrance is awaited only when one is visible; it has
    // ended when its rise is down to 0.
    if (isTrue(client.visible("formColumn").value("value", json()))) {
        const AutomationClient::Poll entered = client.waitFor(
            "formColumn", "rise", [](const json& value) { return value == 0; }, kSettleLimit);
        QVERIFY2(entered.satisfied, describe(entered.lastAnswer));
    }
    const QString path = session.filePath(name);
    const json shot = client.screenshot(path);
    QVERIFY2(shot.value("ok", false), describe(shot));
    // The client reporting success is not enough: the file must also load as a picture before it
    // is kept.
    QVERIFY(!QImage(path).isNull());
    ClientSession::keepForPeople(path, name);
}

void reachSignIn(ClientSession& session) {
    start(session);
    if (QTest::currentTestFailed())
        return;
    AutomationClient& client = session.automation();
    // The comparison is exact, so an unexpected page in between fails the step as much as a
    // missing one. No `from` is given, so the splash at "/" is part of the expected list.
    QCOMPARE(route(client, "/onboarding"), QStringList({"/", "/onboarding"}));
    clickWhenShown(client, "onboardingSkip");
    if (QTest::currentTestFailed())
        return;
    // The click may not have changed the route yet at the first poll, so the onboarding page is
    // named as the one being left.
    QCOMPARE(route(client, "/login", "/onboarding"), QStringList({"/login"}));
}

void submitSignIn(AutomationClient& client, const QString& email, const QString& password) {
    fillWhenShown(client, {{"loginEmail", email}, {"loginPassword", password}});
    if (QTest::currentTestFailed())
        return;
    clickWhenShown(client, "loginSubmit");
}

void signInToHome(ClientSession& session) {
    reachSignIn(session);
    if (QTest::currentTestFailed())
        return;
    AutomationClient& client = session.automation();
    submitSignIn(client, DevServerProcess::kDemoEmail, DevServerProcess::kDemoPassword);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(route(client, "/home", "/login"), QStringList({"/home"}));
    // Reaching the route is not the end of it: the home screen still moves, and what follows
    // should find it at rest.
    const AutomationClient::Poll settled = client.waitFor("homeDialSection", "settled", isTrue, kSettleLimit);
    QVERIFY2(settled.satisfied, describe(settled.lastAnswer));
}

void acceptTermsAtNextStart(ClientSession& session) {
    start(session);
    if (QTest::currentTestFailed())
        return;
    AutomationClient& client = session.automation();
    // The consent page must come straight after the splash; landing on "/home" instead would fail
    // here.
    QCOMPARE(route(client, "/consent"), QStringList({"/", "/consent"}));
    clickWhenShown(client, "consentTerms");
    clickWhenShown(client, "consentContinue");
    QCOMPARE(route(client, "/home", "/consent"), QStringList({"/home"}));
    // Leaves no client running, so the caller can call start() again on the same home.
    session.stopClient();
}

std::unique_ptr<ClientSession> signedInSession(const ClientSession::Options& options) {
    QString error;
    std::unique_ptr<ClientSession> session = ClientSession::open(options, error);
    // QVERIFY2 expands to a plain return, which a function with a result cannot contain; the
    // lambda gives it a void function to leave. The code after it runs on, hence the check of
    // `session` below.
    [&] { QVERIFY2(session, qPrintable(error)); }();
    if (session)
        signInToHome(*session);
    // Returning nothing destroys the session here, which stops the client and, as the test has
    // failed, logs its output.
    return QTest::currentTestFailed() ? nullptr : std::move(session);
}

// Other texts on the way, such as those of a connect in progress, just keep the wait going.
void expectHomeStatus(AutomationClient& client, const char* label) {
    const AutomationClient::Poll status = client.waitFor(
        "homeStatusLabel", "text", [label](const AutomationClient::json& text) { return text == label; },
        kConnectLimit);
    QVERIFY2(status.satisfied, describe(status.lastAnswer));
}

// Expects the home screen to be showing, as the route is followed from "/home".
void openSettings(AutomationClient& client) {
    clickWhenShown(client, "homeSettings");
    QCOMPARE(route(client, "/settings", "/home"), QStringList({"/settings"}));
}

void openDrawer(AutomationClient& client) {
    // Wide windows open it from the sidebar, narrow ones from the home screen's menu; coming back from a
    // page the shell showed without its sidebar, neither may show yet.
    bool wide = false;
    const bool either = QTest::qWaitFor(
        [&] {
            // Set anew at each poll, so after the wait it tells which of the two controls was
            // found; the sidebar wins if both show.
            wide = isTrue(client.visible("sidebarAccount").value("value", json()));
            return wide || isTrue(client.visible("homeMenu").value("value", json()));
        },
        int(kSettleLimit.count()));
    QVERIFY2(either, "neither the sidebar's account button nor the home screen's menu shows");
    clickWhenShown(client, wide ? "sidebarAccount" : "homeMenu");
    // Its entries take clicks once it has slid all the way in.
    const AutomationClient::Poll open = client.waitFor(
        "profileDrawer", "position", [](const json& position) { return position == 1; }, kSettleLimit);
    QVERIFY2(open.satisfied, describe(open.lastAnswer));
}

// Has to start from the home screen. On return the new page is up and the drawer gone, so the next
// click reaches the page.
void openFromDrawer(AutomationClient& client, const QString& entry, const QString& location) {
    openDrawer(client);
    if (QTest::currentTestFailed())
        return;
    clickWhenShown(client, entry);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(route(client, location, "/home"), QStringList({location}));
    // Until the drawer has gone, it takes the clicks meant for the page: it still shows for a moment
    // after it has slid out.
    const AutomationClient::Poll closed = client.waitFor("profileDrawer", "visible", isFalse, kSettleLimit);
    QVERIFY2(closed.satisfied, describe(closed.lastAnswer));
}

} // namespace kestrow::testing
