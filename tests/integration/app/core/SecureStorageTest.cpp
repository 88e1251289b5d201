// The credential store against a real Secret Service (a private, unlocked keyring per test run).
#include "core/storage/SecureStorage.h"

#include "Await.h"
#include "core/storage/PreferenceStore.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QTemporaryDir>
#include <QTest>
#include <qcorotask.h>

using kestrow::PreferenceStore;
using kestrow::SecureStorage;
using kestrow::SecureStorageError;
using kestrow::testing::await;
using Kept = SecureStorage::Kept;

namespace {

// Builds a call to the service's main object, so a test can look at or change the keychain without
// going through SecureStorage. The caller appends the arguments before sending it.
QDBusMessage secretService(const QString& method) {
    return QDBusMessage::createMethodCall("org.freedesktop.secrets", "/org/freedesktop/secrets",
                                          "org.freedesktop.Secret.Service", method);
}

// The application's entries the keychain holds in a locked collection.
QList<QDBusObjectPath> lockedEntries() {
    // Qt D-Bus can only send a map of strings once the type is registered. Registering it again on
    // a later call does no harm.
    qDBusRegisterMetaType<QMap<QString, QString>>();
    QDBusMessage search = secretService("SearchItems");
    search << QVariant::fromValue(QMap<QString, QString>{{"server", SecureStorage::kServiceName}});
    const QDBusMessage reply = QDBusConnection::sessionBus().call(search);
    // SearchItems answers with two lists, the unlocked entries first and the locked ones second,
    // hence index 1. A failed call does not carry both and reads as an empty list, so a test that
    // expects entries fails on the count.
    return reply.arguments().size() == 2 ? qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(1))
                                         : QList<QDBusObjectPath>();
}

} // namespace

// Each test begins with a cleared store and works through short-lived SecureStorage objects, which
// hold their entries in common. Most tests check what the class reads back, while the last one
// also asks the service itself, because there the class and the keychain disagree.
class SecureStorageTest : public QObject {
    Q_OBJECT
private slots:
    void init() { await(SecureStorage().clearAll()); }

    void instancesShareTheEntries() {
        const SecureStorage writer;
        await(writer.saveTokens("header.eyJleHAiOjF9.sig", "refresh-1"));
        await(writer.saveUserSession("ana@example.com"));

        const SecureStorage reader;
        QCOMPARE(await(reader.getAccessToken()), std::optional<QString>("header.eyJleHAiOjF9.sig"));
        QCOMPARE(await(reader.getRefreshToken()), std::optional<QString>("refresh-1"));
        QCOMPARE(await(reader.getUserEmail()), std::optional<QString>("ana@example.com"));
        QVERIFY(await(reader.hasSession()));

        // The other direction: an instance that kept a private copy of the tokens it wrote would
        // still answer with the first one here.
        await(reader.saveTokens("second", "refresh-2"));
        QCOMPARE(await(writer.getAccessToken()), std::optional<QString>("second"));
    }

    void clearAllLeavesThePreferences() {
        QTemporaryDir dir;
        PreferenceStore preferences(dir.filePath("preferences.json"));
        // False rather than true, so that a lost key, which reads as nothing, cannot be mistaken
        // for the stored value.
        QVERIFY(preferences.setBool("remember_me", false));
        QVERIFY(preferences.setString("last_email", "ana@example.com"));
        const SecureStorage storage;
        await(storage.saveTokens("access", "refresh"));
        await(storage.saveUserSession("ana@example.com"));

        await(storage.clearAll());

        QVERIFY(!await(storage.hasSession()));
        QCOMPARE(await(storage.getAccessToken()), std::nullopt);
        QCOMPARE(await(storage.getRefreshToken()), std::nullopt);
        QCOMPARE(await(storage.getUserEmail()), std::nullopt);
        // A second store reads the file afresh, so the check does not rest on what the first one
        // holds in memory.
        const PreferenceStore reread(dir.filePath("preferences.json"));
        QCOMPARE(reread.getBool("remember_me"), std::optional(false));
        QCOMPARE(reread.getString("last_email"), std::optional<QString>("ana@example.com"));

        // Clearing an empty store is not an error.
        await(storage.clearAll());
    }

    // An empty token must come back as an empty text and not as nothing, although hasSession
    // treats both as no session.
    void emptyAccessTokenIsNoSessionButIsReadBack() {
        const SecureStorage storage;
        await(storage.saveTokens("", "refresh"));
        QVERIFY(!await(storage.hasSession()));
        QCOMPARE(await(storage.getAccessToken()), std::optional<QString>(""));
    }

    void nothingStoredReadsAsNothing() {
        const SecureStorage storage;
        QVERIFY(!await(storage.hasSession()));
        QCOMPARE(await(storage.getUserEmail()), std::nullopt);
        QCOMPARE(await(storage.saveUserSession("ana@example.com")), Kept::Lasting);
    }

    // A locked keychain whose unlock prompt cannot be shown says "not found" and deletes nothing, yet
    // reports the delete done: neither is taken for an answer. Runs last: it leaves the keychain locked.
    void aLockedKeychainIsNoAnswer() {
        const SecureStorage storage;
        await(storage.saveTokens("access", "refresh"));
        QDBusMessage lock = secretService("Lock");
        lock << QVariant::fromValue(
            QList<QDBusObjectPath>{QDBusObjectPath("/org/freedesktop/secrets/collection/login")});
        QCOMPARE(QDBusConnection::sessionBus().call(lock).type(), QDBusMessage::ReplyMessage);

        QVERIFY_THROWS_EXCEPTION(SecureStorageError, await(storage.hasSession()));
        QCOMPARE(await(storage.clearAll()), Kept::ThisRunOnly);
        QVERIFY(!await(storage.hasSession()));
        // The tokens saved above make two entries, and init had removed any e-mail. Both are still
        // in the keychain, so the "no session" just before came from what this run remembers.
        QCOMPARE(lockedEntries().size(), 2);

        QCOMPARE(await(storage.saveTokens("access-2", "refresh-2")), Kept::ThisRunOnly);
        // A new instance sees the token as well, so what is kept for this run belongs to the
        // process and not to one object.
        QCOMPARE(await(SecureStorage().getAccessToken()), std::optional<QString>("access-2"));
    }
};

QTEST_GUILESS_MAIN(SecureStorageTest)
#include "SecureStorageTest.moc"
