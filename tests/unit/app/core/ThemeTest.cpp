/*
 * Checks the path of the theme choice from the stored text through ThemeCubit to the colours of
 * AppTheme. The cubit reads its mode from the preference store when load() is called and writes it
 * back in setTheme(). AppTheme takes the cubit together with two flags, a dark desktop and a
 * television, and works out its colours from all three. Both the cubit and the theme announce a
 * change by signal, which the tests count. Every test gets a store in a new temporary folder.
 */
#include "core/storage/PreferenceStore.h"
#include "core/theme/AppTheme.h"
#include "core/theme/ThemeCubit.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrow;

class ThemeTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and again before each data row, so a mode stored
    // by one row cannot reach the next.
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        preferences_ = std::make_unique<PreferenceStore>(dir_->filePath("preferences.json"));
    }

    void storedMode_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<ThemeCubit::Mode>("mode");
        QTest::newRow("dark") << "dark" << ThemeCubit::Mode::Dark;
        QTest::newRow("light") << "light" << ThemeCubit::Mode::Light;
        QTest::newRow("system") << "system" << ThemeCubit::Mode::System;
        // Matching is case-sensitive: "Dark" is treated like an unknown word and falls back to
        // following the system.
        QTest::newRow("wrong case") << "Dark" << ThemeCubit::Mode::System;
        QTest::newRow("unknown") << "sepia" << ThemeCubit::Mode::System;
    }
    void storedMode() {
        QFETCH(QString, stored);
        QFETCH(ThemeCubit::Mode, mode);
        QVERIFY(preferences_->setString(ThemeCubit::kPreferenceKey, stored));
        ThemeCubit cubit(*preferences_);
        // The text must be in the store before this call, because load() is what takes it over.
        cubit.load();
        QCOMPARE(cubit.mode(), mode);
    }

    void choiceTakesEffectAndIsStored() {
        ThemeCubit cubit(*preferences_);
        QSignalSpy changes(&cubit, &ThemeCubit::stateChanged);
        cubit.setTheme(ThemeCubit::Mode::Light);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(preferences_->getString(ThemeCubit::kPreferenceKey), QString("light"));
        // A second cubit on the same store stands for the next start of the application.
        ThemeCubit next(*preferences_);
        next.load();
        QCOMPARE(next.mode(), ThemeCubit::Mode::Light);
    }

    void colours_data() {
        QTest::addColumn<ThemeCubit::Mode>("mode");
        QTest::addColumn<bool>("systemDark");
        QTest::addColumn<bool>("tv");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("textPrimary");
        QTest::addColumn<QColor>("primary");
        QTest::newRow("dark") << ThemeCubit::Mode::Dark << false << false << QColor(0x0F, 0x0F, 0x1A)
                              << QColor(Qt::white) << QColor(0x00, 0xF0, 0xFF);
        // The desktop is dark here, so the row shows that an explicit choice wins over the system
        // setting.
        QTest::newRow("light") << ThemeCubit::Mode::Light << true << false << QColor(0xF1, 0xF5, 0xF9)
                               << QColor(0x0F, 0x17, 0x2A) << QColor(0x02, 0x84, 0xC7);
        QTest::newRow("system, dark desktop")
            << ThemeCubit::Mode::System << true << false << QColor(0x0F, 0x0F, 0x1A) << QColor(Qt::white)
            << QColor(0x00, 0xF0, 0xFF);
        // A television is dark even when light was chosen and the desktop is light.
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
        // The accent does not depend on mode, desktop or television, so it is no column of the
        // table.
        QCOMPARE(theme.accent(), QColor(0x0E, 0xA5, 0xE9));
        QCOMPARE(theme.textScale(), tv ? 1.4 : 1.0);
        if (tv)
            QCOMPARE(theme.textTertiary(), QColor(Qt::white));
    }

    void switchingTheModeRecolours() {
        ThemeCubit cubit(*preferences_);
        AppTheme theme(cubit, false, false);
        // The spy is attached after the theme is built, so it counts only what the switch causes.
        QSignalSpy changed(&theme, &AppTheme::changed);
        cubit.setTheme(ThemeCubit::Mode::Dark);
        QCOMPARE(changed.size(), 1);
        // The system flag is false and this is no television, so only the new mode can have made
        // the theme dark.
        QVERIFY(theme.dark());
    }

private:
    // Declared before the store so that it is destroyed after it: the folder outlives the object
    // that uses it.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<PreferenceStore> preferences_;
};

QTEST_GUILESS_MAIN(ThemeTest)
#include "ThemeTest.moc"
