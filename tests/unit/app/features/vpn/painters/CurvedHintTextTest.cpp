// The hint along the dial's rim: centred on the top or bottom of its circle, read left to right and
// upright on either, its letters apart however long the text.
#include "features/vpn/presentation/painters/CurvedHintText.h"

#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QTest>

using namespace kestrow;

namespace {

QFont hintFont() {
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(13);
    font.setWeight(QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 2.4);
    return font;
}

// Ink rows of the painted text, top to bottom, each as the number of inked pixels.
QList<int> inkRows(const QImage& image, int* firstRow) {
    QList<int> rows;
    *firstRow = -1;
    for (int y = 0; y < image.height(); ++y) {
        int inked = 0;
        for (int x = 0; x < image.width(); ++x)
            inked += image.pixelColor(x, y).alpha() > 128;
        if (inked > 0 && *firstRow < 0)
            *firstRow = y;
        if (*firstRow >= 0)
            rows.append(inked);
    }
    while (!rows.isEmpty() && rows.constLast() == 0)
        rows.removeLast();
    return rows;
}

} // namespace

class CurvedHintTextTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY2(QFontDatabase::families().contains("Inter"), "the Inter font is not installed");
    }

    void placementIsSymmetricAboutTheCentreLine_data() {
        QTest::addColumn<bool>("atBottom");
        QTest::newRow("top") << false;
        QTest::newRow("bottom") << true;
    }
    void placementIsSymmetricAboutTheCentreLine() {
        QFETCH(bool, atBottom);
        QFont font = hintFont();
        // A palindrome, without kerning, has mirrored advances; letter spacing must not shift it.
        font.setKerning(false);
        const auto glyphs = CurvedHintText::layOut("NOT A TON", font, 120, atBottom, 90);
        QCOMPARE(glyphs.size(), 9);
        QCOMPARE(glyphs.constFirst().from, -glyphs.constLast().to);
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            const auto& glyph = glyphs[i];
            const auto& mirror = glyphs[glyphs.size() - 1 - i];
            QCOMPARE(glyph.position.x() + 1000, -mirror.position.x() + 1000);
            QCOMPARE(glyph.position.y(), mirror.position.y());
            QCOMPARE(glyph.rotation + 1000, -mirror.rotation + 1000);
            QCOMPARE(glyph.position.y() > 0, atBottom);
        }
        // The middle letter sits on the centre line, upright.
        QCOMPARE(glyphs[4].position.x() + 1000, 1000.0);
        QCOMPARE(qAbs(glyphs[4].position.y()), 120.0);
        QCOMPARE(glyphs[4].rotation + 1000, 1000.0);
    }

    void lettersKeepApartAndInOrder_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("atBottom");
        QTest::addColumn<bool>("shrunk");
        const QString longText = "НАЖМИТЕ, ЧТОБЫ ПОДКЛЮЧИТЬСЯ К ЗАЩИЩЁННОМУ СЕРВЕРУ";
        QTest::newRow("hint along the bottom") << "TAP TO CONNECT" << true << false;
        QTest::newRow("hint along the top") << "TAP TO CONNECT" << false << false;
        QTest::newRow("long text along the bottom") << longText << true << true;
        QTest::newRow("long text along the top") << longText << false << true;
    }
    void lettersKeepApartAndInOrder() {
        QFETCH(QString, text);
        QFETCH(bool, atBottom);
        QFETCH(bool, shrunk);
        const qreal maxSweep = 90;
        const auto glyphs = CurvedHintText::layOut(text, hintFont(), 120, atBottom, maxSweep);
        QCOMPARE(glyphs.size(), text.size());
        QVERIFY(glyphs.constLast().to - glyphs.constFirst().from <= maxSweep + 1e-6);
        QCOMPARE(glyphs.constFirst().scale < 1, shrunk);
        for (qsizetype i = 1; i < glyphs.size(); ++i) {
            const auto& before = glyphs[i - 1];
            const auto& after = glyphs[i];
            QVERIFY2(before.to <= after.from + 1e-9,
                     qPrintable(QString("letter %1 runs into %2").arg(i - 1).arg(i)));
            // Left to right on the screen, on the top as on the bottom.
            QVERIFY(before.position.x() < after.position.x());
        }
    }

    // A "T" drawn on either rim keeps its bar above its stem: the bottom text is not upside down.
    void lettersStandUpright_data() {
        QTest::addColumn<bool>("atBottom");
        QTest::newRow("top") << false;
        QTest::newRow("bottom") << true;
    }
    void lettersStandUpright() {
        QFETCH(bool, atBottom);
        CurvedHintText hint;
        hint.setSize({200, 200});
        QFont font = hintFont();
        font.setPixelSize(40);
        hint.setFont(font);
        hint.setRadius(70);
        hint.setAtBottom(atBottom);
        hint.setColor(Qt::black);
        hint.setText("T");
        QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        hint.paint(&painter);
        painter.end();

        int firstRow = -1;
        const QList<int> rows = inkRows(image, &firstRow);
        QVERIFY(rows.size() > 20);
        QCOMPARE(firstRow + rows.size() / 2 > 100, atBottom);
        const qsizetype widest = std::max_element(rows.begin(), rows.end()) - rows.begin();
        QVERIFY2(widest < rows.size() / 4,
                 qPrintable(QString("widest row %1 of %2").arg(widest).arg(rows.size())));
    }
};

QTEST_MAIN(CurvedHintTextTest)
#include "CurvedHintTextTest.moc"
