// What this machine registers as, read from fixture copies of machine-info and os-release: the pretty
// host name before the host name, the distribution's pretty name with the kernel release exactly as
// uname -r prints it, and the fallbacks when a file is missing or says nothing.
#include "features/settings/infrastructure/HostDescription.h"

#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrow;

// Writes fixture texts into a temporary folder, points describeHost at them and compares the name
// and platform version it returns. The kernel release has to be read before anything else, because
// the data rows and both tests build their expected texts from kernel_. The rows reuse the same
// two file names, so each row replaces the files of the one before it.
class HostDescriptionTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        QProcess uname;
        // Asking the running system keeps the expected text right on whichever kernel the test
        // runs; trimmed() drops the newline that uname prints after the release.
        uname.start("uname", {"-r"});
        QVERIFY(uname.waitForFinished());
        kernel_ = "Linux " + QString::fromLocal8Bit(uname.readAllStandardOutput()).trimmed();
    }

    void describesTheHost_data() {
        QTest::addColumn<QByteArray>("machineInfo");
        QTest::addColumn<QByteArray>("osRelease");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("platformVersion");
        const QByteArray debian =
            "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"
            "VERSION_ID=\"12\"\n";
        // The fallback rows expect the real name of the machine running the test, so it cannot be
        // a fixed text.
        const QString host = QSysInfo::machineHostName();
        QTest::newRow("pretty host name")
            << QByteArray("PRETTY_HOSTNAME=\"Ana's Laptop\"\nCHASSIS=laptop\n") << debian << "Ana's Laptop"
            << "Debian GNU/Linux 12 (bookworm), " + kernel_;
        // Values follow shell quoting: the double quotes survive inside single quotes, and the
        // backslash before the blank is dropped, giving "Arch Linux".
        QTest::newRow("single quotes and escapes") << QByteArray("PRETTY_HOSTNAME='Lab \"7\"'\n")
                                                   << QByteArray("PRETTY_NAME=Arch\\ Linux\n") << "Lab \"7\""
                                                   << "Arch Linux, " + kernel_;
        QTest::newRow("no pretty host name") << QByteArray("CHASSIS=desktop\n") << debian << host
                                             << "Debian GNU/Linux 12 (bookworm), " + kernel_;
        QTest::newRow("empty pretty host name") << QByteArray("PRETTY_HOSTNAME=\n") << debian << host
                                                << "Debian GNU/Linux 12 (bookworm), " + kernel_;
        // ID is not used as a substitute for PRETTY_NAME. The distribution part becomes plain
        // "Linux", so with release 6.1.0 the result reads "Linux, Linux 6.1.0".
        QTest::newRow("os-release without a pretty name")
            << QByteArray() << QByteArray("ID=debian\n") << host << "Linux, " + kernel_;
    }
    void describesTheHost() {
        QFETCH(QByteArray, machineInfo);
        QFETCH(QByteArray, osRelease);
        QFETCH(QString, name);
        QFETCH(QString, platformVersion);
        // The first os-release path never exists, so every row also checks that the search goes on
        // to the second one.
        const HostDescription described =
            describeHost({.machineInfo = write("machine-info", machineInfo),
                          .osRelease = {dir_.filePath("missing"), write("os-release", osRelease)}});
        QCOMPARE(described.name, name);
        QCOMPARE(described.platformVersion, std::optional(platformVersion));
    }

    // Neither file exists: the host name and the kernel alone.
    void withoutFiles() {
        const HostDescription described =
            describeHost({.machineInfo = dir_.filePath("none"), .osRelease = {dir_.filePath("none")}});
        // A machine may have no host name at all, and then a fixed name is expected instead of an
        // empty one.
        QCOMPARE(described.name,
                 QSysInfo::machineHostName().isEmpty() ? "My Device" : QSysInfo::machineHostName());
        QCOMPARE(described.platformVersion, std::optional(kernel_));
    }

private:
    QString write(const QString& name, const QByteArray& content) {
        const QString path = dir_.filePath(name);
        QFile file(path);
        // Truncate matters because a shorter text would otherwise leave the tail of the previous
        // row's file behind. QVERIFY cannot be used in a function that returns a value, so a
        // failed write aborts the run.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
            qFatal("fixture not written");
        return path;
    }

    QTemporaryDir dir_;
    QString kernel_;
};

QTEST_GUILESS_MAIN(HostDescriptionTest)
#include "HostDescriptionTest.moc"
