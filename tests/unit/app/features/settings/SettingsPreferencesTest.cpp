// The settings repository's local side over a real preference store in a scratch folder: defaults of a
// fresh installation, values of the wrong type read as missing, and what a save writes.
#include "Await.h"
#include "EitherValues.h"
#include "core/storage/PreferenceStore.h"
#include "features/settings/infrastructure/SettingsRepositoryImpl.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrow;
using namespace kestrow::testing;
using json = nlohmann::ordered_json;

// Puts known JSON into a preferences file, opens a real PreferenceStore on it and checks what
// SettingsRepositoryImpl loads from it or writes back. Each test writes the file before it opens
// the store, and cleanup() removes it again, so no row sees the values of another. The repository
// gets a null first argument, which is enough for local operations. The rows compare with
// AppSettings{} wherever the defaults are expected.
Q_DECLARE_METATYPE(json)
Q_DECLARE_METATYPE(kestrow::AppSettings)

class SettingsPreferencesTest : public QObject {
    Q_OBJECT
private slots:
    void init() { QVERIFY(dir_.isValid()); }
    void cleanup() { QFile::remove(path()); }

    // The local operations never reach the backend.
    void loads_data() {
        QTest::addColumn<json>("stored");
        QTest::addColumn<AppSettings>("settings");
        QTest::newRow("fresh installation") << json::object() << AppSettings{};
        // Every value differs from its default, so a key that is not read shows up as a mismatch.
        // The positional order is theme, kill switch, split tunneling, auto connect,
        // notifications, network type.
        QTest::newRow("all set") << json{{"theme_mode", "dark"},    {"kill_switch", true},
                                         {"split_tunneling", true}, {"auto_connect", true},
                                         {"notifications", false},  {"auto_connect_network_type", "wifi"}}
                                 << AppSettings{ThemeCubit::Mode::Dark, true, true, true, false, "wifi"};
        QTest::newRow("light") << json{{"theme_mode", "light"}}
                               << AppSettings{.themeMode = ThemeCubit::Mode::Light};
        // Theme names are matched with their case, so "Dark" is unknown and gives the default.
        QTest::newRow("unknown theme") << json{{"theme_mode", "Dark"}} << AppSettings{};
        // Nothing is converted: the text "true" and the number 1 do not switch anything on, and
        // the text "false" leaves notifications at their default, which is on.
        QTest::newRow("wrong types") << json{{"theme_mode", 2},          {"kill_switch", "true"},
                                             {"split_tunneling", 1},     {"auto_connect", "yes"},
                                             {"notifications", "false"}, {"auto_connect_network_type", true}}
                                     << AppSettings{};
    }
    void loads() {
        QFETCH(json, stored);
        QFETCH(AppSettings, settings);
        writeStore(stored);
        PreferenceStore store(path());
        SettingsRepositoryImpl repository(nullptr, store);
        QCOMPARE(repository.loadLocalSettings(), settings);
    }

    void saves_data() {
        QTest::addColumn<AppSettings>("settings");
        QTest::addColumn<json>("stored");
        // An unset network type leaves its key out of the file instead of writing null or an empty
        // text, while the other five are written even when they equal their defaults.
        QTest::newRow("no network type") << AppSettings{.killSwitchEnabled = true}
                                         << json{{"theme_mode", "system"},
                                                 {"kill_switch", true},
                                                 {"split_tunneling", false},
                                                 {"auto_connect", false},
                                                 {"notifications", true}};
        QTest::newRow("network type kept")
            << AppSettings{ThemeCubit::Mode::Light, false, true, false, false, "cellular"}
            << json{{"theme_mode", "light"},   {"kill_switch", false},
                    {"split_tunneling", true}, {"auto_connect", false},
                    {"notifications", false},  {"auto_connect_network_type", "cellular"}};
    }
    void saves() {
        QFETCH(AppSettings, settings);
        QFETCH(json, stored);
        // The repository's settings do not include this key, so it shows that a save changes its
        // own keys and keeps the rest of the file.
        writeStore(json{{"split_tunnel_apps", json::array({"firefox"})}});
        PreferenceStore store(path());
        SettingsRepositoryImpl repository(nullptr, store);
        // leftOf gives the failure if there is one, so an empty result means the save succeeded.
        QVERIFY(!leftOf(await(repository.saveLocalSettings(settings))));
        stored["split_tunnel_apps"] = json::array({"firefox"});
        // Compared without regard to the order of the keys.
        const json written = readStore();
        // ordered_json compares members in order, so both sides are dumped and parsed into the
        // plain json type, which sorts its keys. On failure the message shows the file as written.
        QVERIFY2(nlohmann::json::parse(written.dump()) == nlohmann::json::parse(stored.dump()),
                 written.dump().c_str());
        // A second repository reads the values back, so what is saved and what is loaded have to
        // agree on names and types.
        QCOMPARE(SettingsRepositoryImpl(nullptr, store).loadLocalSettings(), settings);
    }

    // A store whose folder cannot exist (a file has its name) reports every write as failed.
    void failedWriteIsACacheFailure() {
        // The file has to exist first, because it is what blocks the folder needed by the path
        // below.
        writeStore(json::object());
        PreferenceStore store(path() + "/preferences.json");
        SettingsRepositoryImpl repository(nullptr, store);
        QCOMPARE(leftOf(await(repository.saveLocalSettings(AppSettings{}))),
                 std::optional<Failure>(CacheFailure()));
    }

private:
    QString path() const { return dir_.filePath("preferences.json"); }
    // The file is closed when the function returns, so the content is on disk before a test opens
    // the store.
    void writeStore(const json& values) {
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray::fromStdString(values.dump()));
    }
    // An unreadable file gives a null value, which equals none of the expected objects, so the
    // comparison fails with a message instead of a parse exception.
    json readStore() const {
        QFile file(path());
        if (!file.open(QIODevice::ReadOnly))
            return json();
        return json::parse(file.readAll().toStdString());
    }

    QTemporaryDir dir_;
};

QTEST_GUILESS_MAIN(SettingsPreferencesTest)
#include "SettingsPreferencesTest.moc"
