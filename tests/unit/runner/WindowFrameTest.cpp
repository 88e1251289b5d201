// Where the main window opens on screens of various sizes.
#include "WindowFrame.h"

#include <QTest>

using kestrow::runner::mainWindowFrame;

// Feeds mainWindowFrame the visible area of a screen, or none, and compares the resulting
// rectangle: at most 1280x820, centred in that area.
class WindowFrameTest : public QObject {
    Q_OBJECT
private slots:
    void frame_data() {
        QTest::addColumn<std::optional<QRect>>("visible");
        QTest::addColumn<QRect>("expected");
        // x is (2560 - 1280) / 2 = 640; y is 25 + (1415 - 820) / 2 = 322, with the half pixel
        // dropped.
        QTest::newRow("large screen: capped and centred")
            << std::optional(QRect(0, 25, 2560, 1415)) << QRect(640, 322, 1280, 820);
        QTest::newRow("small screen: 20 px margin on each side")
            << std::optional(QRect(0, 0, 1024, 700)) << QRect(20, 20, 984, 660);
        // The screen's origin is added: 1920 + 320 = 2240 and -200 + 130 = -70, so a negative y is
        // valid.
        QTest::newRow("second monitor with an offset")
            << std::optional(QRect(1920, -200, 1920, 1080)) << QRect(2240, -70, 1280, 820);
        QTest::newRow("no screen") << std::optional<QRect>() << QRect(80, 40, 1280, 820);
    }
    void frame() {
        QFETCH(std::optional<QRect>, visible);
        QFETCH(QRect, expected);
        QCOMPARE(mainWindowFrame(visible), expected);
    }
};

QTEST_GUILESS_MAIN(WindowFrameTest)
#include "WindowFrameTest.moc"
