// The tests' notification server as the program a session bus starts on demand (here the test's own
// private bus): it answers as desktop servers do, sends the user's taps and dismissals only for what is on
// screen, logs everything it was shown, and leaves with its bus.
#include "JsonCompare.h"
#include "NotificationStandIn.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using kestrow::testing::NotificationStandIn;
using json = nlohmann::json;

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// Qt's waits take milliseconds as an int, so the 20 seconds are converted to 20000 where they are
// used there.
constexpr std::chrono::seconds kLimit{20};

// Blocks until the reply is in. A refusal comes back as a message of type ErrorMessage, so callers
// look at the type. Signals that arrive meanwhile aren't handed to their slots until an event loop
// runs, which is what settle() is for.
QDBusMessage call(const QString& method, const QVariantList& arguments = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    message.setArguments(arguments);
    return QDBusConnection::sessionBus().call(message);
}

// The id the server gave, 0 when it refused.
uint notify(uint replacesId, const QString& summary, const QStringList& actions = {"default", "Open"},
            const QVariantMap& hints = {}) {
    // The type of each variant decides the D-Bus signature, hence the explicit qint32 for the
    // timeout and the uint for the replaced id. A timeout of -1 leaves the expiry to the server.
    const QDBusMessage reply =
        call("Notify", {QStringLiteral("Tester"), replacesId, QStringLiteral("tester-icon"), summary,
                        "body of " + summary, actions, hints, qint32(-1)});
    return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).toUInt() : 0;
}

// The newest log line of this kind about the id, unordered so that it compares whatever the key order.
json lastEvent(const NotificationStandIn& standIn, const char* kind, uint id) {
    // Stays null when nothing matches, which can't equal an expected object. Later matches
    // overwrite earlier ones, so a replaced notification yields its replacement.
    json found;
    for (const nlohmann::ordered_json& event : standIn.events()) {
        if (event.value("event", std::string()) == kind && event.value("id", 0u) == id)
            found = json::parse(event.dump());
    }
    return found;
}

bool shown(const NotificationStandIn& standIn, uint id) {
    // Kept in a local because both iterators must come from the same list; two calls to shown()
    // could return two different ones.
    const QList<NotificationStandIn::Notification> now = standIn.shown();
    return std::any_of(now.cbegin(), now.cend(),
                       [id](const auto& notification) { return notification.id == id; });
}

// A process that is still running; one that has ended but was not reaped yet is not.
bool running(qint64 pid) {
    // The kernel removes this file once the process has been reaped, so failing to open it means
    // the process is gone.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The state letter stands two characters after the command name's closing parenthesis. The
    // name may itself contain parentheses, so the last one counts: in "42 (a) b) S 1" it is at
    // index 8 and the state at index 10. Z is a zombie.
    return line.mid(line.lastIndexOf(')') + 2, 1) != "Z";
}

using Actions = QList<std::pair<uint, QString>>;
using Closings = QList<std::pair<uint, uint>>;

// The server's ActionInvoked and NotificationClosed, as an application on the bus receives them.
class BusSignals : public QObject {
    Q_OBJECT
public:
    // Pairs of notification id and action key, in order of arrival.
    Actions actions;
    // Pairs of notification id and closing reason, in order of arrival.
    Closings closings;

    BusSignals() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        // The slot's parameter types must fit the signal's D-Bus arguments, here a uint and a
        // string, or the connection isn't made.
        bus.connect(kService, kPath, kInterface, "ActionInvoked", this, SLOT(onAction(uint, QString)));
        bus.connect(kService, kPath, kInterface, "NotificationClosed", this, SLOT(onClosed(uint, uint)));
    }
    // Until what the server sent before it answers a call made now has been received: signals from one
    // sender arrive in order.
    bool settle() {
        // Asynchronous on purpose: waiting in an event loop delivers the queued signals to the
        // slots, which a blocking call would not do. An error reply counts as an answer too; false
        // means that none came within the limit.
        QDBusPendingCallWatcher answer(QDBusConnection::sessionBus().asyncCall(
            QDBusMessage::createMethodCall(kService, kPath, kInterface, "GetCapabilities")));
        QSignalSpy finished(&answer, &QDBusPendingCallWatcher::finished);
        return finished.wait(int(std::chrono::milliseconds(kLimit).count()));
    }
    void clear() {
        actions.clear();
        closings.clear();
    }

public slots:
    void onAction(uint id, const QString& action) { actions.append({id, action}); }
    void onClosed(uint id, uint reason) { closings.append({id, reason}); }
};

} // namespace

class NotificationServerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(QDBusConnection::sessionBus().isConnected());
        QVERIFY(folder_.isValid());
        // The folder holds the server's files for the whole class, and the data directory is the
        // one this process was started with.
        standIn_ = std::make_unique<NotificationStandIn>(folder_.filePath("server"),
                                                         qEnvironmentVariable("XDG_DATA_HOME"));
        // Before the bus starts the server, so that its arrival is seen as such.
        bus_ = std::make_unique<BusSignals>();
    }
    // Runs before every test function and every data row, so each begins with empty lists.
    void init() { bus_->clear(); }

    void answersAsDesktopServersDo() {
        BusSignals& bus = *bus_;
        const QVariantList information = call("GetServerInformation").arguments();
        QCOMPARE(information.size(), 4);
        QCOMPARE(information.at(3).toString(), QStringLiteral("1.2"));
        const QStringList capabilities = call("GetCapabilities").arguments().value(0).toStringList();
        QVERIFY2(capabilities.contains("actions") && capabilities.contains("body"),
                 qPrintable(capabilities.join(' ')));

        const uint first = notify(0, "One");
        QVERIFY(first != 0);
        const QVariantMap hints{{"desktop-entry", "tester"}, {"urgency", QVariant::fromValue(uchar(2))}};
        QCOMPARE(notify(first, "One again", {"default", "Open", "later", "Later"}, hints), first);
        COMPARE_JSON(lastEvent(*standIn_, "notify", first),
                     (json{{"event", "notify"},
                           {"id", first},
                           {"replacesId", first},
                           {"app", "Tester"},
                           {"icon", "tester-icon"},
                           {"summary", "One again"},
                           {"body", "body of One again"},
                           {"actions", {"default", "Open", "later", "Later"}},
                           {"hints", {{"desktop-entry", "tester"}, {"urgency", 2}}},
                           {"timeout", -1}}));
        // A number the server never gave replaces nothing.
        const uint second = notify(first + 1000, "Two");
        QVERIFY(second != 0 && second != first && second != first + 1000);

        QCOMPARE(call("CloseNotification", {first}).type(), QDBusMessage::ReplyMessage);
        // The signal goes out before the answer, but the bus connection may hand it over after it.
        QTRY_COMPARE_WITH_TIMEOUT(bus.closings, Closings({{first, 3}}),
                                  int(std::chrono::milliseconds(kLimit).count()));
        QCOMPARE(call("CloseNotification", {first}).type(), QDBusMessage::ErrorMessage);
        // Nor does a closed one, and its number is not given again.
        const uint third = notify(first, "Three");
        QVERIFY(third != 0 && third != first && third != second);
        QVERIFY(!shown(*standIn_, first));
        QVERIFY(shown(*standIn_, second));
        QVERIFY(shown(*standIn_, third));
        QVERIFY(bus.settle());
        QCOMPARE(bus.closings.size(), 1);
        QVERIFY(bus.actions.isEmpty());
    }

    // The first four columns set up the notification and what the user does; the last three say
    // what must follow: whether the act was carried out and which signals were sent.
    void theUserReachesOnlyWhatIsOnScreen_data() {
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<bool>("resident");
        // "shown", "closed" (by its application) or "unknown" (a number never given).
        QTest::addColumn<QString>("target");
        // "tap <action>" or "dismiss".
        QTest::addColumn<QString>("act");
        QTest::addColumn<bool>("done");
        // The ActionInvoked sent, empty for none.
        QTest::addColumn<QString>("invoked");
        // The reason of the NotificationClosed sent, 0 for none.
        QTest::addColumn<uint>("closedReason");

        // Actions come in pairs of key and label, so this is one action, "default", labelled
        // "Open", and the next list has two.
        const QStringList plain{"default", "Open"};
        const QStringList withButton{"default", "Open", "later", "Later"};
        // Acting on an ordinary notification also closes it, with reason 2, dismissed by the user.
        QTest::newRow("a tap") << plain << false << "shown"
                               << "tap default" << true << "default" << 2u;
        // The resident hint keeps a notification on screen after its action, so the action is sent
        // but no closing.
        QTest::newRow("a tap on a resident one") << plain << true << "shown"
                                                 << "tap default" << true << "default" << 0u;
        QTest::newRow("a button it offers") << withButton << false << "shown"
                                            << "tap later" << true << "later" << 2u;
        QTest::newRow("a button it does not offer") << plain << false << "shown"
                                                    << "tap later" << false << "" << 0u;
        QTest::newRow("a tap without a default action") << QStringList() << false << "shown"
                                                        << "tap default" << false << "" << 0u;
        QTest::newRow("a tap on a closed one") << plain << false << "closed"
                                               << "tap default" << false << "" << 0u;
        QTest::newRow("a tap on a number never given") << plain << false << "unknown"
                                                       << "tap default" << false << "" << 0u;
        QTest::newRow("a dismissal") << plain << false << "shown"
                                     << "dismiss" << true << "" << 2u;
        QTest::newRow("a dismissal of a closed one") << plain << false << "closed"
                                                     << "dismiss" << false << "" << 0u;
    }
    void theUserReachesOnlyWhatIsOnScreen() {
        QFETCH(QStringList, actions);
        QFETCH(bool, resident);
        QFETCH(QString, target);
        QFETCH(QString, act);
        QFETCH(bool, done);
        QFETCH(QString, invoked);
        QFETCH(uint, closedReason);

        BusSignals& bus = *bus_;
        const QVariantMap hints = resident ? QVariantMap{{"resident", true}} : QVariantMap();
        // The row's name becomes the summary, which makes the entry easy to find in the server's
        // log.
        uint id = notify(0, QTest::currentDataTag(), actions, hints);
        QVERIFY(id != 0);
        if (target == "closed")
            QCOMPARE(call("CloseNotification", {id}).type(), QDBusMessage::ReplyMessage);
        // The real notification stays on screen while the act aims at a number 1000 higher.
        if (target == "unknown")
            id += 1000;
        // Closing in the preparation sends a NotificationClosed of its own with reason 3. It has
        // to be received and cleared first, or it would be counted as a result of the act.
        QVERIFY(bus.settle());
        bus.clear();

        // "tap later" gives two words and "dismiss" gives one, so the second word is read in the
        // tap branch alone.
        const QStringList words = act.split(' ');
        const std::optional<bool> carriedOut =
            words.first() == "tap" ? standIn_->tap(id, kLimit, words.at(1)) : standIn_->dismiss(id, kLimit);
        // Compared as an optional, so that a missing answer isn't taken for a refusal: an empty
        // value differs from false.
        QCOMPARE(carriedOut, std::optional<bool>(done));
        QVERIFY(bus.settle());
        QCOMPARE(bus.actions, invoked.isEmpty() ? Actions() : Actions({{id, invoked}}));
        QCOMPARE(bus.closings, closedReason == 0 ? Closings() : Closings({{id, closedReason}}));
        // On screen afterwards if it was there before and nothing closed it. A refused tap and a
        // tap on a resident one leave it there; closed and unknown numbers are never shown.
        QCOMPARE(shown(*standIn_, id), target == "shown" && closedReason == 0);
    }

    // Whoever ends a session expects its programs to leave with it, not to be killed one by one.
    void leavesWithItsBus() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const NotificationStandIn standIn(folder.filePath("server"), folder.filePath("data"));
        QProcess session;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_DATA_HOME", folder.filePath("data"));
        // Without the inherited address nothing in this session can reach the test's own bus by
        // mistake; dbus-run-session sets a new one for its command.
        environment.remove("DBUS_SESSION_BUS_ADDRESS");
        session.setProcessEnvironment(environment);
        // Puts error output into readAll() as well, so a failure message shows why the command
        // failed.
        session.setProcessChannelMode(QProcess::MergedChannels);
        // The call makes the new bus start the server, and --print-reply waits for its answer, so
        // the server has been up before the command ends. dbus-run-session then stops the bus and
        // passes on the command's exit code.
        session.start("dbus-run-session", {"--", "dbus-send", "--session", "--print-reply",
                                           "--dest=" + kService, kPath, kInterface + ".GetCapabilities"});
        QVERIFY(session.waitForFinished(int(std::chrono::milliseconds(kLimit).count())));
        QVERIFY2(session.exitCode() == 0, session.readAll());

        const QList<nlohmann::ordered_json> events = standIn.events();
        QVERIFY(!events.isEmpty());
        // The log outlives the session, and its first entry carries the server's process id.
        // Without one the default 0 fails the next check.
        const qint64 pid = events.first().value("pid", qint64(0));
        QVERIFY(pid > 0);
        // Polled, because the server needs a moment to notice that its bus is gone.
        QTRY_VERIFY_WITH_TIMEOUT(!running(pid), int(std::chrono::milliseconds(kLimit).count()));
    }

private:
    QTemporaryDir folder_;
    std::unique_ptr<NotificationStandIn> standIn_;
    std::unique_ptr<BusSignals> bus_;
};

QTEST_GUILESS_MAIN(NotificationServerTest)
#include "NotificationServerTest.moc"
