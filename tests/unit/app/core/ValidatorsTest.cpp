// The shared form checks, and where the legal pages live relative to the API's address.
#include "core/utils/Validators.h"

#include "core/consent/LegalPages.h"

#include <QTest>

using namespace kestrow;

class ValidatorsTest : public QObject {
    Q_OBJECT

private slots:
    // A strong password has at least eight characters, among them a digit, an upper-case and a
    // lower-case letter. Each failing row but the empty one breaks a single condition.
    void strongPassword_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("strong");
        QTest::newRow("all three, eight long") << "Abcdefg1" << true;
        // Nine characters, of which only three are letters or digits; the rest just add to the
        // length.
        QTest::newRow("symbols and spaces count") << "a B 1 ..." << true;
        QTest::newRow("seven long") << "Abcdef1" << false;
        QTest::newRow("no digit") << "Abcdefgh" << false;
        QTest::newRow("no upper case") << "abcdefg1" << false;
        QTest::newRow("no lower case") << "ABCDEFG1" << false;
        QTest::newRow("empty") << "" << false;
        // Eight characters with the line break but seven without it, so it is refused although it
        // has all three kinds.
        QTest::newRow("line break does not count as a character") << "Abc\ndef1" << false;
    }
    void strongPassword() {
        QFETCH(QString, text);
        QFETCH(bool, strong);
        QCOMPARE(Validators::isStrongPassword(text), strong);
    }

    // The check is loose: surrounding spaces are ignored and an @ anywhere is enough.
    void email_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("address") << "ana@example.com" << true;
        QTest::newRow("padded") << "  ana@example.com  " << true;
        QTest::newRow("any @ will do") << "@" << true;
        QTest::newRow("no @") << "ana.example.com" << false;
        QTest::newRow("blank") << "   " << false;
    }
    void email() {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QCOMPARE(Validators::isEmail(text), accepted);
    }

    // Scheme, host and port are kept, but the base's own path is replaced: /api/v1 gives way to
    // /legal/terms instead of standing before it.
    void legalPagesLiveOnTheApiOrigin_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("page");
        QTest::newRow("https") << "https://api.kestrow.dev/api/v1"
                               << "https://api.kestrow.dev/legal/terms";
        QTest::newRow("port kept") << "https://127.0.0.1:8443/api/v1"
                                   << "https://127.0.0.1:8443/legal/terms";
    }
    void legalPagesLiveOnTheApiOrigin() {
        QFETCH(QString, base);
        QFETCH(QString, page);
        QCOMPARE(LegalPages::urlFor(base, LegalPages::kTermsPath), QUrl(page));
    }
};

// No application object is created, so the functions tested here must work without one.
QTEST_APPLESS_MAIN(ValidatorsTest)
#include "ValidatorsTest.moc"
