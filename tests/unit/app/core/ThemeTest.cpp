/*
 * Checks which palette AppTheme shows for a mode, a desktop setting and a television flag, and
 * whether the colours of those palettes can be read. ThemeCubit holds the mode and keeps it in a
 * PreferenceStore. AppTheme is built over the cubit, takes the other two inputs as constructor
 * arguments and signals when the mode changes. The readability rows are made from the colours the
 * theme returns, not from copied values, so a changed palette is measured again without touching
 * the test.
 */
#include "core/storage/PreferenceStore.h"
#include "core/theme/AppTheme.h"
#include "core/theme/ThemeCubit.h"
#include "features/vpn/presentation/HomeDial.h"
#include "features/vpn/presentation/LocationThresholds.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrow;

class ThemeTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs init() before a test function and again before each of its data rows, so a mode
    // stored by one row is not found by the next.
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        // The path comes from the new directory, which therefore has to exist first. Replacing the
        // old QTemporaryDir above also removed its folder from disk.
        preferences_ = std::make_unique<PreferenceStore>(dir_->filePath("preferences.json"));
    }

    // Stored names are matched exactly and in lower case. "Dark" is not folded to "dark" but falls
    // back to System, just as the unknown "sepia" does.
    void storedMode_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<ThemeCubit::Mode>("mode");
        QTest::newRow("dark") << "dark" << ThemeCubit::Mode::Dark;
        QTest::newRow("light") << "light" << ThemeCubit::Mode::Light;
        QTest::newRow("system") << "system" << ThemeCubit::Mode::System;
        QTest::newRow("wrong case") << "Dark" << ThemeCubit::Mode::System;
        QTest::newRow("unknown") << "sepia" << ThemeCubit::Mode::System;
    }
    void storedMode() {
        QFETCH(QString, stored);
        QFETCH(ThemeCubit::Mode, mode);
        // The write goes under the cubit's own key and before load(), which is what reads it. A
        // failed write stops the row here, so a wrong mode below points at the reading and not at
        // the storing.
        QVERIFY(preferences_->setString(ThemeCubit::kPreferenceKey, stored));
        ThemeCubit cubit(*preferences_);
        cubit.load();
        QCOMPARE(cubit.mode(), mode);
    }

    // No event loop runs between setTheme() and the checks, so both the signal and the stored name
    // must be there when the call returns. The second cubit plays the next start: it knows nothing
    // of the first and can learn the mode only through the preferences.
    void choiceTakesEffectAndIsStored() {
        ThemeCubit cubit(*preferences_);
        QSignalSpy changes(&cubit, &ThemeCubit::stateChanged);
        cubit.setTheme(ThemeCubit::Mode::Light);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(preferences_->getString(ThemeCubit::kPreferenceKey), QString("light"));
        ThemeCubit next(*preferences_);
        next.load();
        QCOMPARE(next.mode(), ThemeCubit::Mode::Light);
    }

    // The inputs are set against each other to show which one wins. Light on a dark desktop stays
    // light, so a choice beats the desktop. System on a dark desktop turns dark, so the desktop
    // decides when nothing is chosen. Light on a television still gives the dark palette, so the
    // television flag beats the choice.
    void colours_data() {
        QTest::addColumn<ThemeCubit::Mode>("mode");
        QTest::addColumn<bool>("systemDark");
        QTest::addColumn<bool>("tv");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("textPrimary");
        QTest::addColumn<QColor>("primary");
        QTest::newRow("dark") << ThemeCubit::Mode::Dark << false << false << QColor(0x0F, 0x0F, 0x1A)
                              << QColor(Qt::white) << QColor(0x00, 0xF0, 0xFF);
        QTest::newRow("light") << ThemeCubit::Mode::Light << true << false << QColor(0xF1, 0xF5, 0xF9)
                               << QColor(0x0F, 0x17, 0x2A) << QColor(0x02, 0x84, 0xC7);
        QTest::newRow("system, dark desktop")
            << ThemeCubit::Mode::System << true << false << QColor(0x0F, 0x0F, 0x1A) << QColor(Qt::white)
            << QColor(0x00, 0xF0, 0xFF);
        QTest::newRow("television, light chosen")
            << ThemeCubit::Mode::Light << false << true << QColor(0x0F, 0x0F, 0x1A) << QColor(Qt::white)
            << QColor(0x00, 0xF0, 0xFF);
    }
    void colours() {
        QFETCH(ThemeCubit::Mode, mode);
        QFETCH(bool, systemDark);
        QFETCH(bool, tv);
        QFETCH(QColor, background);
        QFETCH(QColor, textPrimary);
        QFETCH(QColor, primary);
        ThemeCubit cubit(*preferences_);
        cubit.setTheme(mode);
        AppTheme theme(cubit, systemDark, tv);
        QCOMPARE(theme.background(), background);
        QCOMPARE(theme.textPrimary(), textPrimary);
        QCOMPARE(theme.primary(), primary);
        // The accent has no column because it is the same in both palettes and on a television.
        QCOMPARE(theme.accent(), QColor(0x0E, 0xA5, 0xE9));
        // With tv set the scale is 1.4, otherwise 1.0. QCOMPARE allows doubles a small relative
        // difference, so the literals need not match bit for bit.
        QCOMPARE(theme.textScale(), tv ? 1.4 : 1.0);
        // On a television the faintest neutral text is raised to the same white as the primary
        // text. The other rows leave this colour to the contrast test.
        if (tv)
            QCOMPARE(theme.textTertiary(), QColor(Qt::white));
    }

    // The theme exists before the mode changes, so it has to follow the cubit's signal and not
    // just read the mode once when built. One switch must give one changed signal, since a second
    // would make listeners repaint for nothing.
    void switchingTheModeRecolours() {
        ThemeCubit cubit(*preferences_);
        AppTheme theme(cubit, false, false);
        QSignalSpy changed(&theme, &AppTheme::changed);
        cubit.setTheme(ThemeCubit::Mode::Dark);
        QCOMPARE(changed.size(), 1);
        QVERIFY(theme.dark());
    }

    // Every colour text is drawn in, against every background of its theme, and every fill under a white
    // label; the figures are printed for people to compare.
    void textReads_data() {
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<double>("needed");
        // System needs no turn of its own, since it is not a third palette: the colours rows show
        // it giving the dark one on a dark desktop.
        for (const ThemeCubit::Mode mode : {ThemeCubit::Mode::Dark, ThemeCubit::Mode::Light}) {
            ThemeCubit cubit(*preferences_);
            cubit.setTheme(mode);
            const AppTheme theme(cubit, false, false);
            const QString themeName = ThemeCubit::nameOf(mode);
            // The three neutral texts must stay at the front, because texts.first(3) below picks
            // them by position. The rating colours pass through textShade() first, as it is the
            // shade and not the raw colour that is drawn as text.
            const QList<std::pair<const char*, QColor>> texts{
                {"textPrimary", theme.textPrimary()},
                {"textSecondary", theme.textSecondary()},
                {"textTertiary", theme.textTertiary()},
                {"accentText", theme.accentText()},
                {"error", theme.error()},
                {"success", theme.success()},
                {"warning", theme.warning()},
                {"protectedText", theme.protectedText()},
                {"busyText", theme.busyText()},
                {"exposedText", theme.exposedText()},
                {"good latency text", theme.textShade(LocationThresholds::latencyColor(20))},
                {"good load text", theme.textShade(LocationThresholds::loadColor(10))},
                {"amber rating text", theme.textShade(LocationThresholds::loadColor(60))},
                {"red rating text", theme.textShade(LocationThresholds::loadColor(95))},
            };
            const QList<std::pair<const char*, QColor>> backgrounds{
                {"background", theme.background()}, {"card", theme.card()}, {"surface", theme.surface()}};
            // 14 texts on 3 backgrounds make 42 rows, and the muted and fill rows add 3 each, so a
            // theme has 48. With the 6 rows for the dial's marks the table holds 102.
            for (const auto& [textName, text] : texts) {
                for (const auto& [backgroundName, background] : backgrounds) {
                    // addRow() formats the name as printf does, so the QString has to go in as a
                    // plain char pointer. The theme's name keeps the rows of the two passes apart.
                    QTest::addRow("%s on %s, %s", textName, backgroundName, qPrintable(themeName))
                        << text << background << AppTheme::kTextContrast;
                }
            }
            // Chips, badges and hovered rows lie on the muted colour; they hold the neutral texts.
            for (const auto& [textName, text] : texts.first(3)) {
                QTest::addRow("%s on muted, %s", textName, qPrintable(themeName))
                    << text << theme.muted() << AppTheme::kTextContrast;
            }
            // The roles are turned round here: the theme's colour is the background and the white
            // label is the text.
            for (const auto& [fillName, fill] :
                 QList<std::pair<const char*, QColor>>{{"accentFill", theme.accentFill()},
                                                       {"errorFill", theme.errorFill()},
                                                       {"successFill", theme.successFill()}}) {
                QTest::addRow("white label on %s, %s", fillName, qPrintable(themeName))
                    << QColor(Qt::white) << fill << AppTheme::kTextContrast;
            }
        }
        // The dial and the state icons keep their bright colours; on the dark theme they stand out as
        // large marks should. On the light one the dial's ring is a second cue beside its label, which
        // is drawn in the state's text shade above.
        ThemeCubit cubit(*preferences_);
        cubit.setTheme(ThemeCubit::Mode::Dark);
        const AppTheme dark(cubit, false, false);
        for (const auto& [markName, mark] :
             QList<std::pair<const char*, QColor>>{{"protected mark", HomeDial::protectedColor()},
                                                   {"busy mark", HomeDial::busyColor()},
                                                   {"exposed mark", HomeDial::exposedColor()}}) {
            // Marks are held to 3.0 instead of kTextContrast. The limit travels in the row, so
            // textReads() judges texts and marks with the same code.
            QTest::addRow("%s on background, dark", markName) << mark << dark.background() << 3.0;
            QTest::addRow("%s on card, dark", markName) << mark << dark.card() << 3.0;
        }
    }
    void textReads() {
        QFETCH(QColor, text);
        QFETCH(QColor, background);
        QFETCH(double, needed);
        const double ratio = AppTheme::contrastRatio(text, background);
        // Printed before the check, so the figure of a failing pair is in the output too. "AA" is
        // judged by the row's own limit, which for the marks is 3.0.
        qInfo("%s on %s %6.2f:1 %s", qPrintable(text.name()), qPrintable(background.name()), ratio,
              ratio >= needed ? "AA" : "below AA");
        // The message is rounded to two decimals, so a ratio of 2.996 fails a limit of 3.0 and yet
        // reads "3.00".
        QVERIFY2(ratio >= needed, qPrintable(QString::number(ratio, 'f', 2)));
    }

    // The ratio as the guidelines define it, on colours whose figures are known.
    void contrastRatio_data() {
        // Black and white give the largest ratio, (1 + 0.05) / (0 + 0.05) = 21, and a colour
        // against itself gives the smallest, 1. The swapped pair shows that the order of the
        // arguments does not matter.
        QTest::addColumn<QColor>("first");
        QTest::addColumn<QColor>("second");
        QTest::addColumn<double>("ratio");
        QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
        QTest::newRow("white on black") << QColor(Qt::white) << QColor(Qt::black) << 21.0;
        QTest::newRow("same colour") << QColor(0x77, 0x77, 0x77) << QColor(0x77, 0x77, 0x77) << 1.0;
        QTest::newRow("mid grey on white") << QColor(0x76, 0x76, 0x76) << QColor(Qt::white) << 4.54;
    }
    void contrastRatio() {
        QFETCH(QColor, first);
        QFETCH(QColor, second);
        QFETCH(double, ratio);
        // The expected figures are rounded, hence the tolerance: the grey 0x76 on white comes to
        // about 4.543 and is listed as 4.54.
        QVERIFY2(qAbs(AppTheme::contrastRatio(first, second) - ratio) < 0.01,
                 qPrintable(QString::number(AppTheme::contrastRatio(first, second))));
    }

    // A shade keeps its hue and moves no further than it must: a colour that already reads stays itself.
    void textShadeKeepsTheHue() {
        ThemeCubit cubit(*preferences_);
        cubit.setTheme(ThemeCubit::Mode::Light);
        const AppTheme light(cubit, false, false);
        // The primary text already reads on the light theme, so it must come back unchanged.
        QCOMPARE(light.textShade(light.textPrimary()), light.textPrimary());
        const QColor green = light.textShade(HomeDial::protectedColor());
        QVERIFY(green.lightnessF() < HomeDial::protectedColor().lightnessF());
        // The hue runs from 0 to 1 round the colour circle, so 0.01 is 3.6 degrees. That leaves
        // room for the rounding of the colour channels but not for a visibly different colour.
        QVERIFY(qAbs(green.hslHueF() - HomeDial::protectedColor().hslHueF()) < 0.01);
        // The same shade made 0.01 lighter must fall below the limit. This shows that textShade()
        // stopped at about the first lightness that reads and did not go on towards black.
        const QColor lighter =
            QColor::fromHslF(green.hslHueF(), green.hslSaturationF(), green.lightnessF() + 0.01);
        QVERIFY(AppTheme::contrastRatio(lighter, light.background()) < AppTheme::kTextContrast);
    }

private:
    // Declared before the store and so destroyed after it: the folder is still there for as long
    // as the store lives.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<PreferenceStore> preferences_;
};

// Runs with a QCoreApplication and needs no display, which is enough because QColor is a plain
// value type.
QTEST_GUILESS_MAIN(ThemeTest)
#include "ThemeTest.moc"
