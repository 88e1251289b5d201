// Reading the backend's user objects and token pairs: the defaults of a sparse user, every member of the
// wrong type or missing, the date-time forms accepted, and which fields make two users equal.
#include "features/auth/infrastructure/UserModel.h"

#include "core/utils/JsonReader.h"
#include "features/auth/infrastructure/AuthTokensModel.h"

#include <QTest>

using namespace kestrow;
using json = nlohmann::ordered_json;

namespace {

// Role, status and emailVerified differ here from the defaults "user", "active" and false, so a
// reader that fell back to a default would be noticed. The extra "plan" member has no check of its
// own: it shows that an unknown member does not stop a user from being read.
const json kFullUser = json::parse(R"({"id":"u-1","email":"ana@example.com","username":"ana",
    "firstName":"Ana","lastName":"Lima","role":"admin","emailVerified":true,"status":"suspended",
    "createdAt":"2024-03-05T10:20:30.456Z","plan":"pro"})");

// Takes the object by value, so the shared constant stays as it is and each row starts from a
// whole user. The index operator replaces a member that exists and adds one that does not, which
// is how the token rows gain "tokenType".
json withMember(json object, const std::string& key, json value) {
    object[key] = std::move(value);
    return object;
}

// Works on a copy as well. Erasing a key that is not there changes nothing, so a mistyped key
// would leave a valid object and its row would fail.
json without(json object, const std::string& key) {
    object.erase(key);
    return object;
}

} // namespace

// Lets a json value travel through the QVariant behind the test table, which addColumn and QFETCH
// need. The macro has to stand outside any namespace and before the first such use.
Q_DECLARE_METATYPE(json)

class UserModelTest : public QObject {
    Q_OBJECT
private slots:
    void fullUserIsReadMemberByMember() {
        const UserModel read = UserModel::fromJson(kFullUser);
        QCOMPARE(read.id(), QString("u-1"));
        QCOMPARE(read.email(), QString("ana@example.com"));
        QCOMPARE(read.username(), std::optional<QString>("ana"));
        QCOMPARE(read.firstName(), std::optional<QString>("Ana"));
        QCOMPARE(read.lastName(), std::optional<QString>("Lima"));
        QCOMPARE(read.role(), QString("admin"));
        QVERIFY(read.emailVerified());
        QCOMPARE(read.status(), QString("suspended"));
        // The fraction .456 must survive as 456 milliseconds; a reader that stopped at whole
        // seconds would fail here.
        QCOMPARE(read.createdAt(), QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30, 456), Qt::UTC));
    }

    void absentAndNullMembersTakeTheDefaults_data() {
        QTest::addColumn<json>("object");
        json sparse = kFullUser;
        // These six members are the optional ones. What remains, id, email and createdAt, is
        // required, and badUsersAreRefused covers the absence of those.
        for (const char* key : {"username", "firstName", "lastName", "role", "emailVerified", "status"})
            sparse.erase(key);
        QTest::newRow("absent") << sparse;
        json nulls = kFullUser;
        for (const char* key : {"username", "firstName", "lastName", "role", "emailVerified", "status"})
            nulls[key] = nullptr;
        QTest::newRow("null") << nulls;
    }
    void absentAndNullMembersTakeTheDefaults() {
        QFETCH(json, object);
        const UserModel read = UserModel::fromJson(object);
        QCOMPARE(read.role(), QString("user"));
        QCOMPARE(read.status(), QString("active"));
        QVERIFY(!read.emailVerified());
        // Absent names must come back as no value, which is not the same as an empty string: a
        // QString holding "" would fail this comparison.
        QCOMPARE(read.username(), std::nullopt);
        QCOMPARE(read.firstName(), std::nullopt);
        QCOMPARE(read.lastName(), std::nullopt);
    }

    void createdAtForms_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");
        const QDateTime noon(QDate(2024, 3, 5), QTime(12, 0), Qt::UTC);
        QTest::newRow("milliseconds, Z") << "2024-03-05T12:00:00.000Z" << noon;
        QTest::newRow("seconds, Z") << "2024-03-05T12:00:00Z" << noon;
        // 14:00 at two hours ahead of UTC is 12:00 UTC, the same instant as the other two rows.
        QTest::newRow("offset") << "2024-03-05T14:00:00+02:00" << noon;
    }
    void createdAtForms() {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const UserModel read = UserModel::fromJson(withMember(kFullUser, "createdAt", text.toStdString()));
        // Both sides are compared in UTC, so the test fixes the instant and not the time zone in
        // which the reader keeps it.
        QCOMPARE(read.createdAt().toUTC(), expected);
    }

    void badUsersAreRefused_data() {
        QTest::addColumn<json>("object");
        // The user inside the list is valid, so the list around it is the sole reason to refuse.
        QTest::newRow("not an object") << json::array({kFullUser});
        QTest::newRow("null") << json(nullptr);
        for (const char* key : {"id", "email", "createdAt"}) {
            // addRow formats its name as printf does, so the loop yields six rows, such as "id
            // missing" and "id null". For a required member, null is as bad as absence.
            QTest::addRow("%s missing", key) << without(kFullUser, key);
            QTest::addRow("%s null", key) << withMember(kFullUser, key, nullptr);
        }
        QTest::newRow("id a number") << withMember(kFullUser, "id", 7);
        QTest::newRow("email a list") << withMember(kFullUser, "email", json::array({"a@b.c"}));
        QTest::newRow("username a number") << withMember(kFullUser, "username", 5);
        QTest::newRow("firstName a Boolean") << withMember(kFullUser, "firstName", false);
        QTest::newRow("lastName an object") << withMember(kFullUser, "lastName", json::object());
        QTest::newRow("role a number") << withMember(kFullUser, "role", 1);
        QTest::newRow("emailVerified as text") << withMember(kFullUser, "emailVerified", "true");
        // No conversion between types is made: neither 1 nor the text "true" counts as true.
        QTest::newRow("emailVerified as 1") << withMember(kFullUser, "emailVerified", 1);
        QTest::newRow("status a Boolean") << withMember(kFullUser, "status", true);
        QTest::newRow("createdAt a number") << withMember(kFullUser, "createdAt", 1709634000);
        QTest::newRow("createdAt not a time") << withMember(kFullUser, "createdAt", "yesterday");
        QTest::newRow("createdAt empty") << withMember(kFullUser, "createdAt", "");
        // Well formed, but February 2024 ends on the 29th. The date must be refused and not rolled
        // over into March.
        QTest::newRow("createdAt impossible") << withMember(kFullUser, "createdAt", "2024-02-30T10:00:00Z");
    }
    void badUsersAreRefused() {
        QFETCH(json, object);
        // The type of the exception counts too: an error of an unrelated type escaping from the
        // parser would fail the row.
        QVERIFY_THROWS_EXCEPTION(JsonDecodeError, UserModel::fromJson(object));
    }

    void tokenPairs_data() {
        QTest::addColumn<json>("object");
        QTest::addColumn<bool>("valid");
        // Each inner brace is a two-element list starting with a string, which the json library
        // reads as a key and its value, so this becomes an object and not a list of lists.
        const json pair = {{"accessToken", "a.b.c"}, {"refreshToken", "r-1"}};
        QTest::newRow("just the pair") << pair << true;
        QTest::newRow("with type and lifetime")
            << withMember(withMember(pair, "tokenType", "Bearer"), "expiresIn", 900) << true;
        QTest::newRow("type and lifetime null")
            << withMember(withMember(pair, "tokenType", nullptr), "expiresIn", nullptr) << true;
        QTest::newRow("beside a user") << withMember(pair, "user", kFullUser) << true;
        QTest::newRow("access token missing") << without(pair, "accessToken") << false;
        QTest::newRow("refresh token null") << withMember(pair, "refreshToken", nullptr) << false;
        QTest::newRow("access token a number") << withMember(pair, "accessToken", 1) << false;
        QTest::newRow("type a number") << withMember(pair, "tokenType", 1) << false;
        QTest::newRow("lifetime as text") << withMember(pair, "expiresIn", "900") << false;
        // The lifetime may be absent or null, but once present it must be a whole number; 900.5 is
        // refused and not cut to 900.
        QTest::newRow("lifetime fractional") << withMember(pair, "expiresIn", 900.5) << false;
        QTest::newRow("not an object") << json("a.b.c") << false;
    }
    void tokenPairs() {
        QFETCH(json, object);
        QFETCH(bool, valid);
        // The refused rows end here, since parsing them again below would throw out of the test.
        if (!valid) {
            QVERIFY_THROWS_EXCEPTION(JsonDecodeError, AuthTokensModel::fromJson(object));
            return;
        }
        const AuthTokens tokens = AuthTokensModel::fromJson(object);
        // One expected value serves each valid row, so type, lifetime and user leave no trace in
        // the result. The inner parentheses keep the macro from splitting the braces at the comma.
        QCOMPARE(tokens, (AuthTokens{"a.b.c", "r-1"}));
    }

    // Equality rests on id, email, role, status and emailVerified. Both names, the username and
    // createdAt may differ between equal users, so code that must notice a new name cannot rely on
    // comparing users.
    void usersCompareByIdentityNotNames() {
        const User base = UserModel::fromJson(kFullUser);
        User::Fields renamed = base.fields();
        renamed.username = std::nullopt;
        renamed.firstName = "Anna";
        renamed.lastName = std::nullopt;
        renamed.createdAt = QDateTime::currentDateTimeUtc();
        QCOMPARE(User(renamed), base);

        // Applies one change to a fresh copy of the base fields, so each check below differs from
        // the base in a single field and a failure points to that field.
        const auto changed = [&](auto change) {
            User::Fields fields = base.fields();
            change(fields);
            return User(fields);
        };
        QVERIFY(changed([](User::Fields& f) { f.id = "u-2"; }) != base);
        QVERIFY(changed([](User::Fields& f) { f.email = "ana@example.org"; }) != base);
        QVERIFY(changed([](User::Fields& f) { f.role = "user"; }) != base);
        QVERIFY(changed([](User::Fields& f) { f.status = "active"; }) != base);
        QVERIFY(changed([](User::Fields& f) { f.emailVerified = false; }) != base);
    }
};

QTEST_GUILESS_MAIN(UserModelTest)

#include "UserModelTest.moc"
