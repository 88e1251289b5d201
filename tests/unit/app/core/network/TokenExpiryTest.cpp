// Which access tokens are renewed before they are sent.
#include "core/network/interceptors/AuthInterceptor.h"

#include <QTest>

using kestrow::AuthInterceptor;

namespace {

constexpr qint64 kNow = 1'800'000'000;

QString tokenWithPayload(const QByteArray& payload) {
    return "eyJhbGciOiJIUzI1NiJ9." +
           QString::fromLatin1(
               payload.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)) +
           ".c2lnbmF0dXJl";
}

} // namespace

class TokenExpiryTest : public QObject {
    Q_OBJECT
private slots:
    void expiringSoon_data() {
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("expiring");
        QTest::newRow("expired") << tokenWithPayload(R"({"exp":1799999000})") << true;
        QTest::newRow("59 s left") << tokenWithPayload(R"({"exp":1800000059})") << true;
        QTest::newRow("60 s left") << tokenWithPayload(R"({"exp":1800000060})") << false;
        QTest::newRow("an hour left") << tokenWithPayload(R"({"exp":1800003600,"sub":"u-1"})") << false;
        QTest::newRow("no exp") << tokenWithPayload(R"({"sub":"u-1"})") << false;
        QTest::newRow("exp not an integer") << tokenWithPayload(R"({"exp":"1799999000"})") << false;
        QTest::newRow("exp a fraction") << tokenWithPayload(R"({"exp":1799999000.5})") << false;
        QTest::newRow("payload not JSON") << tokenWithPayload("not json") << false;
        QTest::newRow("payload padded to three")
            << tokenWithPayload(R"({"exp":1799999000,"a":"bc"})") << true;
        QTest::newRow("payload with URL-safe characters")
            << tokenWithPayload(R"({"exp":1799999000,"n":"??>>"})") << true;
        QTest::newRow("two parts") << "abc.def" << false;
        QTest::newRow("four parts") << "a.b.c.d" << false;
        QTest::newRow("bad base64") << "a.!!!.c" << false;
        QTest::newRow("empty") << "" << false;
    }
    void expiringSoon() {
        QFETCH(QString, token);
        QFETCH(bool, expiring);
        QCOMPARE(AuthInterceptor::isTokenExpiringSoon(token, kNow), expiring);
    }
};

QTEST_GUILESS_MAIN(TokenExpiryTest)
#include "TokenExpiryTest.moc"
