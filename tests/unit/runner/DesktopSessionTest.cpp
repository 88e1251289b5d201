// The desktop on Linux: installed applications from .desktop entries with their icons, the autostart entry,
// and the machine identifier.
#include "platform/linux/MachineId.h"
#include "platform/linux/XdgDesktopSession.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrow::runner;

namespace {

// Missing parent folders are created first, as opening a file for writing does not create them.
void writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Sorting makes the comparison independent of the order in which folders are read. Duplicates stay
// in the list, so an application reported twice shows up as two lines.
QStringList describe(const QList<InstalledApp>& apps) {
    QStringList lines;
    for (const InstalledApp& app : apps)
        lines << app.packageName + " = " + app.label;
    lines.sort();
    return lines;
}

} // namespace

class DesktopSessionTest : public QObject {
    Q_OBJECT
private slots:
    void applicationsFromDesktopEntries() {
        QTemporaryDir system;
        QTemporaryDir home;
        // The label comes from the plain Name key, not from Name[de], and the package name is the
        // last part of the program path: /usr/lib/firefox/firefox gives firefox.
        writeFile(system.filePath("applications/firefox.desktop"),
                  "[Desktop "
                  "Entry]\nType=Application\nName=Firefox\nName[de]=Feuerfuchs\nExec=/usr/lib/firefox/"
                  "firefox %u\n");
        // Without a Name key the label falls back to the file name less its .desktop ending. The
        // quotes keep the blank inside the path, so the package name is notes.
        writeFile(system.filePath("applications/org.example.Notes.desktop"),
                  "[Desktop Entry]\nType=Application\nExec=\"/opt/My Notes/notes\" --new\n");
        writeFile(system.filePath("applications/link.desktop"),
                  "[Desktop Entry]\nType=Link\nName=Web\nURL=x\n");
        writeFile(system.filePath("applications/broken.desktop"),
                  "[Desktop Entry]\nType=Application\nName=No program\n");
        // Keys count just inside the [Desktop Entry] group. If the action's Exec were taken, the
        // package name would be ignored instead of tool.
        writeFile(
            system.filePath("applications/other-group.desktop"),
            "[Desktop Action new]\nExec=ignored\n[Desktop Entry]\nType=Application\nName=Tool\nExec=tool\n");
        // This entry is well formed but lies in a subfolder, and the expected list leaves it out:
        // folders are read at their top level.
        writeFile(system.filePath("applications/kde/nested.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Nested\nExec=nested\n");
        // The same file name in the home folder does not hide the system entry; both appear in the
        // result.
        writeFile(home.filePath("applications/firefox.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Firefox (mine)\nExec=firefox\n");
        // These variables belong to the whole process and outlast the test, so each test that
        // depends on them sets its own values before asking for folders.
        qputenv("XDG_DATA_DIRS", system.path().toUtf8());
        qputenv("XDG_DATA_HOME", home.path().toUtf8());

        QCOMPARE(XdgDesktopSession::applicationFolders(),
                 QStringList({system.filePath("applications"), home.filePath("applications")}));
        QCOMPARE(describe(XdgDesktopSession(QString()).installedApplications()),
                 QStringList({"firefox = Firefox", "firefox = Firefox (mine)", "notes = org.example.Notes",
                              "tool = Tool"}));
    }

    // Each entry's Icon= key through the user's theme, as a 48-pixel PNG image; nothing without one.
    void applicationIcons() {
        QTemporaryDir home;
        QTemporaryDir system;
        writeFile(system.filePath("icons/Paper/index.theme"),
                  "[Icon Theme]\nDirectories=48x48/apps\n[48x48/apps]\nSize=48\nType=Fixed\n");
        // The source is neither square nor 48 pixels wide, so a 48 by 48 result shows that the
        // image was brought to size and not passed on as stored.
        QImage image(64, 32, QImage::Format_ARGB32);
        image.fill(Qt::darkCyan);
        QDir().mkpath(system.filePath("icons/Paper/48x48/apps"));
        QVERIFY(image.save(system.filePath("icons/Paper/48x48/apps/org.example.Maps.png")));
        writeFile(system.filePath("logo.svg"), "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" "
                                               "height=\"10\"><circle cx=\"5\" cy=\"5\" r=\"5\"/></svg>");
        writeFile(system.filePath("applications/maps.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Maps\nExec=maps\nIcon=org.example.Maps\n");
        // This Icon value is an absolute path outside the theme, so it is read directly. The
        // 10-pixel drawing also has to come out as a 48-pixel PNG.
        writeFile(system.filePath("applications/logo.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Logo\nExec=logo\nIcon=" +
                      system.filePath("logo.svg").toUtf8() + "\n");
        writeFile(system.filePath("applications/lost.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Lost\nExec=lost\nIcon=kestrow-no-such-icon\n");
        writeFile(system.filePath("applications/plain.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Plain\nExec=plain\n");
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_DATA_DIRS", system.path().toUtf8());
        // A data folder apart from the home folder keeps .icons and data/icons distinguishable in
        // the expected order, which puts the user's folders before the system's.
        qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());

        QCOMPARE(XdgDesktopSession::iconFolders(),
                 QStringList({home.filePath(".icons"), home.filePath("data/icons"), system.filePath("icons"),
                              "/usr/share/pixmaps"}));
        QMap<QString, QSize> iconSizes;
        // QSize() is -1 by -1, while an image that cannot be decoded as PNG has size 0 by 0.
        // Broken icon data therefore fails the comparison instead of passing as no icon.
        for (const InstalledApp& app : XdgDesktopSession("Paper").installedApplications())
            iconSizes.insert(app.label, app.icon ? QImage::fromData(*app.icon, "PNG").size() : QSize());
        // The parentheses around the map are needed because the macro would take the commas inside
        // its braces as argument separators.
        QCOMPARE(
            iconSizes,
            (QMap<QString, QSize>{
                {"Maps", QSize(48, 48)}, {"Logo", QSize(48, 48)}, {"Lost", QSize()}, {"Plain", QSize()}}));
    }

    void execPrograms_data() {
        QTest::addColumn<QString>("exec");
        QTest::addColumn<QString>("program");
        QTest::newRow("path with field code") << "/usr/bin/gedit %U"
                                              << "/usr/bin/gedit";
        QTest::newRow("quoted with blank") << "\"/opt/My App/app\" --x"
                                           << "/opt/My App/app";
        // After C++ unescaping the value is "/opt/a\"b/app" with its outer quotes; these are
        // dropped and the backslash before the inner quote goes too.
        QTest::newRow("escaped quote") << "\"/opt/a\\\"b/app\""
                                       << "/opt/a\"b/app";
        QTest::newRow("empty") << ""
                               << "";
    }
    void execPrograms() {
        QFETCH(QString, exec);
        QFETCH(QString, program);
        QCOMPARE(XdgDesktopSession::execProgram(exec), program);
    }

    void autostartEntryComesAndGoes() {
        QTemporaryDir config;
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        XdgDesktopSession session{QString()};
        const QString path = XdgDesktopSession::autostartEntryPath();
        QCOMPARE(path, config.filePath("autostart/kestrow-vpn.desktop"));
        session.setLaunchAtLogin(true);
        // Reading an entry takes an icon lookup; this one has no theme and no folders, since just
        // the label and program matter here.
        IconThemeLookup icons(QString(), {});
        const auto entry = XdgDesktopSession::readEntry(path, icons);
        QVERIFY(entry);
        QCOMPARE(entry->label, QStringLiteral("Kestrow VPN"));
        // The entry has to start the running program, here the test executable, so its name is
        // compared rather than a fixed one.
        QCOMPARE(entry->packageName, QFileInfo(QCoreApplication::applicationFilePath()).fileName());
        session.setLaunchAtLogin(false);
        QVERIFY(!QFile::exists(path));
        // Switching off again with no entry left has to be harmless.
        session.setLaunchAtLogin(false);
    }

    // The 32 digits become upper case groups of 8, 4, 4, 4 and 12, and the line end is dropped. An
    // empty uuid stands for no identifier, as the test turns a missing value into an empty text.
    void machineIdentifier_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("uuid");
        QTest::newRow("machine-id") << QByteArray("3d1219c7c4c5404aaa1f6d2a48adfda4\n")
                                    << "3D1219C7-C4C5-404A-AA1F-6D2A48ADFDA4";
        QTest::newRow("too short") << QByteArray("3d1219c7") << "";
        QTest::newRow("not hexadecimal") << QByteArray("zz1219c7c4c5404aaa1f6d2a48adfda4") << "";
        QTest::newRow("missing file") << QByteArray() << "";
    }
    void machineIdentifier() {
        QFETCH(QByteArray, content);
        QFETCH(QString, uuid);
        QTemporaryDir dir;
        if (!content.isEmpty())
            writeFile(dir.filePath("machine-id"), content);
        QCOMPARE(machineUuid(dir.filePath("machine-id")).value_or(QString()), uuid);
    }
};

// The application object made here is what applicationFilePath needs; no display is required.
QTEST_GUILESS_MAIN(DesktopSessionTest)
#include "DesktopSessionTest.moc"
