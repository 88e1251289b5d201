// How any error becomes the Failure the user sees, and the device-country rule of the client headers.
#include "core/network/ApiClient.h"
#include "core/network/HttpError.h"
#include "core/utils/Either.h"

#include <QTest>
#include <stdexcept>

using namespace kestrow;
using json = nlohmann::ordered_json;

// Lets Qt Test keep a Failure in a data column. The specialisation has to stand at global scope,
// hence the qualified name, and before the first addColumn<Failure>().
Q_DECLARE_METATYPE(kestrow::Failure)

namespace {

// Wraps the error without throwing it, in the form mapError() takes: a server that answered with
// this status and body.
std::exception_ptr answered(int status, const json& body) {
    HttpResponse response;
    response.status = status;
    response.data = body;
    return std::make_exception_ptr(HttpError(HttpError::Kind::BadResponse, {}, "status", response));
}

// The counterpart to answered(): no response is attached, so the kind alone has to decide the
// Failure.
std::exception_ptr failedWith(HttpError::Kind kind) {
    return std::make_exception_ptr(HttpError(kind, {}, "no response"));
}

// A JSON string, not an object, for a body that is a plain page. dump() adds the quotes that
// json::parse() needs in the test.
const json kHtml = "<html><body>Service Unavailable</body></html>";

} // namespace

class ApiErrorMappingTest : public QObject {
    Q_OBJECT
private slots:
    // The status picks the kind of Failure, and for some statuses the body supplies the message. A
    // text is looked for in "error" and in "message", and "An error occurred." is used when
    // neither gives one.
    void mapsStatusesAndBodies_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<Failure>("expected");

        // The items are trimmed, joined with ". " and given a capital first letter: "  email must
        // be an email " and " Password is too short" become "Email must be an email. Password is
        // too short".
        QTest::newRow("400 with a list of messages inside error")
            << 400 << R"({"error":{"message":["  email must be an email ", " Password is too short"]}})"
            << Failure(ValidationFailure("Email must be an email. Password is too short"));
        // When both hold a text, "error" wins.
        QTest::newRow("401 with both error and message")
            << 401 << R"({"error":"Token expired","message":"x"})" << Failure(AuthFailure("Token expired"));
        QTest::newRow("403") << 403 << R"({"message":"Not yours"})"
                             << Failure(PermissionFailure("Not yours"));
        // The server's text is dropped, so the user sees the fixed message of NotFoundFailure.
        QTest::newRow("404 whatever the body")
            << 404 << R"({"message":"No such node"})" << Failure(NotFoundFailure());
        QTest::newRow("409 with only a message") << 409 << R"({"message":"Email already registered"})"
                                                 << Failure(ServerFailure("Email already registered"));
        QTest::newRow("422 with a nested text message")
            << 422 << R"({"error":{"message":"Bad code"}})" << Failure(ValidationFailure("Bad code"));
        QTest::newRow("429 ignores the body")
            << 429 << R"({"message":"slow down"})"
            << Failure(ServerFailure("Too many requests. Please wait a moment and try again."));
        QTest::newRow("500 without a message")
            << 500 << R"({"ok":false})" << Failure(ServerFailure("An error occurred."));
        QTest::newRow("503 with HTML")
            << 503 << QString::fromStdString(kHtml.dump()) << Failure(ServerFailure("An error occurred."));
        // A status without a rule of its own becomes unknown, even though the body has a usable
        // message.
        QTest::newRow("418") << 418 << R"({"message":"teapot"})" << Failure(UnknownFailure());
        QTest::newRow("empty error text falls back to message")
            << 400 << R"({"error":"","message":"Fix it"})" << Failure(ValidationFailure("Fix it"));
        // Both items are blank after trimming, so the default text is used; the status still makes
        // it a ValidationFailure.
        QTest::newRow("list of blanks yields nothing")
            << 400 << R"({"message":["  ", ""]})" << Failure(ValidationFailure("An error occurred."));
        // The number 1 is turned into the text "1", which gives "1. b".
        QTest::newRow("list items that are not text")
            << 400 << R"({"message":[1, "b"]})" << Failure(ValidationFailure("1. b"));
        // A list has no keys to look up, so it must be handled without an error and end in the
        // default text.
        QTest::newRow("body that is a list")
            << 400 << R"(["a"])" << Failure(ValidationFailure("An error occurred."));
    }
    void mapsStatusesAndBodies() {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(Failure, expected);
        const Failure failure = ApiClient::mapError(answered(status, json::parse(body.toStdString())));
        // Compared first because QCOMPARE prints both texts when they differ. The line after it
        // also catches a wrong kind of Failure with the right message.
        QCOMPARE(failure.message(), expected.message());
        QVERIFY(failure == expected);
    }

    void mapsFailuresWithoutResponse_data() {
        // The kind travels as an int and is cast back in the test, which avoids declaring a
        // metatype for the enum.
        QTest::addColumn<int>("kind");
        QTest::addColumn<Failure>("expected");
        QTest::newRow("connect timeout") << int(HttpError::Kind::ConnectTimeout) << Failure(NetworkFailure());
        QTest::newRow("receive timeout") << int(HttpError::Kind::ReceiveTimeout) << Failure(NetworkFailure());
        QTest::newRow("connection error")
            << int(HttpError::Kind::ConnectionError) << Failure(NetworkFailure());
        QTest::newRow("cancelled") << int(HttpError::Kind::Cancel) << Failure(UnknownFailure());
        // A certificate that does not match is kept apart from network trouble, so the user is not
        // told to blame the connection.
        QTest::newRow("pin mismatch") << int(HttpError::Kind::BadCertificate) << Failure(UnknownFailure());
        QTest::newRow("unknown") << int(HttpError::Kind::Unknown) << Failure(UnknownFailure());
    }
    void mapsFailuresWithoutResponse() {
        QFETCH(int, kind);
        QFETCH(Failure, expected);
        QVERIFY(ApiClient::mapError(failedWith(HttpError::Kind(kind))) == expected);
    }

    void anythingElseIsUnknown() {
        QVERIFY(ApiClient::mapError(std::make_exception_ptr(std::runtime_error("type error"))) ==
                Failure(UnknownFailure()));
        // A thrown int does not derive from std::exception, so mapError() needs a handler for that
        // case as well.
        QVERIFY(ApiClient::mapError(std::make_exception_ptr(42)) == Failure(UnknownFailure()));
    }

    void failuresCompareByKindAndMessage() {
        QVERIFY(Failure(ServerFailure("x")) == Failure(ServerFailure("x")));
        // The same text under another kind is not equal, which the mapping tests above depend on.
        QVERIFY(!(Failure(ServerFailure("x")) == Failure(AuthFailure("x"))));
        QVERIFY(!(Failure(ServerFailure("x")) == Failure(ServerFailure("y"))));
    }

    void eitherFoldsExactlyOneSide() {
        const Either<Failure, int> value = right(7);
        const Either<Failure, int> failure = left(Failure(CacheFailure()));
        // Both functions must return the same type, here QString. fold() calls the one for the
        // side that is held: right(7) gives "7", and left gives the failure's message.
        const auto describe = [](const Either<Failure, int>& either) {
            return either.fold([](const Failure& f) { return f.message(); },
                               [](int v) { return QString::number(v); });
        };
        QCOMPARE(describe(value), QStringLiteral("7"));
        QCOMPARE(describe(failure), QStringLiteral("Local storage error."));
    }

    // An empty country means that none is expected. The code set after "." and the modifier after
    // "@" are cut off, a script such as Hans is passed over, and the result is in capitals:
    // "zh_Hans_CN" gives "CN" and "pt-br" gives "BR".
    void deviceCountryFromLocaleName_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("country");
        QTest::newRow("en_US") << "en_US"
                               << "US";
        QTest::newRow("en_US.UTF-8") << "en_US.UTF-8"
                                     << "US";
        QTest::newRow("zh_Hans_CN") << "zh_Hans_CN"
                                    << "CN";
        QTest::newRow("pt-br") << "pt-br"
                               << "BR";
        QTest::newRow("sr_RS@latin") << "sr_RS@latin"
                                     << "RS";
        QTest::newRow("fr") << "fr"
                            << "";
        QTest::newRow("C") << "C"
                           << "";
        // The hyphen in "UTF-8" must not be taken for the separator before a country.
        QTest::newRow("C.UTF-8") << "C.UTF-8"
                                 << "";
    }
    void deviceCountryFromLocaleName() {
        QFETCH(QString, locale);
        QFETCH(QString, country);
        // value_or() turns a missing country into an empty string, so both kinds of row share one
        // comparison.
        QCOMPARE(ApiClient::deviceCountry(locale).value_or(QString()), country);
    }
};

QTEST_GUILESS_MAIN(ApiErrorMappingTest)
#include "ApiErrorMappingTest.moc"
