// With no Secret Service to talk to: a read fails with an error, a change is kept for this run only (and
// then answered from memory by every instance), and nothing is ever written anywhere instead.
#include "Await.h"
#include "core/storage/SecureStorage.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QTest>
#include <qcorotask.h>

using kestrow::SecureStorage;
using kestrow::SecureStorageError;
using kestrow::testing::await;
using Kept = SecureStorage::Kept;

namespace {

// Lists the files at any depth below the folder. Folders such as .config and .local are hidden,
// and without QDir::Hidden the search would not enter them. Empty folders are not reported.
QStringList filesUnder(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

} // namespace

class SecureStorageUnavailableTest : public QObject {
    Q_OBJECT
private slots:
    void changesLastThisRunOnlyAndAreStoredNowhere() {
        QTemporaryDir home;
        // Set before the first SecureStorage is made, so that a file written to one of the usual
        // places would land in the temporary folder and be found at the end.
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home.filePath(".config").toUtf8());
        qputenv("XDG_DATA_HOME", home.filePath(".local/share").toUtf8());
        // Without an address a D-Bus library may look for a bus, or start one, by itself. The test
        // therefore insists that its environment names one.
        QVERIFY(!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"));

        const SecureStorage storage;
        // These reads must come before the first change: after it, the same calls are answered
        // from memory and no longer throw.
        QVERIFY_THROWS_EXCEPTION(SecureStorageError, await(storage.getAccessToken()));
        QVERIFY_THROWS_EXCEPTION(SecureStorageError, await(storage.hasSession()));

        QCOMPARE(await(storage.saveTokens("access", "refresh")), Kept::ThisRunOnly);
        QCOMPARE(await(storage.saveUserSession("ana@example.com")), Kept::ThisRunOnly);
        const SecureStorage another;
        QVERIFY(await(another.hasSession()));
        QCOMPARE(await(another.getRefreshToken()), std::optional<QString>("refresh"));
        QCOMPARE(await(another.getUserEmail()), std::optional<QString>("ana@example.com"));

        QCOMPARE(await(storage.clearAll()), Kept::ThisRunOnly);
        // The clearing is remembered too: the answer is now a plain "no", where the same question
        // threw before any change.
        QVERIFY(!await(another.hasSession()));
        QCOMPARE(await(another.getUserEmail()), std::nullopt);

        QCOMPARE(filesUnder(home.path()), QStringList());
    }
};

QTEST_GUILESS_MAIN(SecureStorageUnavailableTest)
#include "SecureStorageUnavailableTest.moc"
