// The desktop's reduce-motion, light-or-dark and text-scaling settings against a stand-in settings portal on
// a private session bus: what each answer means, a portal or key that is missing, changes the portal
// announces (and only those), a change that overtakes the first answer, and the theme passing the settings on
// to QML.
#include "core/storage/PreferenceStore.h"
#include "core/theme/AppTheme.h"
#include "core/theme/ColorSchemeSetting.h"
#include "core/theme/ReduceMotionSetting.h"
#include "core/theme/TextScaleSetting.h"
#include "core/theme/ThemeCubit.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVirtualObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrow;

namespace {

const QString kService = "org.freedesktop.portal.Desktop";
const QString kPath = "/org/freedesktop/portal/desktop";
const QString kInterface = "org.freedesktop.portal.Settings";

QVariant variant(const QVariant& value) {
    return QVariant::fromValue(QDBusVariant(value));
}

// Answers Settings.Read as the test says: with a value, with the portal's "not found" error, or not yet.
class FakePortal : public QDBusVirtualObject {
public:
    enum class Answer { Value, NotFound, Held };

    Answer answer = Answer::Value;
    // What Read returns, wrapped in this many variants: two from the portal, one from newer ones.
    QVariant value;
    int wrapping = 2;
    QStringList asked;

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != kInterface || message.member() != "Read")
            return false;
        asked << message.arguments().value(0).toString() + " " + message.arguments().value(1).toString();
        if (answer == Answer::Held)
            held_ = message;
        else
            connection.send(replyTo(message));
        return true;
    }

    void release(const QDBusConnection& connection) {
        connection.send(replyTo(held_));
        held_ = QDBusMessage();
    }

private:
    QDBusMessage replyTo(const QDBusMessage& message) const {
        if (answer == Answer::NotFound)
            return message.createErrorReply("org.freedesktop.portal.Error.NotFound",
                                            "Requested setting not found");
        QVariant wrapped = value;
        for (int i = 0; i < wrapping; ++i)
            wrapped = variant(wrapped);
        return message.createReply(QVariantList{wrapped});
    }

    QDBusMessage held_;
};

// Counts the settings announcements this process hears.
class AnnouncementCounter : public QObject {
    Q_OBJECT

public:
    int count = 0;

public slots:
    void hear(const QString&, const QString&, const QDBusVariant&) { ++count; }
};

} // namespace

class DesktopSettingsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        portalBus_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-portal"));
        QVERIFY(portalBus_->isConnected());
        QVERIFY(portalBus_->registerVirtualObject(kPath, &portal_));
        QVERIFY(portalBus_->registerService(kService));
    }

    void init() {
        portal_.answer = FakePortal::Answer::Value;
        portal_.value = true;
        portal_.wrapping = 2;
        portal_.asked.clear();
    }

    // First, while nothing in the process has used a variant yet: a setting must still hear the changes.
    void followsTheSettingAsItChanges() {
        ReduceMotionSetting setting;
        answered(setting);
        listen();
        QSignalSpy changes(&setting, &ReduceMotionSetting::changed);
        announce("org.gnome.desktop.interface", "enable-animations", false);
        QTRY_COMPARE(changes.size(), 1);
        QVERIFY(setting.reduceMotion());
        // Other settings, and the same key of another namespace, would turn motion back on if taken for
        // this one.
        announce("org.gnome.desktop.interface", "gtk-theme", true);
        announce("org.gnome.desktop.a11y", "enable-animations", true);
        announce("org.gnome.desktop.interface", "enable-animations", false);
        delivered(4);
        QCOMPARE(changes.size(), 1);
        announce("org.gnome.desktop.interface", "enable-animations", true);
        QTRY_COMPARE(changes.size(), 2);
        QVERIFY(!setting.reduceMotion());
        QCOMPARE(changes.at(1).at(0).toBool(), false);
    }

    void readsTheDesktopSetting_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("wrapping");
        QTest::addColumn<bool>("reduceMotion");
        const int value = int(FakePortal::Answer::Value);
        QTest::newRow("animations on") << value << QVariant(true) << 2 << false;
        QTest::newRow("animations off") << value << QVariant(false) << 2 << true;
        QTest::newRow("animations off, wrapped once") << value << QVariant(false) << 1 << true;
        QTest::newRow("not a Boolean") << value << QVariant(QString("false")) << 2 << false;
        QTest::newRow("key missing") << int(FakePortal::Answer::NotFound) << QVariant() << 0 << false;
    }
    void readsTheDesktopSetting() {
        QFETCH(int, answer);
        QFETCH(QVariant, value);
        QFETCH(int, wrapping);
        QFETCH(bool, reduceMotion);
        portal_.answer = FakePortal::Answer(answer);
        portal_.value = value;
        portal_.wrapping = wrapping;
        ReduceMotionSetting setting;
        QTRY_COMPARE(portal_.asked, QStringList{"org.gnome.desktop.interface enable-animations"});
        answered(setting);
        QCOMPARE(setting.reduceMotion(), reduceMotion);
    }

    void aChangeOvertakesTheFirstAnswer() {
        portal_.answer = FakePortal::Answer::Held;
        ReduceMotionSetting setting;
        QTRY_COMPARE(portal_.asked.size(), 1);
        announce("org.gnome.desktop.interface", "enable-animations", false);
        QTRY_VERIFY(setting.reduceMotion());
        portal_.value = true;
        portal_.release(*portalBus_);
        answered(setting);
        QVERIFY(setting.reduceMotion());
    }

    void theThemePassesTheSettingOn() {
        QTemporaryDir dir;
        PreferenceStore preferences(dir.filePath("preferences.json"));
        ThemeCubit cubit(preferences);
        auto setting = std::make_shared<ReduceMotionSetting>();
        AppTheme theme(cubit, true, false, setting);
        answered(*setting);
        QVERIFY(!theme.reduceMotion());
        QSignalSpy changes(&theme, &AppTheme::reduceMotionChanged);
        announce("org.gnome.desktop.interface", "enable-animations", false);
        QTRY_COMPARE(changes.size(), 1);
        QVERIFY(theme.reduceMotion());
        // Without a setting, as in a build for a desktop that has none, motion stays on.
        QVERIFY(!AppTheme(cubit, true, false).reduceMotion());
    }

    void readsTheColorScheme_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("prefersDark");
        QTest::newRow("dark") << QVariant(1u) << "dark";
        QTest::newRow("light") << QVariant(2u) << "light";
        QTest::newRow("no preference") << QVariant(0u) << "none";
        QTest::newRow("unknown number") << QVariant(7u) << "none";
        QTest::newRow("not a number") << QVariant(QString("1")) << "none";
    }
    void readsTheColorScheme() {
        QFETCH(QVariant, value);
        QFETCH(QString, prefersDark);
        portal_.value = value;
        ColorSchemeSetting setting;
        QTRY_COMPARE(portal_.asked, QStringList{"org.freedesktop.appearance color-scheme"});
        answered(setting);
        const std::optional<bool> preference = setting.prefersDark();
        QCOMPARE(preference ? (*preference ? "dark" : "light") : "none", prefersDark);
    }

    // "System" follows the desktop as it changes; a choice of the user's own stays put.
    void theThemeFollowsTheDesktopLook() {
        portal_.answer = FakePortal::Answer::NotFound;
        QTemporaryDir dir;
        PreferenceStore preferences(dir.filePath("preferences.json"));
        ThemeCubit cubit(preferences);
        auto scheme = std::make_shared<ColorSchemeSetting>();
        AppTheme theme(cubit, false, false, {}, scheme);
        answered(*scheme);
        QVERIFY(!theme.dark());
        QSignalSpy changes(&theme, &AppTheme::changed);
        announce("org.freedesktop.appearance", "color-scheme", 1u);
        QTRY_COMPARE(changes.size(), 1);
        QVERIFY(theme.dark());
        announce("org.freedesktop.appearance", "color-scheme", 0u);
        QTRY_COMPARE(changes.size(), 2);
        QVERIFY(!theme.dark());

        cubit.setTheme(ThemeCubit::Mode::Light);
        announce("org.freedesktop.appearance", "color-scheme", 1u);
        QTRY_VERIFY(scheme->prefersDark() == std::optional(true));
        QVERIFY(!theme.dark());
    }

    void readsTheTextScale_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<double>("factor");
        const int value = int(FakePortal::Answer::Value);
        QTest::newRow("larger") << value << QVariant(1.5) << 1.5;
        QTest::newRow("smaller") << value << QVariant(0.8) << 0.8;
        QTest::newRow("too small to read") << value << QVariant(0.1) << 1.0;
        QTest::newRow("too large to fit") << value << QVariant(12.0) << 1.0;
        QTest::newRow("not a number") << value << QVariant(QString("1.5")) << 1.0;
        QTest::newRow("key missing") << int(FakePortal::Answer::NotFound) << QVariant() << 1.0;
    }
    void readsTheTextScale() {
        QFETCH(int, answer);
        QFETCH(QVariant, value);
        QFETCH(double, factor);
        portal_.answer = FakePortal::Answer(answer);
        portal_.value = value;
        TextScaleSetting setting;
        QTRY_COMPARE(portal_.asked, QStringList{"org.gnome.desktop.interface text-scaling-factor"});
        answered(setting);
        QCOMPARE(setting.factor(), factor);
    }

    // Texts grow and shrink with the desktop's factor as it changes, on top of a television's own.
    void theThemeScalesTextWithTheDesktop() {
        portal_.value = 1.25;
        QTemporaryDir dir;
        PreferenceStore preferences(dir.filePath("preferences.json"));
        ThemeCubit cubit(preferences);
        auto setting = std::make_shared<TextScaleSetting>();
        AppTheme theme(cubit, true, false, {}, {}, setting);
        AppTheme television(cubit, true, true, {}, {}, setting);
        answered(*setting);
        QCOMPARE(theme.textScale(), 1.25);
        QSignalSpy changes(&theme, &AppTheme::textScaleChanged);
        announce("org.gnome.desktop.interface", "text-scaling-factor", 1.5);
        QTRY_COMPARE(changes.size(), 1);
        QCOMPARE(theme.textScale(), 1.5);
        QCOMPARE(television.textScale(), 1.5 * 1.4);
    }

private:
    // Waits until the setting has dealt with the portal's first answer, whatever it was.
    static void answered(PortalSetting& setting) {
        QTRY_VERIFY_WITH_TIMEOUT(!setting.findChild<QDBusPendingCallWatcher*>(), 10000);
    }

    // From now on every announcement on the bus, whoever sends it, is counted as it reaches this process's
    // connection. Only after a setting was made, which must make its own connection to them work.
    void listen() {
        if (!listening_) {
            listening_ =
                QDBusConnection::sessionBus().connect(QString(), kPath, kInterface, "SettingChanged", &heard_,
                                                      SLOT(hear(QString, QString, QDBusVariant)));
        }
        QVERIFY(listening_);
        heard_.count = 0;
    }

    // Waits until this many announcements reached this process and everyone listening has been told.
    void delivered(int count) {
        QTRY_COMPARE(heard_.count, count);
        QCoreApplication::processEvents();
    }

    void announce(const QString& settingNamespace, const QString& key, const QVariant& value) {
        QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, "SettingChanged");
        signal << settingNamespace << key << variant(value);
        QVERIFY(portalBus_->send(signal));
    }

    FakePortal portal_;
    AnnouncementCounter heard_;
    bool listening_ = false;
    std::unique_ptr<QDBusConnection> portalBus_;
};

QTEST_GUILESS_MAIN(DesktopSettingsTest)
#include "DesktopSettingsTest.moc"
