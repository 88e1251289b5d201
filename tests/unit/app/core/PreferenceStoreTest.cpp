// The preference file: typed round trips, type checks on read, and nothing lost to crashes or damage.
#include "core/storage/PreferenceStore.h"

#include "core/i18n/Texts.h"
#include "core/storage/PreferenceNotices.h"
#include "core/widgets/MessageBar.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using kestrow::PreferenceStore;

namespace {

// Puts bytes in the file behind the store's back, replacing what was there; the folder must exist.
// A failed QVERIFY returns from this helper only, so the calling test is marked as failed but runs
// on.
void writeRaw(const QString& path, const QByteArray& content) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

} // namespace

// Each test has a temporary folder of its own. A second store opened on the same path stands for a
// restart: what it reads has to come from the file. The message bar and the texts are shared by
// the whole process, so a test that changes the language must put it back.
class PreferenceStoreTest : public QObject {
    Q_OBJECT
private slots:
    void everyTypeSurvivesAReopen() {
        QTemporaryDir dir;
        const QString path = dir.filePath("config/kestrow-vpn/preferences.json");
        {
            // The folders above the file do not exist yet, so the first write has to create them.
            // The block ends this store before the next one reads the file.
            PreferenceStore store(path);
            QVERIFY(store.setBool("remember_me", false));
            // Larger than 32 bits can hold (at most 2147483647), so a value narrowed on its way to
            // the file or back would show.
            QVERIFY(store.setInt("verify_modal_last_ms", 1765700000123));
            QVERIFY(store.setString("last_email", "ana@example.com"));
            QVERIFY(store.setStringList("vpn_favorites", {"de-1", "ünïcode", ""}));
            QVERIFY(store.setStringList("vpn_recents", {}));
        }
        PreferenceStore store(path);
        QCOMPARE(store.getBool("remember_me"), std::optional(false));
        QCOMPARE(store.getInt("verify_modal_last_ms"), std::optional<qint64>(1765700000123));
        QCOMPARE(store.getString("last_email"), std::optional<QString>("ana@example.com"));
        QCOMPARE(store.getStringList("vpn_favorites"), std::optional(QStringList{"de-1", "ünïcode", ""}));
        // An empty list is a stored value: the answer is a list without entries, not a missing
        // one.
        QCOMPARE(store.getStringList("vpn_recents"), std::optional(QStringList{}));
        QVERIFY(!store.contains("absent"));

        QVERIFY(store.remove("last_email"));
        // The first store is still open here, so the removal must have reached the file already,
        // not wait for the store's end.
        QVERIFY(!PreferenceStore(path).contains("last_email"));
    }

    void wrongTypeReadsAsMissing_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("isBool");
        QTest::addColumn<bool>("isInt");
        QTest::addColumn<bool>("isString");
        QTest::addColumn<bool>("isList");
        QTest::newRow("bool") << QByteArray("true") << true << false << false << false;
        QTest::newRow("integer") << QByteArray("1") << false << true << false << false;
        // A whole number written as a float is not converted: getInt finds nothing either.
        QTest::newRow("float") << QByteArray("1.0") << false << false << false << false;
        // This is 2^64 - 1, while qint64 ends at 9223372036854775807; a plain cast would turn it
        // into -1.
        QTest::newRow("beyond int64")
            << QByteArray("18446744073709551615") << false << false << false << false;
        QTest::newRow("text") << QByteArray("\"443\"") << false << false << true << false;
        QTest::newRow("list of text") << QByteArray("[\"a\"]") << false << false << false << true;
        // One entry of another type makes the whole list missing; the text entries are not
        // returned without it.
        QTest::newRow("list with a number") << QByteArray("[\"a\", 1]") << false << false << false << false;
        QTest::newRow("object") << QByteArray("{}") << false << false << false << false;
        QTest::newRow("null") << QByteArray("null") << false << false << false << false;
    }
    void wrongTypeReadsAsMissing() {
        QFETCH(QByteArray, stored);
        QFETCH(bool, isBool);
        QFETCH(bool, isInt);
        QFETCH(bool, isString);
        QFETCH(bool, isList);
        QTemporaryDir dir;
        const QString path = dir.filePath("preferences.json");
        // The row's JSON goes in as it stands: the row "text" gives {"key": "443"}, digits in
        // quotes, which only getString may read.
        writeRaw(path, "{\"key\": " + stored + "}");
        const PreferenceStore store(path);
        QCOMPARE(store.getBool("key").has_value(), isBool);
        QCOMPARE(store.getInt("key").has_value(), isInt);
        QCOMPARE(store.getString("key").has_value(), isString);
        QCOMPARE(store.getStringList("key").has_value(), isList);
    }

    // A process that dies while writing (here: killed for exceeding its file-size limit half-way through
    // the new file), or whose write the file system refuses half-way (the same limit with the signal
    // ignored, as a full disk refuses), must leave the previous file whole.
    void aWriteCutShortLosesNothing_data() {
        QTest::addColumn<bool>("killed");
        QTest::newRow("killed") << true;
        QTest::newRow("refused, as by a full disk") << false;
    }
    void aWriteCutShortLosesNothing() {
        QFETCH(bool, killed);
        QTemporaryDir dir;
        const QString path = dir.filePath("preferences.json");
        {
            PreferenceStore store(path);
            QVERIFY(store.setString("last_email", "ana@example.com"));
        }
        const qint64 sizeBefore = QFileInfo(path).size();

        // The size limit and the ignored signal apply to a whole process, so a child takes them on
        // and the test's own process keeps writing normally.
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // By default SIGXFSZ ends the process at the write that passes the limit; ignored,
            // that write fails with an error the store can report.
            if (!killed)
                std::signal(SIGXFSZ, SIG_IGN);
            // Room for the old content and 64 bytes more: if the file had 40 bytes, writing would
            // stop at 104, far short of the 100000 characters stored below.
            const rlimit limit{rlim_t(sizeBefore + 64), rlim_t(sizeBefore + 64)};
            setrlimit(RLIMIT_FSIZE, &limit);
            PreferenceStore store(path);
            bool told = false;
            store.setWriteFailureListener([&](const QString& reason) { told = !reason.isEmpty(); });
            const bool written = store.setString("note", QString(100000, u'x'));
            // _exit runs no destructors, so the child's copy of dir does not delete the folder the
            // parent still checks. The code tells the parent what happened: 0 written, 3 refused
            // with a reason, 4 refused without one.
            _exit(written ? 0 : told ? 3 : 4);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        const bool died = WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ;
        const bool refusedAndTold = WIFEXITED(status) && WEXITSTATUS(status) == 3;
        // The killed row also accepts a child that lived on and reported the refusal; the other
        // row accepts only that. Codes 0 and 4 fail both.
        QVERIFY2(killed ? died || refusedAndTold : refusedAndTold, "the oversized write should have failed");
        // No half-written file may remain beside the old one; QDir::Files leaves hidden names out
        // of the list.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"preferences.json"});

        const PreferenceStore store(path);
        QCOMPARE(store.getString("last_email"), std::optional<QString>("ana@example.com"));
        QVERIFY(!store.contains("note"));
    }

    void damagedFileIsSetAside() {
        QTemporaryDir dir;
        const QString path = dir.filePath("preferences.json");
        // A file that does not exist yet is a normal first start, not an unreadable file.
        QVERIFY(!PreferenceStore(path).foundUnreadable());
        writeRaw(path, "{\"remember_me\": tr");
        PreferenceStore store(path);
        QVERIFY(!store.contains("remember_me"));
        QVERIFY(store.foundUnreadable());
        QCOMPARE(store.setAsidePath(), path + ".corrupt");
        QFile aside(path + ".corrupt");
        QVERIFY(aside.open(QIODevice::ReadOnly));
        // The damaged file is kept byte for byte, so its content can still be recovered by hand.
        QCOMPARE(aside.readAll(), QByteArray("{\"remember_me\": tr"));

        QVERIFY(store.setBool("remember_me", true));
        QCOMPARE(PreferenceStore(path).getBool("remember_me"), std::optional(true));
    }

    // A file that cannot even be opened is not written over by the next write either.
    void fileThatCannotBeReadIsSetAside() {
        QTemporaryDir dir;
        const QString path = dir.filePath("preferences.json");
        // A folder at the file's own path cannot be opened as a file, even by root, whom missing
        // read permission would not stop.
        QVERIFY(QDir().mkpath(path + "/inside"));
        PreferenceStore store(path);
        QVERIFY(store.foundUnreadable());
        QVERIFY(store.setBool("remember_me", true));
        // The inner folder shows that the old entry itself was moved aside with its content, not
        // replaced by an empty one.
        QVERIFY(QFileInfo(path + ".corrupt/inside").isDir());
    }

    void failedWriteIsReportedAndChangesNothing() {
        QTemporaryDir dir;
        const QString folder = dir.filePath("kestrow-vpn");
        const QString path = folder + "/preferences.json";
        PreferenceStore store(path);
        QVERIFY(store.setInt("ads_blocked_total", 5));

        // The folder is replaced by a plain file, so no file can be written in it any more.
        QVERIFY(QDir(folder).removeRecursively());
        // With a plain file holding the folder's name, the folder cannot be created again, so each
        // later write fails at that step.
        writeRaw(folder, "not a folder");

        QStringList reasons;
        store.setWriteFailureListener([&](const QString& reason) { reasons << reason; });
        QVERIFY(!store.setInt("ads_blocked_total", 6));
        QVERIFY(!store.remove("ads_blocked_total"));
        // The file is gone by now, so this 5 comes from memory: neither the refused 6 nor the
        // refused removal may show there.
        QCOMPARE(store.getInt("ads_blocked_total"), std::optional<qint64>(5));
        // Two equal entries, one for each refused call.
        QCOMPARE(reasons, QStringList(2, "its folder cannot be created"));
    }

    // What the user is told about the file reads in the language shown when it is told, which at start
    // is chosen only after the file was read.
    void noticesReadInTheLanguageShownWhenTheyAreTold() {
        QTemporaryDir dir;
        const QString path = dir.filePath("preferences.json");
        writeRaw(path, "{\"remember_me\": tr");
        PreferenceStore store(path);
        kestrow::PreferenceNotices::showWriteFailures(store);
        // The language changes only after the file was read and the listener attached, so a text
        // put together at either moment would still be English below.
        kestrow::Texts::instance().setLocale(QLocale(QLocale::German));
        // The guard also runs when a failed check returns early, so later tests do not start in
        // German.
        const auto restoreEnglish =
            qScopeGuard([] { kestrow::Texts::instance().setLocale(QLocale(QLocale::English)); });

        // value_or turns a missing notice into a failed comparison that prints both texts, instead
        // of reading an empty optional.
        QCOMPARE(kestrow::PreferenceNotices::unreadableAtStart(store).value_or(QString()),
                 "Die Einstellungsdatei konnte nicht gelesen werden, daher gelten die Standardeinstellungen. "
                 "Die beschädigte Datei wurde als " +
                     path + ".corrupt aufbewahrt.");

        // A folder where the file was set aside: nothing can be written there.
        QVERIFY(QDir().mkpath(path));
        QVERIFY(!store.setBool("remember_me", true));
        QVERIFY2(
            kestrow::MessageBar::instance().text().startsWith("Die Einstellungen konnten nicht in " + path),
            qPrintable(kestrow::MessageBar::instance().text()));
    }
};

QTEST_GUILESS_MAIN(PreferenceStoreTest)
#include "PreferenceStoreTest.moc"
