// Contract of the devserver's device endpoints as the settings screens use them: the client registers
// itself on every visit, so a fingerprint seen again updates its record; the device of the caller's login
// session is the current one; removing a device signs that device out.
#include "DevServerProcess.h"
#include "JsonCompare.h"
#include "SignedHttp.h"

#include <QTest>
#include <memory>

using json = nlohmann::ordered_json;
using kestrow::testing::DevServerProcess;
using kestrow::testing::HttpResult;
using kestrow::testing::SignedHttp;

namespace {

// newAccount registers with this password and signIn logs in with it, so signIn works only for
// accounts made by newAccount.
const QString kPassword = QStringLiteral("Secret-pass1");

// Holds just the members that a registration must have. Tests add optional ones afterwards, so
// leaving them out is also a way to see what a repeated registration does to them.
json deviceBody(const std::string& fingerprint, const std::string& name) {
    return json{{"name", name}, {"fingerprint", fingerprint}, {"platform", "macos"}};
}

// The device with that id, or null.
json deviceWith(const json& list, const std::string& id) {
    // Returns a copy. When nothing matches, callers that read ["isCurrent"] from the null result
    // get null again, which shows up as a failed comparison and not as a crash.
    for (const json& device : list) {
        if (device.value("id", "") == id)
            return device;
    }
    return nullptr;
}

} // namespace

// One server serves all tests. Each test registers its own accounts, so it can expect an empty
// device list at the start and exact counts later on.
class DevicesContractTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<DevServerProcess> server_;
    // Raised before each use and never reset, so the addresses run devices-1, devices-2 and so on,
    // and each row of a table gets its own account too.
    int accounts_ = 0;

    // A fresh account per test keeps the tests independent of each other's devices.
    QString newAccount() {
        const QString email = QStringLiteral("devices-%1@example.test").arg(++accounts_);
        SignedHttp http(*server_);
        const HttpResult created = http.post(
            "/auth/register", json{{"email", email.toStdString()}, {"password", kPassword.toStdString()}});
        // QVERIFY and QCOMPARE leave the function with a plain return and so cannot be used in one
        // that returns a value. qFatal stops the whole run instead, as no test can go on without
        // an account.
        if (created.status != 201)
            qFatal("registering %s failed with %d", qPrintable(email), created.status);
        return email;
    }

    // Each call is a login of its own. Two calls with the same address give two sessions of one
    // account, which the current-device test relies on.
    std::unique_ptr<SignedHttp> signIn(const QString& email) {
        auto http = std::make_unique<SignedHttp>(*server_);
        if (!http->login(email, kPassword))
            qFatal("signing in %s failed", qPrintable(email));
        return http;
    }

private slots:
    void initTestCase() { server_ = std::make_unique<DevServerProcess>(); }

    void registersUpdatesListsAndRemoves() {
        const auto http = signIn(newAccount());
        COMPARE_JSON(http->get("/devices").data, json::array());

        // The first registration carries all the optional members, so that the checks further down
        // can tell whether they survive the second one.
        json full = deviceBody("0123456789abcdef0123456789abcdef", "Studio Mac");
        full["platformVersion"] = "macOS 14.4";
        full["appVersion"] = "1.2.0";
        full["pushToken"] = "a1b2c3";
        full["pushProvider"] = "apns";
        const HttpResult created = http->post("/devices", full);
        QCOMPARE(created.status, 201);
        QVERIFY(created.data["id"].is_string());
        const std::string id = created.data["id"];

        // The same fingerprint again is the same device, renamed; a push token is never echoed.
        const HttpResult again =
            http->post("/devices", deviceBody("0123456789abcdef0123456789abcdef", "Office Mac"));
        // 200 instead of 201 tells the client that an existing record was updated. The unchanged
        // id here and the list of one below confirm that no second record was made.
        QCOMPARE(again.status, 200);
        COMPARE_JSON(again.data["id"], json(id));

        const HttpResult listed = http->get("/devices");
        QCOMPARE(listed.status, 200);
        QVERIFY(listed.data.is_array());
        QCOMPARE(listed.data.size(), std::size_t(1));
        // A mutable copy, so that reading a missing member with [] gives null and fails the
        // comparison.
        json device = listed.data[0];
        COMPARE_JSON(device["id"], json(id));
        COMPARE_JSON(device["name"], json("Office Mac"));
        COMPARE_JSON(device["platform"], json("macos"));
        COMPARE_JSON(device["isCurrent"], json(true));
        // The second registration did not send platformVersion, and it is gone: registering again
        // replaces the record and does not merge into it.
        QVERIFY(!device.contains("platformVersion"));
        QVERIFY(!device.contains("pushToken"));
        // Searches the raw response, so the token would be found under any member name, not just
        // as pushToken.
        QVERIFY(!listed.body.contains("a1b2c3"));

        // A computer without a name is listed with a null name, which the client labels itself.
        QCOMPARE(http->post("/devices", deviceBody("fedcba9876543210fedcba9876543210", "  ")).status, 201);
        const HttpResult two = http->get("/devices");
        QCOMPARE(two.data.size(), std::size_t(2));
        // Index 1 is the new device, so the list has to keep the order of registration.
        COMPARE_JSON(two.data[1]["name"], json(nullptr));
        // One login session runs on one device.
        COMPARE_JSON(two.data[0]["isCurrent"], json(false));
        // The same session has now registered two fingerprints, and the mark moves to the latest
        // one.
        COMPARE_JSON(two.data[1]["isCurrent"], json(true));

        // The device removed is no longer the session's current one, so the session stays signed
        // in and can still list the rest.
        QCOMPARE(http->del(QString::fromStdString("/devices/" + id)).status, 200);
        const HttpResult after = http->get("/devices");
        QCOMPARE(after.data.size(), std::size_t(1));
        QVERIFY(deviceWith(after.data, id).is_null());
        QCOMPARE(http->del(QString::fromStdString("/devices/" + id)).status, 404);
    }

    void currentDeviceFollowsTheSessionAndRemovalSignsItOut() {
        const QString email = newAccount();
        // Two sessions of one account, each registering its own device. Both devices then appear
        // in both lists, and only the current mark differs.
        const auto laptop = signIn(email);
        const auto desktop = signIn(email);
        const std::string laptopId = laptop->post("/devices", deviceBody("laptop", "Laptop")).data["id"];
        const std::string desktopId = desktop->post("/devices", deviceBody("desktop", "Desktop")).data["id"];

        // isCurrent is worked out for whoever asks and is not a fixed property of the device: the
        // same two records carry opposite marks in the two answers.
        const json seenByLaptop = laptop->get("/devices").data;
        COMPARE_JSON(deviceWith(seenByLaptop, laptopId)["isCurrent"], json(true));
        COMPARE_JSON(deviceWith(seenByLaptop, desktopId)["isCurrent"], json(false));
        const json seenByDesktop = desktop->get("/devices").data;
        COMPARE_JSON(deviceWith(seenByDesktop, laptopId)["isCurrent"], json(false));
        COMPARE_JSON(deviceWith(seenByDesktop, desktopId)["isCurrent"], json(true));

        // One session removes the other's device. The removed side must get 401 on its next
        // request, while the session that did the removing carries on.
        QCOMPARE(laptop->del(QString::fromStdString("/devices/" + desktopId)).status, 200);
        QCOMPARE(desktop->get("/devices").status, 401);
        QCOMPARE(laptop->get("/devices").status, 200);
    }

    void devicesBelongToTheirAccount() {
        const auto owner = signIn(newAccount());
        const auto stranger = signIn(newAccount());
        const std::string id = owner->post("/devices", deviceBody("owned", "Owned")).data["id"];

        COMPARE_JSON(stranger->get("/devices").data, json::array());
        // A device of another account gets the same 404 as an id that does not exist, and the
        // owner's list must still hold it afterwards.
        QCOMPARE(stranger->del(QString::fromStdString("/devices/" + id)).status, 404);
        QCOMPARE(owner->get("/devices").data.size(), std::size_t(1));
    }

    // The second column is a word that the error message must contain, so a row passes only if the
    // refusal is about the member it breaks.
    void refusesBadRegistrations_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("mentions");
        QTest::newRow("no fingerprint")
            << QByteArray(R"({"name":"n","platform":"macos"})") << QByteArray("fingerprint");
        // Blanks count as missing here, unlike in the name, because the fingerprint is what
        // identifies a device.
        QTest::newRow("blank fingerprint")
            << QByteArray(R"({"name":"n","fingerprint":"  ","platform":"macos"})")
            << QByteArray("fingerprint");
        QTest::newRow("numeric fingerprint")
            << QByteArray(R"({"name":"n","fingerprint":7,"platform":"macos"})") << QByteArray("fingerprint");
        QTest::newRow("no name") << QByteArray(R"({"fingerprint":"f","platform":"macos"})")
                                 << QByteArray("name");
        QTest::newRow("no platform") << QByteArray(R"({"name":"n","fingerprint":"f"})")
                                     << QByteArray("platform");
        // The body is put together from pieces so that the name is exactly 201 characters long.
        QTest::newRow("name too long") << QByteArray(R"({"name":")" + QByteArray(201, 'x') +
                                                     R"(","fingerprint":"f","platform":"macos"})")
                                       << QByteArray("name");
        // A push token needs its provider beside it. The full registration in the first test sends
        // both and is accepted.
        QTest::newRow("push token alone")
            << QByteArray(R"({"name":"n","fingerprint":"f","platform":"macos","pushToken":"t"})")
            << QByteArray("pushProvider");
        // Valid JSON but not an object, so it has no members at all, and the message is expected
        // to name the fingerprint as the one missing.
        QTest::newRow("a list") << QByteArray("[]") << QByteArray("fingerprint");
        QTest::newRow("not JSON") << QByteArray("{\"name\":") << QByteArray("JSON");
    }
    void refusesBadRegistrations() {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, mentions);
        const auto http = signIn(newAccount());
        // Sends the bytes unchanged, since one of the rows is not valid JSON.
        const HttpResult result = http->send("POST", "/api/v1/devices", body, true);
        QCOMPARE(result.status, 400);
        // If the answer has no message, the empty default contains none of the expected words and
        // the check fails, printing the whole body.
        QVERIFY2(QByteArray::fromStdString(result.data.value("message", "")).contains(mentions), result.body);
        // A refused registration must leave nothing behind, not even a partly filled record.
        COMPARE_JSON(http->get("/devices").data, json::array());
    }

    void needsASignedInAccount_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::newRow("list") << QByteArray("GET") << QStringLiteral("/api/v1/devices");
        QTest::newRow("register") << QByteArray("POST") << QStringLiteral("/api/v1/devices");
        // No device has this id, so the 401 also shows that the session is checked before the
        // device is looked up.
        QTest::newRow("remove") << QByteArray("DELETE") << QStringLiteral("/api/v1/devices/some-id");
    }
    void needsASignedInAccount() {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        // The POST body would be accepted from a signed-in caller, which leaves the missing login
        // as the reason for the refusal.
        const QByteArray body =
            method == "POST" ? QByteArray(deviceBody("f", "n").dump().c_str()) : QByteArray();
        SignedHttp anonymous(*server_);
        QCOMPARE(anonymous.send(method, path, body, true).status, 401);
        // The same request again, now with a token the server never issued. It must be refused
        // just like a request without one.
        anonymous.setBearer(QStringLiteral("not-a-token"));
        QCOMPARE(anonymous.send(method, path, body, true).status, 401);
    }
};

// No GUI is needed, so a QCoreApplication is enough. The .moc include has to follow the class, as
// its Q_OBJECT code is generated from this source file.
QTEST_GUILESS_MAIN(DevicesContractTest)
#include "DevicesContractTest.moc"
