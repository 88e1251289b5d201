// Free text as it may leave the machine: credentials and addresses masked wherever they sit in it, and
// the ordinary words, paths, symbols and times of error messages and stacks left readable. Bodies as the
// log shows them: only the values of harmless names.
#include "core/network/LogMask.h"

#include <QTest>

// The first two tests pull against each other: one lists what must be masked, the other
// look-alikes that must come back unchanged. A pattern widened for one has to be tried against
// both.
class LogMaskTest : public QObject {
    Q_OBJECT
private slots:
    // The expected texts fix where a mask begins and ends, so the words and punctuation around a
    // secret have to survive as well.
    void freeTextIsMasked_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("masked");
        QTest::newRow("password after =") << "login with password=hunter2 refused"
                                          << "login with password=*** refused";
        // The quotes go together with the value, so the result is no longer valid JSON. The blank
        // after the second colon stays.
        QTest::newRow("JSON members")
            << R"({"accessToken":"eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln","refresh_token": "rt-1"})"
            << R"({"accessToken":***,"refresh_token": ***})";
        // After a header name the scheme goes as well, so "Bearer abc.def-1" becomes a single
        // mask. Without the header name, two rows below, the word Bearer stays and just the token
        // is replaced.
        QTest::newRow("authorization header") << "Authorization: Bearer abc.def-1 sent"
                                              << "Authorization: *** sent";
        QTest::newRow("basic authorization") << "authorization=Basic dXNlcjpwYXNz;"
                                             << "authorization=***;";
        QTest::newRow("bearer alone") << "replayed with Bearer abcdef123 after refresh"
                                      << "replayed with Bearer *** after refresh";
        QTest::newRow("web token alone") << "token eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln expired"
                                         << "token *** expired";
        // The value ends at '&', so the harmless parameter after it can still be read.
        QTest::newRow("query parameter") << "GET /connections/active?resume_token=rs-4f1c&protocol=nembra"
                                         << "GET /connections/active?resume_token=***&protocol=nembra";
        // The port goes with the host, while the path stays and still tells which call failed.
        QTest::newRow("URL host")
            << "Error transferring https://api.kestrow.dev:8443/api/v1/connections/connect "
               "- server replied: Service Unavailable"
            << "Error transferring https://***/api/v1/connections/connect "
               "- server replied: Service Unavailable";
        // User, host and port become one mask, and the query after them is kept.
        QTest::newRow("URL with user") << "vless://9b1c@203.0.113.9:443?security=reality"
                                       << "vless://***?security=reality";
        // The tag after '+' and the whole domain belong to the address, but the last full stop
        // belongs to the sentence.
        QTest::newRow("e-mail address") << "no account for ana.lopez+vpn@example.co.uk."
                                        << "no account for ***.";
        QTest::newRow("IPv4 with port, end of sentence") << "cannot reach 10.0.0.1:443."
                                                         << "cannot reach ***.";
        // Four spellings: shortened with "::", with a zone after '%', the bare loopback, and all
        // eight groups written out. The comma after the first is not part of it.
        QTest::newRow("IPv6 forms") << "peer 2001:db8::1, fe80::1%eth0 or ::1 or 2001:0db8:0:0:0:ff00:42:8329"
                                    << "peer ***, *** or *** or ***";
        QTest::newRow("hardware address") << "link 00:1a:2b:3c:4d:5e down"
                                          << "link *** down";
        // No telling name stands before this value, so it has to be recognised by its length and
        // characters.
        QTest::newRow("opaque key")
            << "with 9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08 signed"
            << "with *** signed";
        QTest::newRow("base64 key") << "peer key material: q83vEjRWeJq7zN7vEjRWeJq7zN7vEjRWeJq7zN7vEjQ="
                                    << "peer key material: ***";
    }
    void freeTextIsMasked() {
        QFETCH(QString, text);
        QFETCH(QString, masked);
        QCOMPARE(kestrow::maskedText(text), masked);
    }

    // Each text comes close to something that is masked, or holds figures that a reader of the log
    // needs.
    void ordinaryTextStaysReadable_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("watchdog") << "connect watchdog timeout (no native status)";
        QTest::newRow("failure with status") << "connect failed: Service unavailable (503)";
        QTest::newRow("QML error")
            << "qrc:/qt/qml/Kestrow/Shell/HarbexApp.qml:12: ReferenceError: missingFunction "
               "is not defined";
        // The three slashes mean an empty host, so what follows is a local path and not a server
        // to be hidden.
        QTest::newRow("local file") << "file:///home/user/.local/share/kestrow-vpn/Main.qml:3:5: warning";
        // "::" also occurs in IPv6 addresses, and the time is made of pairs joined by colons like
        // a hardware address, though of three and not six.
        QTest::newRow("symbols and a time") << "in kestrow::ConnectionBloc::onWatchdog at 12:30:45";
        // Three numbers with dots are a version, where an IPv4 address has four.
        QTest::newRow("versions") << "Qt 6.4.2 on kernel 6.1.0-28-amd64";
        QTest::newRow("a lone scope operator") << "expected :: before name";
        // The words token and password hide nothing by themselves, as no '=' or ':' with a value
        // follows them.
        QTest::newRow("words about secrets") << "the token expired; enter your password again";
    }
    void ordinaryTextStaysReadable() {
        QFETCH(QString, text);
        QCOMPARE(kestrow::maskedText(text), text);
    }

    void bodiesAreMaskedByName_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("masked");
        // Values are shown by the name they stand under, also inside arrays: message and id stay,
        // while accessToken and uuid become "***". The mask keeps its quotes here, so the body is
        // still JSON, unlike the result for free text above.
        QTest::newRow("unknown members")
            << QByteArray(R"({"message":"no","accessToken":"t-1","data":[{"id":7,"uuid":"u-1"}]})")
            << R"({"message":"no","accessToken":"***","data":[{"id":7,"uuid":"***"}]})";
        QTest::newRow("not JSON") << QByteArray("<html>down</html>") << "<html>down</html>";
        // Once walked level by level until the stack ran out; still JSON, so none of it shows.
        QTest::newRow("nested too deep") << QByteArray(R"({"accessToken":"t-1","data":)") +
                                                QByteArray(100000, '[') + QByteArray(100000, ']') + "}"
                                         << "***";
    }
    void bodiesAreMaskedByName() {
        QFETCH(QByteArray, body);
        QFETCH(QString, masked);
        QCOMPARE(kestrow::maskedForLog(body), masked);
    }
};

QTEST_GUILESS_MAIN(LogMaskTest)
#include "LogMaskTest.moc"
