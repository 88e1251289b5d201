// The settings controller over the real repository, remote data source and ApiClient against a loopback
// server, with the real VPN client asking a scripted host for the machine's identifier: what this machine
// registers as, and how the device, session and account operations end in the state.
#include "Await.h"
#include "FakeAuthRepository.h"
#include "LoopbackAppConfig.h"
#include "TestHttpServer.h"
#include "channel/LocalMessengerLink.h"
#include "channel/MethodChannel.h"
#include "core/network/ApiClient.h"
#include "core/storage/PreferenceStore.h"
#include "core/storage/SecureStorage.h"
#include "features/settings/application/SettingsCubit.h"
#include "features/settings/infrastructure/SettingsRemoteDataSource.h"
#include "features/settings/infrastructure/SettingsRepositoryImpl.h"
#include "features/vpn/infrastructure/VpnMethodChannel.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrow;
using namespace kestrow::testing;
using json = nlohmann::ordered_json;

// Qt Test keeps the columns of a data table as QVariant, so these types must be known to the
// meta-type system. The macro specialises a Qt template and has to stand outside any namespace.
Q_DECLARE_METATYPE(kestrow::testing::CannedResponse)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(QList<kestrow::Device>)

namespace {

const QByteArray kDevices = "/api/v1/devices";
const QByteArray kSessions = "/api/v1/sessions";
const QString kGetDeviceId = QStringLiteral("getDeviceId");

// Builds a JSON reply. The status is 200 unless given, as with the 201 for a new registration.
CannedResponse answer(const json& body, int status = 200) {
    return CannedResponse{status, QByteArray::fromStdString(body.dump())};
}

// The backend's error shape: refusal(503, "Try later") sends {"error":{"message":"Try later"}}.
// The tests then expect exactly that message in the state.
CannedResponse refusal(int status, const char* message) {
    return answer(json{{"error", json{{"message", message}}}}, status);
}

// d-2 leaves out isCurrent on purpose; the matching entry in kListedDevices shows that a missing
// flag is read as false.
const json kDeviceList =
    json::array({json{{"id", "d-1"}, {"name", "Desk"}, {"platform", "linux"}, {"isCurrent", true}},
                 json{{"id", "d-2"}, {"name", "Phone"}, {"platform", "android"}}});
const QList<Device> kListedDevices{{"d-1", "Desk", "linux", true}, {"d-2", "Phone", "android", false}};

} // namespace

class SettingsBackendTest : public QObject {
    Q_OBJECT
public:
    explicit SettingsBackendTest(TestHttpServer& server)
        : server_(server) {}

private slots:
    // Builds what all rows share: the API client, both ends of the channel, and the files that
    // describe the machine. Everything that keeps state between operations is rebuilt in init().
    void initTestCase() {
        QVERIFY(dir_.isValid());
        // Registration sends this as appVersion, so it has to be set before the first device load.
        QCoreApplication::setApplicationVersion("1.4.2");
        auto storage = std::make_shared<SecureStorage>();
        await(storage->clearAll());
        api_ = std::make_shared<ApiClient>(storage);
        host_ = std::make_unique<channel::MethodChannel>(link_.hostSide(), "com.harbex/vpn");
        host_->setMethodCallHandler(
            [this](const channel::MethodCall& call, const channel::MethodResult& result) {
                // The scripted answer is looked up at each call, so a row can set it after the
                // handler was installed. Without one, and for every other method, the host says
                // "not implemented", as if it did not know the call.
                if (call.method == kGetDeviceId && hostAnswer_)
                    result.respond(*hostAnswer_);
                else
                    result.respond(channel::MethodNotImplemented{});
            });
        vpn_ = std::make_shared<VpnMethodChannel>(link_.appSide());
        QProcess uname;
        // The expected kernel release comes from the machine running the test, so the comparison
        // does not depend on one particular system. trimmed() drops the newline uname prints.
        uname.start("uname", {"-r"});
        QVERIFY(uname.waitForFinished());
        kernel_ = QString::fromLocal8Bit(uname.readAllStandardOutput()).trimmed();
        // The quotes belong to the file format and must not reach the registered name, while the
        // apostrophe inside them must. The expected name is Ana's Laptop.
        machineInfo_ = write("machine-info", "PRETTY_HOSTNAME=\"Ana's Laptop\"\n");
        osRelease_ = write("os-release", "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n");
    }

    // Rebuilds the chain from store to cubit for each row, so no device list, error or stored
    // identifier carries over.
    void init() {
        // The server's request log grows over the whole run. sent() and registrations() look only
        // at what came after this mark.
        mark_ = server_.requests().size();
        // The file has to be gone before the new store opens it, or the fingerprint stored by one
        // row would be reused in the next.
        QFile::remove(dir_.filePath("preferences.json"));
        store_ = std::make_unique<PreferenceStore>(dir_.filePath("preferences.json"));
        // The paths lead to the files written in initTestCase(), so the machine's own name and
        // system release do not influence the result.
        remote_ = std::make_shared<SettingsRemoteDataSource>(
            api_, vpn_, *store_, HostFiles{.machineInfo = machineInfo_, .osRelease = {osRelease_}});
        auth_ = std::make_shared<FakeAuthRepository>();
        auth_->restoredUser = testUser();
        cubit_ = std::make_unique<SettingsCubit>(std::make_shared<SettingsRepositoryImpl>(remote_, *store_),
                                                 auth_, std::make_shared<ThemeCubit>(*store_));
        // deviceLoad() puts failing replies on these two routes, and routes outlast a test.
        // Setting them again gives each row the working answers to start from.
        server_.route("POST", kDevices, answer(json::object(), 201));
        server_.route("GET", kDevices, answer(kDeviceList));
    }

    // The host's identifier when it gives one; otherwise one made once, stored and sent on every later
    // registration.
    void registrationNamesThisMachine_data() {
        QTest::addColumn<QString>("hostAnswer");
        QTest::addColumn<std::optional<QString>>("hostId");
        QTest::newRow("host gives an id") << "id" << std::optional<QString>("4C4C4544-0042");
        QTest::newRow("host gives null") << "null" << std::optional<QString>();
        QTest::newRow("host gives empty text") << "empty" << std::optional<QString>();
        QTest::newRow("host fails") << "error" << std::optional<QString>();
        // "none" has no entry in the answers map, so hostAnswer_ stays empty and the handler
        // replies that the method is not implemented.
        QTest::newRow("no host") << "none" << std::optional<QString>();
    }
    void registrationNamesThisMachine() {
        QFETCH(QString, hostAnswer);
        QFETCH(std::optional<QString>, hostId);
        const QMap<QString, channel::MethodResponse> answers{
            {"id", channel::MethodSuccess{"4C4C4544-0042"}},
            {"null", channel::MethodSuccess{QVariant::fromValue(nullptr)}},
            {"empty", channel::MethodSuccess{QString()}},
            {"error", channel::MethodError{"io", "machine-id unreadable", {}}}};
        if (answers.contains(hostAnswer))
            hostAnswer_ = answers[hostAnswer];
        // Two loads give two registrations, which is what shows whether the identifier stays the
        // same.
        await(cubit_->loadDevices());
        await(cubit_->loadDevices());
        // Cleared before the first check, because a failing check leaves the function at once and
        // the next row would inherit this answer.
        hostAnswer_.reset();

        const QList<json> bodies = registrations();
        QCOMPARE(bodies.size(), 2);
        // A generated identifier cannot be known in advance. It is taken from the first request
        // and put into the expected body, so the comparison covers all other fields; its own value
        // is checked further down.
        const QString fingerprint = QString::fromStdString(bodies[0].value("fingerprint", ""));
        const json expected{
            {"name", "Ana's Laptop"},
            {"fingerprint", fingerprint.toStdString()},
            {"platform", "linux"},
            {"platformVersion", ("Debian GNU/Linux 12 (bookworm), Linux " + kernel_).toStdString()},
            {"appVersion", "1.4.2"}};
        // The texts are compared, so a difference is printed readably. The JSON type keeps
        // insertion order, which makes the order of the fields part of the check too.
        QCOMPARE(QString::fromStdString(bodies[0].dump()), QString::fromStdString(expected.dump()));
        QVERIFY(bodies[1] == bodies[0]);
        // An identifier from the host is sent as it is and not stored. Only the fallback writes to
        // the preferences, and what it stores must equal what it sent.
        if (hostId) {
            QCOMPARE(fingerprint, *hostId);
            QVERIFY(!store_->contains("device_fingerprint"));
        } else {
            // The fallback is 32 lower-case hex digits, which is 128 bits.
            QVERIFY(QRegularExpression("^[0-9a-f]{32}$").match(fingerprint).hasMatch());
            QCOMPARE(store_->getString("device_fingerprint"), std::optional(fingerprint));
        }
        QCOMPARE(cubit_->state().devices, kListedDevices);
    }

    void storedFingerprintIsReused() {
        // hostAnswer_ is empty in this test, so the fallback is used. It must find this value and
        // not generate a new one over it.
        QVERIFY(store_->setString("device_fingerprint", "00112233445566778899aabbccddeeff"));
        await(cubit_->loadDevices());
        QCOMPARE(QString::fromStdString(registrations().value(0).value("fingerprint", "")),
                 QString("00112233445566778899aabbccddeeff"));
    }

    // Registration never stands in the way of the list; the list's own failures reach the state.
    void deviceLoad_data() {
        QTest::addColumn<CannedResponse>("registration");
        QTest::addColumn<CannedResponse>("list");
        QTest::addColumn<QList<Device>>("devices");
        QTest::addColumn<std::optional<QString>>("error");
        QTest::newRow("registration refused") << refusal(500, "Registry down") << answer(kDeviceList)
                                              << kListedDevices << std::optional<QString>();
        QTest::newRow("list refused") << answer(json::object()) << refusal(503, "Try later")
                                      << QList<Device>{} << std::optional<QString>("Try later");
        // The last two rows are successful replies with unusable content: a null where the list
        // belongs, and a number as id. Both must end in the general message and an empty list, not
        // in an exception or a half-read device.
        QTest::newRow("null list") << answer(json::object()) << answer(json{{"data", nullptr}})
                                   << QList<Device>{}
                                   << std::optional<QString>("An unexpected error occurred.");
        QTest::newRow("numeric id") << answer(json::object()) << answer(json::array({json{{"id", 4}}}))
                                    << QList<Device>{}
                                    << std::optional<QString>("An unexpected error occurred.");
    }
    void deviceLoad() {
        QFETCH(CannedResponse, registration);
        QFETCH(CannedResponse, list);
        QFETCH(QList<Device>, devices);
        QFETCH(std::optional<QString>, error);
        server_.route("POST", kDevices, registration);
        server_.route("GET", kDevices, list);
        await(cubit_->loadDevices());
        // The list is requested even when the registration got a 500, and always after it.
        QCOMPARE(sent(), QByteArrayList({"POST " + kDevices, "GET " + kDevices}));
        // The status is Loaded after a failure as well. Only the error field tells the two cases
        // apart.
        QCOMPARE(cubit_->state().status, SettingsStatus::Loaded);
        QCOMPARE(cubit_->state().devices, devices);
        QCOMPARE(cubit_->state().error, error);
    }

    void revokeDevice_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<CannedResponse>("removal");
        QTest::addColumn<QList<Device>>("devices");
        QTest::addColumn<bool>("actionSuccess");
        QTest::addColumn<std::optional<QString>>("error");
        // mid(0, 1) keeps the first device alone, so d-1 is left once d-2 is removed.
        QTest::newRow("listed") << "d-2" << answer(json::object()) << kListedDevices.mid(0, 1) << true
                                << std::optional<QString>();
        // The server accepts the removal of a device the loaded list does not hold. That counts as
        // a success and leaves both entries in place.
        QTest::newRow("no longer listed")
            << "d-9" << answer(json::object()) << kListedDevices << true << std::optional<QString>();
        QTest::newRow("refused") << "d-2" << refusal(403, "Not your device") << kListedDevices << false
                                 << std::optional<QString>("Not your device");
    }
    void revokeDevice() {
        QFETCH(QString, id);
        QFETCH(CannedResponse, removal);
        QFETCH(QList<Device>, devices);
        QFETCH(bool, actionSuccess);
        QFETCH(std::optional<QString>, error);
        // For d-2 the route is /api/v1/devices/d-2. The "listed" and "refused" rows share it, so
        // each row sets its own reply.
        server_.route("DELETE", kDevices + "/" + id.toUtf8(), removal);
        await(cubit_->loadDevices());
        await(cubit_->revokeDevice(id));
        // The DELETE is the last request, so the shorter list was not fetched again: the cubit
        // removed the entry from the state it already had.
        QCOMPARE(sent().last(), "DELETE " + kDevices + "/" + id.toUtf8());
        QCOMPARE(cubit_->state().devices, devices);
        QCOMPARE(cubit_->state().actionSuccess, actionSuccess);
        QCOMPARE(cubit_->state().error, error);
    }

    // Of three sessions only s-2 is marked as current; the other two lack the flag. After the
    // single DELETE no new list is requested, so the cubit itself has to pick the session that
    // stays.
    void endingAllOthersKeepsTheCurrentSession() {
        server_.route(
            "GET", kSessions,
            answer(json{
                {"data",
                 json::array({json{{"id", "s-1"}, {"createdAt", "2025-03-05T14:03:00Z"}},
                              json{{"id", "s-2"}, {"createdAt", "2025-03-06T09:00:00Z"}, {"current", true}},
                              json{{"id", "s-3"}, {"createdAt", "2025-03-07T10:00:00Z"}}})}}));
        server_.route("DELETE", kSessions + "/all-except-current", answer(json::object()));
        await(cubit_->loadSessions());
        QCOMPARE(cubit_->state().sessions.size(), 3);
        await(cubit_->revokeAllSessions());
        QCOMPARE(sent().last(), "DELETE " + kSessions + "/all-except-current");
        QCOMPARE(cubit_->state().sessions.size(), 1);
        QCOMPARE(cubit_->state().sessions[0].id, QString("s-2"));
        QVERIFY(cubit_->state().actionSuccess);
    }

    void deleteAccount_data() {
        QTest::addColumn<CannedResponse>("reply");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<std::optional<QString>>("error");
        QTest::newRow("wrong password")
            << refusal(400, "Incorrect password") << false << std::optional<QString>("Incorrect password");
        QTest::newRow("right password") << answer(json::object()) << true << std::optional<QString>();
    }
    void deleteAccount() {
        QFETCH(CannedResponse, reply);
        QFETCH(bool, deleted);
        QFETCH(std::optional<QString>, error);
        server_.route("DELETE", "/api/v1/users/me", reply);
        QCOMPARE(await(cubit_->deleteAccount("s3cret-pw")), deleted);
        const RecordedRequest request = server_.requests().last();
        QCOMPARE(request.method + " " + request.path, QByteArray("DELETE /api/v1/users/me"));
        // The password travels in the body of the DELETE request, not in its address.
        QVERIFY(json::parse(request.body.toStdString()) == json({{"password", "s3cret-pw"}}));
        QCOMPARE(cubit_->state().status, SettingsStatus::Loaded);
        QCOMPARE(cubit_->state().error, error);
        // The local sign-out follows only a confirmed deletion. After "wrong password" logout must
        // not have been called, and the user is still there to be restored.
        QCOMPARE(auth_->calls.contains("logout"), deleted);
        QCOMPARE(auth_->restoredUser.has_value(), !deleted);
    }

    void changePassword_data() {
        QTest::addColumn<CannedResponse>("reply");
        QTest::addColumn<bool>("actionSuccess");
        QTest::addColumn<std::optional<QString>>("error");
        QTest::newRow("changed") << answer(json::object()) << true << std::optional<QString>();
        QTest::newRow("refused") << refusal(400, "Current password is wrong") << false
                                 << std::optional<QString>("Current password is wrong");
    }
    void changePassword() {
        QFETCH(CannedResponse, reply);
        QFETCH(bool, actionSuccess);
        QFETCH(std::optional<QString>, error);
        server_.route("POST", "/api/v1/users/me/change-password", reply);
        await(cubit_->changePassword("old-pw", "new-pw"));
        // The whole body is compared, so swapped or misnamed passwords would be noticed even
        // though the canned server accepts anything.
        QVERIFY(json::parse(server_.requests().last().body.toStdString()) ==
                json({{"currentPassword", "old-pw"}, {"newPassword", "new-pw"}}));
        QCOMPARE(cubit_->state().status, SettingsStatus::Loaded);
        // The status is Loaded in both rows; actionSuccess and the error are what separate a
        // changed password from a refused one.
        QCOMPARE(cubit_->state().actionSuccess, actionSuccess);
        QCOMPARE(cubit_->state().error, error);
    }

    // Sent without a body; the answer is shown as the export screen shows it, a failure as the user
    // reads it.
    void personalDataExport_data() {
        QTest::addColumn<CannedResponse>("reply");
        QTest::addColumn<QString>("shown");
        // The expected text fixes three things: an indent of two spaces, the fields in the order
        // the server sent them, and the protocol name "VLESS" shown as "Solvane".
        QTest::newRow("exported") << answer(json{{"user", json{{"email", "ana@example.com"}}},
                                                 {"connections", json::array({json{{"protocol", "VLESS"}}})}})
                                  << QString("{\n  \"user\": {\n    \"email\": \"ana@example.com\"\n  },\n"
                                             "  \"connections\": [\n    {\n      \"protocol\": \"Solvane\"\n"
                                             "    }\n  ]\n}");
        QTest::newRow("refused") << refusal(500, "Export is not ready") << QString("Export is not ready");
    }
    void personalDataExport() {
        QFETCH(CannedResponse, reply);
        QFETCH(QString, shown);
        server_.route("POST", "/api/v1/users/me/export-data", reply);
        // The export is called on the repository directly, so its result can be examined without
        // going through the cubit's state.
        SettingsRepositoryImpl repository(remote_, *store_);
        const Either<Failure, QString> exported = await(repository.exportPersonalData());
        QCOMPARE(sent(), QByteArrayList({"POST /api/v1/users/me/export-data"}));
        QVERIFY(server_.requests().last().body.isEmpty());
        // Both sides are folded into one text, so a single column can hold either the export or
        // the failure message.
        QCOMPARE(exported.fold([](const Failure& failure) { return failure.message(); },
                               [](const QString& text) { return text; }),
                 shown);
    }

private:
    // Creates a file in the temporary directory and returns its path. A failed or short write
    // aborts the whole run, since every registration check would otherwise fail for a misleading
    // reason.
    QString write(const QString& name, const QByteArray& content) {
        QFile file(dir_.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            qFatal("fixture not written");
        return file.fileName();
    }
    // The requests since init() as "METHOD path" lines, oldest first, so a test can compare the
    // calls together with their order.
    QByteArrayList sent() const {
        QByteArrayList lines;
        for (const RecordedRequest& request : server_.requests().mid(mark_))
            lines << request.method + " " + request.path;
        return lines;
    }
    // The bodies of this test's device registrations in the order sent, leaving out the list
    // requests that go to the same path with GET.
    QList<json> registrations() const {
        QList<json> bodies;
        for (const RecordedRequest& request : server_.requests().mid(mark_)) {
            if (request.method == "POST" && request.path == kDevices)
                bodies << json::parse(request.body.toStdString());
        }
        return bodies;
    }

    TestHttpServer& server_;
    QTemporaryDir dir_;
    // Both channel ends are built on this link. It is declared before them so that it is destroyed
    // after them.
    channel::LocalMessengerLink link_;
    std::unique_ptr<channel::MethodChannel> host_;
    // Empty means the host does not implement the call. That differs from a success carrying null
    // or empty text, which the rows test separately.
    std::optional<channel::MethodResponse> hostAnswer_;
    std::shared_ptr<VpnMethodChannel> vpn_;
    std::shared_ptr<ApiClient> api_;
    // Declared ahead of the data source and the cubit, which are built on it, so that it outlives
    // them on destruction.
    std::unique_ptr<PreferenceStore> store_;
    std::shared_ptr<SettingsRemoteDataSource> remote_;
    std::shared_ptr<FakeAuthRepository> auth_;
    std::unique_ptr<SettingsCubit> cubit_;
    QString kernel_;
    QString machineInfo_;
    QString osRelease_;
    qsizetype mark_ = 0;
};

// The server has to run before the config can name its address, and the config has to be in place
// before initTestCase() builds the API client.
int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    TestHttpServer server;
    initializeAppConfigFor(server);
    SettingsBackendTest test(server);
    return QTest::qExec(&test, argc, argv);
}

#include "SettingsBackendTest.moc"
