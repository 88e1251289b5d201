// The tray icon without a system tray: its image in both states, that only a change redraws it, the
// fallback without the asset, and what each menu entry does.
#include "TrayIcon.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

using kestrow::runner::TrayIcon;

class TrayIconTest : public QObject {
    Q_OBJECT
private slots:
    void imageShowsTheConnectedDot() {
        const auto idle = TrayIcon::trayImage(false);
        const auto connected = TrayIcon::trayImage(true);
        // Both images must exist before they are dereferenced below.
        QVERIFY(idle && connected);
        // 36 pixels at a ratio of 2 make an 18-point icon. pixelColor counts in pixels, so the
        // point (15, 15) is read at (30, 30).
        QCOMPARE(idle->size(), QSize(36, 36));
        QCOMPARE(idle->devicePixelRatio(), 2.0);
        // The dot's centre (15, 15 in points) is green only when connected; the shield's centre is the same.
        const QColor dot = connected->pixelColor(30, 30);
        QVERIFY(dot.green() > 150 && dot.red() < 100 && dot.blue() < 120);
        QVERIFY(idle->pixelColor(30, 30) != dot);
        QCOMPARE(idle->pixelColor(18, 10), connected->pixelColor(18, 10));
        // Two fully transparent pixels would also compare equal, so this proves that something is
        // drawn there.
        QVERIFY(idle->pixelColor(18, 10).alpha() > 0);

        // The images are written for viewing, enlarged four times from 36 to 144 pixels, only when
        // the variable names a folder that exists or can be made.
        const QString artifacts = qEnvironmentVariable("KESTROW_TEST_ARTIFACTS");
        if (!artifacts.isEmpty() && QDir().mkpath(artifacts)) {
            idle->scaled(144, 144).save(artifacts + "/tray-idle.png");
            connected->scaled(144, 144).save(artifacts + "/tray-connected.png");
        }
    }

    // Without the asset trayImage returns nothing, yet the tray must still end up with an icon
    // that is not null.
    void missingAssetFallsBackToASymbol() {
        QVERIFY(!TrayIcon::trayImage(true, ":/tray/missing.svg"));
        QWindow window;
        TrayIcon tray(&window, ":/tray/missing.svg");
        QVERIFY(!tray.icon()->icon().isNull());
    }

    // An icon's cache key changes when its content is replaced, so an equal key means no redraw.
    // The first applyTrayIcon(false) changes nothing because a new tray already starts as not
    // connected.
    void onlyAChangeOfStateRedrawsTheIcon() {
        QWindow window;
        TrayIcon tray(&window);
        const qint64 idle = tray.icon()->icon().cacheKey();
        tray.applyTrayIcon(false);
        QCOMPARE(tray.icon()->icon().cacheKey(), idle);
        tray.applyTrayIcon(true);
        const qint64 connected = tray.icon()->icon().cacheKey();
        QVERIFY(connected != idle);
        tray.applyTrayIcon(true);
        QCOMPARE(tray.icon()->icon().cacheKey(), connected);
        tray.applyTrayIcon(false);
        // Compared with the connected key rather than the first idle one, since a redrawn idle
        // icon may carry a new key.
        QVERIFY(tray.icon()->icon().cacheKey() != connected);
    }

    void menuEntriesInOrder() {
        QWindow window;
        TrayIcon tray(&window);
        const auto actions = tray.menu()->actions();
        // Separators count as actions, hence five. Checking the size first keeps the indexes below
        // in range.
        QCOMPARE(actions.size(), 5);
        QCOMPARE(actions[0]->text(), QStringLiteral("Show Kestrow VPN"));
        QVERIFY(actions[1]->isSeparator());
        QCOMPARE(actions[2]->text(), QStringLiteral("Disconnect"));
        QVERIFY(actions[3]->isSeparator());
        QCOMPARE(actions[4]->text(), QStringLiteral("Quit"));
        QCOMPARE(actions[4]->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));

        QSignalSpy disconnect(&tray, &TrayIcon::disconnectRequested);
        actions[2]->trigger();
        QCOMPARE(disconnect.size(), 1);

        QVERIFY(!window.isVisible());
        actions[0]->trigger();
        QVERIFY(window.isVisible());
    }
};

// QWindow needs a GUI application, so the guiless main would not do here.
QTEST_MAIN(TrayIconTest)
#include "TrayIconTest.moc"
