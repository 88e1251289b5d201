// The credential store against a real Secret Service (a private, unlocked keyring per test run).
#include "core/storage/SecureStorage.h"

#include "Await.h"
#include "core/storage/PreferenceStore.h"

#include <QTemporaryDir>
#include <QTest>
#include <qcorotask.h>

using kestrow::PreferenceStore;
using kestrow::SecureStorage;
using kestrow::testing::await;

// Checks that credentials live in the Secret Service and not in the SecureStorage object, by
// writing through one instance and reading through another. The storage calls are coroutines, and
// await runs each to its end so that the slots can stay plain synchronous functions. The slots
// share one keyring, so init empties it before each of them and their order doesn't matter. Reads
// give optionals, which keep a missing entry apart from an empty one.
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

        // Now the other way round: writer saved its own token earlier, so reading "second" through
        // it shows that it doesn't answer from a copy it kept.
        await(reader.saveTokens("second", "refresh-2"));
        QCOMPARE(await(writer.getAccessToken()), std::optional<QString>("second"));
    }

    void clearAllLeavesThePreferences() {
        QTemporaryDir dir;
        PreferenceStore preferences(dir.filePath("preferences.json"));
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
        // A second store on the same path, so that the check doesn't rest on what the first one
        // holds in memory.
        const PreferenceStore reread(dir.filePath("preferences.json"));
        QCOMPARE(reread.getBool("remember_me"), std::optional(false));
        QCOMPARE(reread.getString("last_email"), std::optional<QString>("ana@example.com"));

        // Clearing an empty store is not an error.
        await(storage.clearAll());
    }

    void emptyAccessTokenIsNoSessionButIsReadBack() {
        const SecureStorage storage;
        // A refresh token alone makes no session. The read still gives an optional that holds "",
        // not nullopt.
        await(storage.saveTokens("", "refresh"));
        QVERIFY(!await(storage.hasSession()));
        QCOMPARE(await(storage.getAccessToken()), std::optional<QString>(""));
    }

    void nothingStoredReadsAsNothing() {
        const SecureStorage storage;
        QVERIFY(!await(storage.hasSession()));
        QCOMPARE(await(storage.getUserEmail()), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(SecureStorageTest)
#include "SecureStorageTest.moc"
