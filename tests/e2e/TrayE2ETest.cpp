// The real client under Xvfb with a tray host (trayer): its tray icon must be embedded in the panel.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString freeDisplay() {
    for (int number = 140; number < 200; ++number) {
        if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)) &&
            !QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
            return QStringLiteral(":%1").arg(number);
    }
    return {};
}

// The window tree of the display, as xwininfo prints it.
QStringList windowTree(const QString& display) {
    QProcess xwininfo;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display);
    xwininfo.setProcessEnvironment(environment);
    xwininfo.start("xwininfo", {"-root", "-tree"});
    xwininfo.waitForFinished(5000);
    return QString::fromUtf8(xwininfo.readAllStandardOutput()).split('\n');
}

int indentation(const QString& line) {
    int spaces = 0;
    while (spaces < line.size() && line[spaces] == ' ')
        ++spaces;
    return spaces;
}

// True when a window titled "Kestrow VPN" sits inside the tray panel.
bool iconInPanel(const QStringList& tree) {
    for (qsizetype i = 0; i < tree.size(); ++i) {
        if (!tree[i].contains("(\"panel\" \"trayer\")"))
            continue;
        for (qsizetype j = i + 1; j < tree.size() && indentation(tree[j]) > indentation(tree[i]); ++j) {
            if (tree[j].contains("\"Kestrow VPN\""))
                return true;
        }
    }
    return false;
}

} // namespace

class TrayE2ETest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        for (const char* program : {"Xvfb", "trayer", "xwininfo"}) {
            if (QStandardPaths::findExecutable(program).isEmpty())
                QSKIP(qPrintable(QString("%1 is not installed").arg(program)));
        }
    }

    void trayIconIsEmbedded() {
        const QString display = freeDisplay();
        QVERIFY(!display.isEmpty());
        QProcess xvfb;
        QProcess trayer;
        QProcess client;
        const auto stopAll = qScopeGuard([&] {
            for (QProcess* process : {&client, &trayer, &xvfb}) {
                process->terminate();
                if (!process->waitForFinished(5000)) {
                    process->kill();
                    process->waitForFinished(5000);
                }
            }
        });
        xvfb.start("Xvfb", {display, "-screen", "0", "1280x900x24", "-nolisten", "tcp"});
        QVERIFY(xvfb.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists("/tmp/.X11-unix/X" + display.mid(1)), 10000);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", display);
        environment.remove("QT_QPA_PLATFORM");
        trayer.setProcessEnvironment(environment);
        trayer.start("trayer",
                     {"--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "200"});
        QTRY_VERIFY_WITH_TIMEOUT(windowTree(display).join('\n').contains("(\"panel\" \"trayer\")"), 10000);

        QTemporaryDir home;
        environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
        environment.insert("KESTROW_STATE_DIR", home.filePath("state"));
        client.setProcessEnvironment(environment);
        client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        client.setStandardOutputFile(QProcess::nullDevice());
        client.start(QCoreApplication::applicationDirPath() + "/kestrow-vpn", QStringList());
        QVERIFY(client.waitForStarted());
        // While the panel embeds the icon, the window is reparented and a tree walk can miss it, so
        // one sighting is the proof; asking again afterwards would fail on a moment of reparenting.
        QVERIFY2(QTest::qWaitFor([&] { return iconInPanel(windowTree(display)); }, 20000),
                 "the client's tray icon never appeared inside the panel");
    }
};

QTEST_GUILESS_MAIN(TrayE2ETest)
#include "TrayE2ETest.moc"
