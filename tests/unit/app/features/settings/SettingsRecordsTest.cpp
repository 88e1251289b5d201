// How the backend's device and session lists read: the defaults of missing members, where the list
// sits in the answer, which shapes fail the whole list, and the labels of sessions without a device name.
#include "features/settings/infrastructure/SettingsRecords.h"

#include "core/network/ApiClient.h"
#include "core/utils/JsonReader.h"
#include "features/settings/domain/UserAgentLabel.h"

#include <QTest>

using namespace kestrow;
using json = nlohmann::ordered_json;

// Feeds JSON answers to devicesFromJson and sessionsFromJson and compares the records they build,
// or expects JsonDecodeError where a shape is not accepted. Both readers take the list either bare
// or under "data", but they differ on null: it is an error for devices and an empty list for
// sessions. A bad entry fails the call instead of being skipped. The label rows at the end test
// userAgentLabel directly, where the order of its checks decides the result.
Q_DECLARE_METATYPE(json)
Q_DECLARE_METATYPE(QList<kestrow::Device>)
Q_DECLARE_METATYPE(kestrow::UserSession)

class SettingsRecordsTest : public QObject {
    Q_OBJECT
private slots:
    void devicesRead_data() {
        QTest::addColumn<json>("answer");
        QTest::addColumn<QList<Device>>("devices");
        const json full{{"id", "d-1"}, {"name", "Desk"}, {"platform", "linux"}, {"isCurrent", true}};
        // The fields are id, name, platform and the mark for the current device.
        const Device desk{"d-1", "Desk", "linux", true};
        QTest::newRow("bare list") << json::array({full}) << QList<Device>{desk};
        QTest::newRow("data member") << json{{"data", json::array({full})}} << QList<Device>{desk};
        QTest::newRow("empty") << json::array() << QList<Device>{};
        // A null name counts as missing and gets the default text, just as the absent platform and
        // mark get theirs.
        QTest::newRow("null name, no platform or mark")
            << json::array({json{{"id", "d-2"}, {"name", nullptr}}})
            << QList<Device>{{"d-2", "Unknown Device", "unknown", false}};
    }
    void devicesRead() {
        QFETCH(json, answer);
        QFETCH(QList<Device>, devices);
        QCOMPARE(devicesFromJson(answer), devices);
    }

    void badDeviceListsFail_data() {
        QTest::addColumn<json>("answer");
        // A "data" member that is present but null is not taken for an empty list here.
        QTest::newRow("null data") << json{{"data", nullptr}};
        QTest::newRow("object without data") << json{{"id", "d-1"}};
        QTest::newRow("entry not an object") << json::array({"d-1"});
        QTest::newRow("numeric id") << json::array({json{{"id", 7}}});
        // Only the id is required; the other members have defaults.
        QTest::newRow("no id") << json::array({json{{"name", "Desk"}}});
        // A default replaces a missing or null name, not one of the wrong type.
        QTest::newRow("numeric name") << json::array({json{{"id", "d-1"}, {"name", 3}}});
    }
    void badDeviceListsFail() {
        QFETCH(json, answer);
        QVERIFY_THROWS_EXCEPTION(JsonDecodeError, devicesFromJson(answer));
    }

    void sessionsRead_data() {
        QTest::addColumn<json>("entry");
        QTest::addColumn<UserSession>("session");
        // The smallest entry that is accepted; the rows below add or replace one member at a time.
        const json base{{"id", "s-1"}, {"createdAt", "2025-03-05T14:03:00Z"}};
        const QDateTime utc(QDate(2025, 3, 5), QTime(14, 3), Qt::UTC);
        // The entry is passed by value, so base stays unchanged for the next row and calls can be
        // nested to set two members.
        auto with = [](json entry, const char* key, json value) {
            entry[key] = std::move(value);
            return entry;
        };
        // The agent alone would give the mobile app's label, so the result shows that the device
        // name is preferred.
        QTest::newRow("device name wins") << with(with(base, "deviceName", "Laptop"), "userAgent", "okhttp/4")
                                          << UserSession{"s-1", "Laptop", utc, false};
        QTest::newRow("current only as current")
            << with(base, "current", true) << UserSession{"s-1", "Unknown device", utc, true};
        // The presence of isCurrent decides, not its value: false is kept although current says
        // true.
        QTest::newRow("isCurrent before current") << with(with(base, "isCurrent", false), "current", true)
                                                  << UserSession{"s-1", "Unknown device", utc, false};
        // 16:03 at two hours ahead of UTC is 14:03 UTC, the same moment as in base.
        QTest::newRow("offset made UTC") << with(base, "createdAt", "2025-03-05T16:03:00+02:00")
                                         << UserSession{"s-1", "Unknown device", utc, false};
        // Without a zone the time is read as local time and is not converted to UTC.
        QTest::newRow("no zone stays local")
            << with(base, "createdAt", "2025-03-05T14:03:00")
            << UserSession{"s-1", "Unknown device", QDateTime(QDate(2025, 3, 5), QTime(14, 3), Qt::LocalTime),
                           false};
    }
    void sessionsRead() {
        QFETCH(json, entry);
        QFETCH(UserSession, session);
        const QList<UserSession> sessions = sessionsFromJson(json{{"data", json::array({entry})}});
        QCOMPARE(sessions, QList<UserSession>{session});
        // QDateTime compares moments, so 14:03 UTC equals 16:03+02:00 and the comparison above
        // would accept either. The time spec and the clock time are checked separately to prove
        // the conversion.
        QCOMPARE(sessions[0].createdAt.timeSpec(), session.createdAt.timeSpec());
        QCOMPARE(sessions[0].createdAt.time(), QTime(session.createdAt.time()));
    }

    void nullSessionListIsEmpty() {
        // Null is accepted both under "data" and as the whole answer.
        QCOMPARE(sessionsFromJson(json{{"data", nullptr}}), QList<UserSession>{});
        QCOMPARE(sessionsFromJson(json()), QList<UserSession>{});
    }

    void badSessionListsFail_data() {
        QTest::addColumn<json>("answer");
        QTest::newRow("entry not an object") << json::array({1});
        // Unlike the device name, createdAt has no default, and a text that cannot be parsed as a
        // date fails in the same way.
        QTest::newRow("no createdAt") << json::array({json{{"id", "s-1"}}});
        QTest::newRow("unparsable createdAt")
            << json::array({json{{"id", "s-1"}, {"createdAt", "yesterday"}}});
        QTest::newRow("numeric device name")
            << json::array({json{{"id", "s-1"}, {"createdAt", "2025-03-05T14:03:00Z"}, {"deviceName", 1}}});
        // The mark must be a boolean; a text is an error and is not read as false.
        QTest::newRow("text mark") << json::array(
            {json{{"id", "s-1"}, {"createdAt", "2025-03-05T14:03:00Z"}, {"isCurrent", "yes"}}});
    }
    void badSessionListsFail() {
        QFETCH(json, answer);
        QVERIFY_THROWS_EXCEPTION(JsonDecodeError, sessionsFromJson(answer));
    }

    void userAgentLabels_data() {
        QTest::addColumn<QString>("agent");
        QTest::addColumn<QString>("label");
        QTest::newRow("mobile app") << "okhttp/4.12.0"
                                    << "KestrowVPN App";
        // The agent is taken from ApiClient itself, so changing it there without adapting the
        // label rule fails this row.
        QTest::newRow("this desktop client") << QString::fromUtf8(ApiClient::userAgent()) << "KestrowVPN App";
        QTest::newRow("iPad") << "Mozilla/5.0 (iPad; CPU OS 17_0 like Mac OS X) Safari/604.1"
                              << "iPad";
        // iPhone and iPad agents also contain "Safari", so the device has to be recognised before
        // the browser.
        QTest::newRow("iPhone") << "Mozilla/5.0 (iPhone; CPU iPhone OS 17_0) Safari/604.1"
                                << "iPhone";
        // This agent also contains "Linux", "Chrome" and "Safari"; Android has to win over the
        // browser names.
        QTest::newRow("Android Chrome") << "Mozilla/5.0 (Linux; Android 14) Chrome/120.0 Mobile Safari/537.36"
                                        << "Android device";
        // Edge also names Chrome and Safari, and Chrome also names Safari. The checks therefore
        // have to go from Edge to Chrome to Safari, or this row would read "Chrome browser" or
        // "Safari browser".
        QTest::newRow("desktop Edge")
            << "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
               "Chrome/120.0.0.0 Safari/537.36 Edg/120.0.0.0"
            << "Edge browser";
        QTest::newRow("desktop Chrome")
            << "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 Chrome/120.0.0.0 Safari/537.36"
            << "Chrome browser";
        QTest::newRow("Firefox") << "Mozilla/5.0 (X11; Linux x86_64; rv:121.0) Gecko/20100101 Firefox/121.0"
                                 << "Firefox browser";
        QTest::newRow("Safari") << "Mozilla/5.0 (Macintosh) AppleWebKit/605.1.15 Version/17.0 Safari/605.1.15"
                                << "Safari browser";
        // Any other text that is not blank gets the general browser label, even if it comes from a
        // command line tool.
        QTest::newRow("other agent") << "curl/8.5.0"
                                     << "Web browser";
        QTest::newRow("empty") << ""
                               << "Unknown device";
        // An agent of blanks only counts as empty, so it does not reach the general browser label.
        QTest::newRow("spaces") << "   "
                                << "Unknown device";
    }
    void userAgentLabels() {
        QFETCH(QString, agent);
        QFETCH(QString, label);
        QCOMPARE(userAgentLabel(agent), label);
    }
};

QTEST_GUILESS_MAIN(SettingsRecordsTest)
#include "SettingsRecordsTest.moc"
