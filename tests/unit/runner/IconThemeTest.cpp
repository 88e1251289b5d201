// Icons of installed applications: which file the icon theme search picks for a name at 48 pixels, and how
// a file becomes the square PNG image the host sends.
#include "platform/linux/IconImage.h"
#include "platform/linux/IconThemeLookup.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrow::runner;

namespace {

// Runs IconThemeLookup over a small tree of themes in a temporary folder, and squarePng over
// images written on the spot. ThemeFixture builds the tree once before the tests; each row of
// lookup_data then names a theme, an icon and the file that must win, and lookup searches with a
// fresh IconThemeLookup. squareImages decodes the returned PNG bytes again and probes pixels on
// both sides of an edge. Both halves write files through writeFile, which creates the parent
// folders first because opening a QFile does not.
void writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Two themes inheriting each other in a circle, hicolor, a theme folder without an index in an earlier base
// folder, and unthemed icons. The lookup only lists folders, so the icon files stay empty.
class ThemeFixture {
public:
    ThemeFixture() {
        // The order in Directories is deliberately unhelpful: 256x256, both @2 folders and 32x32
        // come before 48x48, so a search that took the first folder holding the icon would fail.
        // The "# exact" line checks that comments inside a section are skipped.
        writeFile(path("share/icons/Fancy/index.theme"),
                  "[Icon Theme]\nName=Fancy\nInherits=Middle\n"
                  "Directories=256x256/apps,24x24@2/apps,48x48@2/apps,32x32/apps,48x48/apps,scalable/apps\n\n"
                  "[256x256/apps]\nSize=256\n\n"
                  "[24x24@2/apps]\nSize=24\nScale=2\nType=Fixed\n\n"
                  "[48x48@2/apps]\nSize=48\nScale=2\nType=Fixed\n\n"
                  "[32x32/apps]\nSize=32\nType=Fixed\n\n"
                  "[48x48/apps]\n# exact\nSize=48\nType=Fixed\n\n"
                  "[scalable/apps]\nSize=64\nType=Scalable\nMinSize=16\nMaxSize=512\n");
        // Middle points back to Fancy, which closes the circle. Neither theme names hicolor, so
        // the lookup has to add it by itself.
        writeFile(
            path("share/icons/Middle/index.theme"),
            "[Icon Theme]\nInherits=Fancy\nDirectories=48x48/apps\n[48x48/apps]\nSize=48\nType=Fixed\n");
        writeFile(path("share/icons/hicolor/index.theme"),
                  "[Icon Theme]\nDirectories=48x48/apps\n[48x48/apps]\nSize=48\nType=Fixed\n");
        // Several names set candidates against each other on one rule: both differs only in
        // extension, split only in base folder, while everywhere has the better size in the less
        // preferred theme.
        for (const char* icon :
             {"share/icons/Fancy/32x32/apps/exact.png", "share/icons/Fancy/24x24@2/apps/exact.png",
              "share/icons/Fancy/48x48/apps/exact.png", "share/icons/Fancy/256x256/apps/closer.png",
              "share/icons/Fancy/32x32/apps/closer.png", "share/icons/Fancy/48x48@2/apps/sharp.png",
              "share/icons/Fancy/32x32/apps/sharp.png", "share/icons/Fancy/32x32/apps/vector.png",
              "share/icons/Fancy/scalable/apps/vector.svg", "share/icons/Fancy/48x48/apps/both.svg",
              "share/icons/Fancy/48x48/apps/both.png", "share/icons/Fancy/48x48/apps/split.png",
              "home/.icons/Fancy/48x48/apps/split.png", "share/icons/Fancy/32x32/apps/everywhere.png",
              "share/icons/hicolor/48x48/apps/everywhere.png", "share/icons/Middle/48x48/apps/inherited.png",
              "share/icons/hicolor/48x48/apps/from-hicolor.png", "pixmaps/loose.xpm"})
            writeFile(path(icon), QByteArray());
    }

    QString path(const QString& relative) const { return root_.filePath(relative); }
    // The order is the order of preference: split exists in the first two folders and is expected
    // from home/.icons.
    QStringList baseFolders() const { return {path("home/.icons"), path("share/icons"), path("pixmaps")}; }

private:
    // Deletes the tree when destroyed, so results of path() name existing files only while the
    // fixture lives.
    QTemporaryDir root_;
};

// A missing result becomes a null image of size 0x0, so the size check that precedes the pixel
// checks fails instead of an empty optional being dereferenced.
QImage pngImage(const std::optional<QByteArray>& png) {
    return png ? QImage::fromData(*png, "PNG") : QImage();
}

} // namespace

class IconThemeTest : public QObject {
    Q_OBJECT
    // Made once: each test makes lookups of its own, and no test changes the files.
    std::optional<ThemeFixture> fixture_;

private slots:
    // Qt Test calls this before the first test and runs none of them if it fails, so a fixture
    // file that cannot be opened stops the run here.
    void initTestCase() { fixture_.emplace(); }

    void lookup_data() {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("found");
        // The 24x24@2 file also has 48 real pixels and its folder is listed earlier, yet the
        // folder with size 48 at scale 1 must win.
        QTest::newRow("size 48 before folders listed earlier") << "Fancy"
                                                               << "exact"
                                                               << "share/icons/Fancy/48x48/apps/exact.png";
        // 256 is 208 away from 48 and 32 only 16, so the smaller icon wins although 256x256/apps
        // is listed first.
        QTest::newRow("closer size before farther") << "Fancy"
                                                    << "closer"
                                                    << "share/icons/Fancy/32x32/apps/closer.png";
        // Size=48 at Scale=2 stands for 96 real pixels, so that folder must not pass as an exact
        // match; the 32-pixel file is taken instead.
        QTest::newRow("other scale is no match") << "Fancy"
                                                 << "sharp"
                                                 << "share/icons/Fancy/32x32/apps/sharp.png";
        // 48 lies between MinSize 16 and MaxSize 512, which counts as a match even though Size is
        // 64, and so beats the 32-pixel file.
        QTest::newRow("scalable covers 48") << "Fancy"
                                            << "vector"
                                            << "share/icons/Fancy/scalable/apps/vector.svg";
        QTest::newRow("png before svg") << "Fancy"
                                        << "both"
                                        << "share/icons/Fancy/48x48/apps/both.png";
        // The copy under home/.icons has no index.theme beside it, so the folder list read from
        // share/icons must be applied to every base folder.
        QTest::newRow("earlier base folder") << "Fancy"
                                             << "split"
                                             << "home/.icons/Fancy/48x48/apps/split.png";
        // hicolor has this icon at exactly 48 and Fancy only at 32: the order of themes outranks
        // the closeness of size.
        QTest::newRow("user theme before hicolor") << "Fancy"
                                                   << "everywhere"
                                                   << "share/icons/Fancy/32x32/apps/everywhere.png";
        QTest::newRow("inherited theme") << "Fancy"
                                         << "inherited"
                                         << "share/icons/Middle/48x48/apps/inherited.png";
        QTest::newRow("hicolor after the inherited ones")
            << "Fancy"
            << "from-hicolor"
            << "share/icons/hicolor/48x48/apps/from-hicolor.png";
        // Fancy has this icon too, but a theme that cannot be found must lead to hicolor, not to
        // some other installed theme.
        QTest::newRow("unknown theme") << "Gone"
                                       << "everywhere"
                                       << "share/icons/hicolor/48x48/apps/everywhere.png";
        QTest::newRow("no theme") << ""
                                  << "everywhere"
                                  << "share/icons/hicolor/48x48/apps/everywhere.png";
        // No theme has this name, so the file comes from directly inside a base folder, where the
        // .xpm extension is accepted as well.
        QTest::newRow("unthemed") << "Fancy"
                                  << "loose"
                                  << "pixmaps/loose.xpm";
        // The extension has to be dropped before the search, or the lookup would look for
        // exact.png.png.
        QTest::newRow("name with extension") << "Fancy"
                                             << "exact.png"
                                             << "share/icons/Fancy/48x48/apps/exact.png";
        // Fancy leads to Middle and Middle back to Fancy, so the lookup must remember visited
        // themes or otherwise stop, and then report nothing.
        QTest::newRow("missing, through the circle") << "Fancy"
                                                     << "no-such-icon"
                                                     << "";
    }
    void lookup() {
        QFETCH(QString, theme);
        QFETCH(QString, icon);
        QFETCH(QString, found);
        IconThemeLookup lookup(theme, fixture_->baseFolders());
        // "Not found" is an empty string on both sides. An empty expectation must bypass path(),
        // which would turn it into the temporary folder's own path.
        QCOMPARE(lookup.find(icon, 48).value_or(QString()),
                 found.isEmpty() ? QString() : fixture_->path(found));
    }

    void absolutePaths() {
        IconThemeLookup lookup("Fancy", fixture_->baseFolders());
        // An absolute path to an existing file comes back unchanged, with no choice by theme or
        // size.
        QCOMPARE(lookup.find(fixture_->path("pixmaps/loose.xpm"), 48), fixture_->path("pixmaps/loose.xpm"));
        QCOMPARE(lookup.find(fixture_->path("pixmaps/gone.png"), 48), std::nullopt);
        // This path exists but is a folder, so checking for existence alone would not be enough.
        QCOMPARE(lookup.find(fixture_->path("pixmaps"), 48), std::nullopt);
    }

    // Raster images are scaled, vector images drawn at the size; either keeps its proportions, centred.
    void squareImages() {
        QTemporaryDir dir;
        QImage wide(96, 48, QImage::Format_ARGB32);
        wide.fill(Qt::red);
        QVERIFY(wide.save(dir.filePath("wide.png")));
        QImage small(16, 16, QImage::Format_ARGB32);
        small.fill(Qt::green);
        QVERIFY(small.save(dir.filePath("small.png")));
        writeFile(dir.filePath("half.svg"),
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\" "
                  "viewBox=\"0 0 16 16\"><rect width=\"8\" height=\"16\" "
                  "fill=\"#0000ff\"/></svg>");
        writeFile(dir.filePath("dot.xpm"), "/* XPM */\nstatic char *dot[] = {\"2 2 1 1\", \". c #ffff00\", "
                                           "\"..\", \"..\"};\n");
        writeFile(dir.filePath("text.png"), "not an image");

        const QImage wideIcon = pngImage(squarePng(dir.filePath("wide.png"), 48));
        QCOMPARE(wideIcon.size(), QSize(48, 48));
        QCOMPARE(wideIcon.pixelColor(24, 24), QColor(Qt::red));
        // The 96x48 image shrinks by half to 48x24, which leaves (48 - 24) / 2 = 12 transparent
        // rows above and below. Red therefore covers rows 12 to 35, and rows 11 and 36 are clear.
        QCOMPARE(wideIcon.pixelColor(24, 11).alpha(), 0);
        QCOMPARE(wideIcon.pixelColor(24, 12), QColor(Qt::red));
        QCOMPARE(wideIcon.pixelColor(24, 35), QColor(Qt::red));
        QCOMPARE(wideIcon.pixelColor(24, 36).alpha(), 0);

        const QImage smallIcon = pngImage(squarePng(dir.filePath("small.png"), 48));
        QCOMPARE(smallIcon.size(), QSize(48, 48));
        // 16 pixels are enlarged three times to 48, so the colour must reach both opposite corners
        // instead of sitting in the middle with a border.
        QCOMPARE(smallIcon.pixelColor(0, 0), QColor(Qt::green));
        QCOMPARE(smallIcon.pixelColor(47, 47), QColor(Qt::green));

        // Drawn at 48, the edge stays sharp; a 16-pixel image scaled up would blur it.
        const QImage vectorIcon = pngImage(squarePng(dir.filePath("half.svg"), 48));
        QCOMPARE(vectorIcon.size(), QSize(48, 48));
        // The rectangle covers 8 of 16 units, which is 24 of 48 pixels: column 23 is the last blue
        // one and column 24 is already clear.
        QCOMPARE(vectorIcon.pixelColor(23, 24), QColor(Qt::blue));
        QCOMPARE(vectorIcon.pixelColor(24, 24).alpha(), 0);

        const QImage pixmapIcon = pngImage(squarePng(dir.filePath("dot.xpm"), 48));
        QCOMPARE(pixmapIcon.size(), QSize(48, 48));
        QCOMPARE(pixmapIcon.pixelColor(24, 24), QColor(Qt::yellow));

        // The name ends in .png but the content cannot be decoded; that gives nullopt, just like
        // the file that does not exist below.
        QCOMPARE(squarePng(dir.filePath("text.png"), 48), std::nullopt);
        QCOMPARE(squarePng(dir.filePath("gone.png"), 48), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(IconThemeTest)
#include "IconThemeTest.moc"
