// The device lock against a stand-in polkit authority on a private bus that plays the system bus: what
// the unlock question carries (this process's bus name, the unlock action, user interaction), how each
// answer is read, and a question withdrawn by cancelling; and the settings tile that switches the lock on
// only for an owner who proved who they are.
#include "core/devicelock/BiometricAuth.h"

#include "Await.h"
#include "core/storage/PreferenceStore.h"
#include "features/settings/presentation/tiles/BiometricTile.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrow;
using namespace kestrow::testing;

namespace {

// Puts a scripted authority behind the real D-Bus calls of the device lock. The question travels
// over the bus to handleMessage, which records it and replies according to the answer and the
// known actions set by the test; the test then checks both the record and what the lock or the
// tile made of the reply. One authority, one preference store and one lock serve all test
// functions. init resets the authority's script and the fields the tests wait on, but not the
// preferences, so a test that needs a certain stored state sets it itself.
const QString kService = "org.freedesktop.PolicyKit1";
const QString kPath = "/org/freedesktop/PolicyKit1/Authority";

// Answers CheckAuthorization as the test says and remembers what it was asked.
class FakeAuthority : public QDBusVirtualObject {
public:
    // Authorized says yes only to a question that allows interaction, Refused says no, and Held
    // leaves the call open until it is cancelled.
    enum class Answer { Authorized, Refused, Held };

    Answer answer = Answer::Authorized;
    // A question about an action outside this list gets an error reply, whatever the answer is set
    // to.
    QStringList knownActions{BiometricAuth::kActionId};
    QString subjectKind;
    QString subjectName;
    QString action;
    uint flags = 0;
    QString cancellationId;
    QStringList cancelled;

    QString introspect(const QString&) const override { return {}; }

    // True tells Qt that the message is dealt with, even when a held question is still owed its
    // reply; false leaves it to Qt to answer with an error.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() == "CancelCheckAuthorization") {
            cancelled << message.arguments().value(0).toString();
            connection.send(message.createReply());
            // A default-made message is not a method call, so this tells whether a question is
            // open. Cancelling then sends two replies, one to the cancel call and one to the
            // question, and clearing the member keeps a later cancel from answering the same
            // question again.
            if (held_.type() == QDBusMessage::MethodCallMessage) {
                connection.send(
                    held_.createErrorReply("org.freedesktop.PolicyKit1.Error.Cancelled", "cancelled"));
                held_ = QDBusMessage();
            }
            return true;
        }
        if (message.member() != "CheckAuthorization")
            return false;
        const QList<QVariant> arguments = message.arguments();
        // The subject is a D-Bus structure without a registered C++ type, so it arrives undecoded
        // and its parts must be read in the order they were sent: kind, then details.
        const auto subject = arguments.value(0).value<QDBusArgument>();
        QVariantMap details;
        subject.beginStructure();
        subject >> subjectKind >> details;
        subject.endStructure();
        subjectName = details.value("name").toString();
        action = arguments.value(1).toString();
        flags = arguments.value(3).toUInt();
        cancellationId = arguments.value(4).toString();
        if (!knownActions.contains(action)) {
            connection.send(message.createErrorReply("org.freedesktop.PolicyKit1.Error.Failed",
                                                     "Action " + action + " is not registered"));
        } else if (answer == Answer::Held) {
            held_ = message;
        } else {
            // Bit 0 of the flags allows interaction. With the answer Authorized, flags 0 gives
            // authorized false and challenge true, while flags 1 gives true and false; Refused
            // with flags 1 gives false for both.
            const bool interactive = flags & 1;
            connection.send(replyTo(message, answer == Answer::Authorized && interactive, !interactive));
        }
        return true;
    }

private:
    static QDBusMessage replyTo(const QDBusMessage& message, bool authorized, bool challenge) {
        QDBusArgument result;
        result.beginStructure();
        result << authorized << challenge;
        // The map stays empty, but its key and value types still have to be declared because they
        // are part of the reply's signature.
        result.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QString>());
        result.endMap();
        result.endStructure();
        QDBusMessage reply = message.createReply();
        reply << QVariant::fromValue(result);
        return reply;
    }

    // The whole message is kept because a late reply can only be made from the call it answers.
    QDBusMessage held_;
};

} // namespace

// Lets the enum be a column of a test table and be read back by QFETCH.
Q_DECLARE_METATYPE(FakeAuthority::Answer)

class BiometricAuthTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The authority gets a named connection of its own, so its bus name differs from the one
        // the lock's process has on the shared system bus connection.
        authorityBus_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QDBusConnection::SystemBus, "fake-polkit"));
        QVERIFY(authorityBus_->isConnected());
        // The object comes before the service name: whoever sees the name on the bus can then
        // reach the object.
        QVERIFY(authorityBus_->registerVirtualObject(kPath, &authority_));
        QVERIFY(authorityBus_->registerService(kService));
        lock_ = std::make_unique<BiometricAuth>(*preferences_);
    }

    void init() {
        authority_.answer = FakeAuthority::Answer::Authorized;
        authority_.knownActions = QStringList{BiometricAuth::kActionId};
        authority_.flags = 0;
        authority_.cancellationId.clear();
        authority_.cancelled.clear();
    }

    void availableOnlyWithTheActionInstalled() {
        // Asked with flags 0, the authority replies "not authorized, but a challenge is possible",
        // and that has to count as available. With the action unknown, the error reply has to
        // count as unavailable.
        QVERIFY(await(lock_->isAvailable()));
        QCOMPARE(authority_.flags, 0u);
        authority_.knownActions.clear();
        QVERIFY(!await(lock_->isAvailable()));
    }

    void unlockAsksForThisProcessWithInteraction() {
        QVERIFY(await(lock_->authenticate()));
        QCOMPARE(authority_.subjectKind, QString("system-bus-name"));
        QCOMPARE(authority_.subjectName, QDBusConnection::systemBus().baseService());
        QCOMPARE(authority_.action, QString("dev.kestrow.vpn.unlock"));
        QCOMPARE(authority_.flags, 1u);
        QVERIFY(!authority_.cancellationId.isEmpty());
    }

    void refusedOrUnknownIsLocked_data() {
        QTest::addColumn<bool>("actionKnown");
        QTest::newRow("refused") << true;
        QTest::newRow("action missing") << false;
    }
    void refusedOrUnknownIsLocked() {
        QFETCH(bool, actionKnown);
        authority_.answer = FakeAuthority::Answer::Refused;
        if (!actionKnown)
            authority_.knownActions.clear();
        // Both rows must end in false: one gets a proper reply that says no, the other an error
        // reply.
        QVERIFY(!await(lock_->authenticate()));
    }

    void cancellingWithdrawsTheOpenQuestion() {
        authority_.answer = FakeAuthority::Answer::Held;
        std::optional<bool> unlocked;
        // Named: a coroutine lambda reaches its captures through the lambda object, which must outlive it.
        auto ask = [&]() -> QCoro::Task<> { unlocked = co_await lock_->authenticate(); };
        auto waiting = ask();
        QTRY_VERIFY(!authority_.cancellationId.isEmpty() && authority_.flags == 1u);
        const QString asked = authority_.cancellationId;
        lock_->cancelAuthentication();
        QTRY_VERIFY(unlocked.has_value());
        QCOMPARE(*unlocked, false);
        QCOMPARE(authority_.cancelled, QStringList({asked}));
    }

    // On needs the owner's proof, off does not; the tile shows what was stored.
    void theTileSwitchesOnOnlyWithProof_data() {
        QTest::addColumn<FakeAuthority::Answer>("answer");
        QTest::addColumn<bool>("on");
        QTest::newRow("proven") << FakeAuthority::Answer::Authorized << true;
        QTest::newRow("refused") << FakeAuthority::Answer::Refused << false;
    }
    void theTileSwitchesOnOnlyWithProof() {
        QFETCH(FakeAuthority::Answer, answer);
        QFETCH(bool, on);
        // The preferences are shared between tests and rows, so each run stores its own starting
        // point.
        QVERIFY(lock_->setEnabled(false));
        auto shared = std::make_shared<BiometricAuth>(*preferences_);
        BiometricTile tile(shared);
        QTRY_VERIFY(tile.available());
        QVERIFY(!tile.value());

        authority_.answer = answer;
        tile.request(true);
        // Only the unlock question sets the flags to 1, the availability check leaves them at 0.
        // In the refused row the tile is off already, so without this wait the next line would
        // pass before the tile had asked.
        QTRY_COMPARE(authority_.flags, 1u);
        QTRY_COMPARE(tile.value(), on);
        QCOMPARE(preferences_->getBool(BiometricAuth::kEnabledKey), std::optional(on));

        // Stored as on in both rows, so that the refused one has something to switch off as well.
        QVERIFY(lock_->setEnabled(true));
        authority_.cancellationId.clear();
        tile.request(false);
        QVERIFY(!tile.value());
        QCOMPARE(preferences_->getBool(BiometricAuth::kEnabledKey), std::optional(false));
        QVERIFY(authority_.cancellationId.isEmpty());
    }

    void theTileStaysHiddenWithoutTheAction() {
        authority_.knownActions.clear();
        BiometricTile tile(std::make_shared<BiometricAuth>(*preferences_));
        // The tile is unavailable both before and after the answer, so the signal is what shows
        // that the answer has come.
        QSignalSpy answered(&tile, &BiometricTile::changed);
        QVERIFY(answered.wait());
        QVERIFY(!tile.available());
    }

private:
    QTemporaryDir dir_;
    // Members are built in the order of declaration, so the directory must stand above the store
    // that takes its path.
    std::unique_ptr<PreferenceStore> preferences_ =
        std::make_unique<PreferenceStore>(dir_.filePath("preferences.json"));
    FakeAuthority authority_;
    std::unique_ptr<QDBusConnection> authorityBus_;
    std::unique_ptr<BiometricAuth> lock_;
};

int main(int argc, char* argv[]) {
    // The private session bus of this test plays the system bus, so no real polkit is ever asked.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", qgetenv("DBUS_SESSION_BUS_ADDRESS"));
    // By now the address is in the environment; it has to be there before the first system bus
    // connection is opened.
    QCoreApplication application(argc, argv);
    BiometricAuthTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "BiometricAuthTest.moc"
