// What the devserver does with its own secrets when it starts: its TLS key lands only where no other
// local user can reach it, its state files are for its owner alone, and an admin token that is empty
// keeps it from starting at all.
#include "DevServerProcess.h"
#include "SignedHttp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>

using kestrow::testing::DevServerProcess;
using kestrow::testing::SignedHttp;
namespace fs = std::filesystem;

namespace {

constexpr fs::perms kOwnerReadWrite = fs::perms::owner_read | fs::perms::owner_write;

fs::perms permissionsOf(const fs::path& path) {
    return fs::symlink_status(path).permissions() & fs::perms::mask;
}

bool isRegularFile(const fs::path& path) {
    return fs::symlink_status(path).type() == fs::file_type::regular;
}

void writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

// The entries of a folder but the one named.
QStringList entriesBut(const QString& folder, const QString& name) {
    QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    entries.removeAll(name);
    return entries;
}

} // namespace

class StartupContractTest : public QObject {
    Q_OBJECT
private slots:
    // Someone else gets in first: a link where the server would put its key, into a folder of theirs.
    void theKeyIsNeverWrittenThroughAPlantedLink_data() {
        QTest::addColumn<bool>("withDataDir");
        QTest::newRow("no data folder, a temporary folder's name taken") << false;
        QTest::newRow("data folder, the key's name taken") << true;
    }
    void theKeyIsNeverWrittenThroughAPlantedLink() {
        QFETCH(bool, withDataDir);
        QTemporaryDir temporary;
        QTemporaryDir data;
        QTemporaryDir theirs;
        DevServerProcess::Options options{.https = true, .launcher = {"env", "TMPDIR=" + temporary.path()}};
        const QString planted = withDataDir ? "devserver-key.pem" : "kestrow-devserver-tls";
        if (withDataDir) {
            options.dataDir = data.path();
            QVERIFY(QFile::link(theirs.filePath("key.pem"), data.filePath(planted)));
        } else {
            options.withoutDataDir = true;
            QVERIFY(QFile::link(theirs.path(), temporary.filePath(planted)));
        }

        {
            DevServerProcess server(options);
            QVERIFY(!server.certificateSha256().isEmpty());
            QCOMPARE(entriesBut(theirs.path(), {}), QStringList());

            fs::path keyFolder = data.path().toStdString();
            if (!withDataDir) {
                const QStringList made = entriesBut(temporary.path(), planted);
                QCOMPARE(made.size(), 1);
                keyFolder = temporary.filePath(made.first()).toStdString();
                QCOMPARE(fs::symlink_status(keyFolder).type(), fs::file_type::directory);
                QCOMPARE(permissionsOf(keyFolder), fs::perms::owner_all);
            }
            QVERIFY(isRegularFile(keyFolder / "devserver-key.pem"));
            QCOMPARE(permissionsOf(keyFolder / "devserver-key.pem"), kOwnerReadWrite);
        }
        // A key made for one run only goes with it.
        if (!withDataDir)
            QCOMPARE(entriesBut(temporary.path(), planted), QStringList());
    }

    // Under the most permissive umask a developer is likely to have.
    void stateFilesAreForTheOwnerOnly() {
        QTemporaryDir data;
        DevServerProcess server(
            {.launcher = {"sh", "-c", R"(umask 022; exec "$0" "$@")"}, .dataDir = data.path()});
        SignedHttp http(server);
        QVERIFY(http.login(DevServerProcess::kDemoEmail, DevServerProcess::kDemoPassword));

        QVERIFY(QFile::exists(data.filePath("auth.json")));
        for (const QString& name : entriesBut(data.path(), {})) {
            const fs::path file = data.filePath(name).toStdString();
            QVERIFY2(isRegularFile(file), qPrintable(name));
            QVERIFY2(permissionsOf(file) == kOwnerReadWrite, qPrintable(name));
        }
    }

    // An empty token would open the admin endpoints to any request that sends an empty one.
    void anEmptyAdminTokenIsRefused_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("blank") << QByteArray(" \n\t\n");
    }
    void anEmptyAdminTokenIsRefused() {
        QFETCH(QByteArray, content);
        QTemporaryDir folder;
        writeFile(folder.filePath("signing.key"), QByteArray(64, 'k'));
        writeFile(folder.filePath("admin.token"), content);

        QProcess server;
        server.start(QCoreApplication::applicationDirPath() + "/kestrow-devserver",
                     {"--listen", "127.0.0.1:0", "--http", "--signing-key-file",
                      folder.filePath("signing.key"), "--admin-token-file", folder.filePath("admin.token")});
        QVERIFY(server.waitForFinished(10000));
        QCOMPARE(server.exitStatus(), QProcess::NormalExit);
        QVERIFY(server.exitCode() != 0);
        const QByteArray error = server.readAllStandardError();
        QVERIFY2(error.contains("admin token file is empty"), error.constData());
        QVERIFY(!server.readAllStandardOutput().contains("listening on"));
    }
};

QTEST_GUILESS_MAIN(StartupContractTest)
#include "StartupContractTest.moc"
