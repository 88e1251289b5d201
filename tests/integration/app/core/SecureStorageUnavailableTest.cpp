// With no Secret Service to talk to, every credential operation fails with an error and nothing is
// written anywhere instead.
#include "Await.h"
#include "core/storage/SecureStorage.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QTest>
#include <qcorotask.h>

using kestrow::SecureStorage;
using kestrow::SecureStorageError;
using kestrow::testing::await;

namespace {

// QDir::Hidden matters twice: it lists dot files, and it lets the iterator descend into dot
// folders such as .config and .local, where a fallback file would most likely land.
QStringList filesUnder(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

} // namespace

// Points the home and XDG folders at an empty temporary folder, runs the storage operations, and
// then looks for files there.
class SecureStorageUnavailableTest : public QObject {
    Q_OBJECT
private slots:
    void operationsFailAndStoreNothing() {
        QTemporaryDir home;
        // Set before the storage object exists, so that paths worked out from these variables fall
        // inside the temporary folder.
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home.filePath(".config").toUtf8());
        qputenv("XDG_DATA_HOME", home.filePath(".local/share").toUtf8());
        // Without an address the calls could fail for another reason, so the slot stops here.
        QVERIFY(!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"));

        const SecureStorage storage;
        QVERIFY_THROWS_EXCEPTION(SecureStorageError, await(storage.saveUserSession("ana@example.com")));
        QVERIFY_THROWS_EXCEPTION(SecureStorageError, await(storage.getAccessToken()));
        QVERIFY_THROWS_EXCEPTION(SecureStorageError, await(storage.hasSession()));
        QVERIFY_THROWS_EXCEPTION(SecureStorageError, await(storage.clearAll()));
        QVERIFY_THROWS_EXCEPTION(SecureStorageError, await(storage.saveTokens("access", "refresh")));

        QCOMPARE(filesUnder(home.path()), QStringList());
    }
};

QTEST_GUILESS_MAIN(SecureStorageUnavailableTest)
#include "SecureStorageUnavailableTest.moc"
