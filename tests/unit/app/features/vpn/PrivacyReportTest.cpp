// The privacy dashboard's rules over every combination of connection, kill switch and ad blocking: which
// of the six checks pass, the score they make and its rating.
#include "features/vpn/domain/PrivacyReport.h"

#include <QTest>

using namespace kestrow;

// Lets the enum travel through a test data column. The macro has to stand outside any namespace,
// hence the fully qualified name.
Q_DECLARE_METATYPE(kestrow::PrivacyReport::Rating)

class PrivacyReportTest : public QObject {
    Q_OBJECT
private slots:
    // The score is the passed checks out of six as a rounded percentage, so one is 17, two 33,
    // four 67 and five 83.
    void checksScoreAndRating_data() {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("killSwitch");
        QTest::addColumn<bool>("adBlocking");
        // One letter per check in table order: "+" passed, "-" not.
        QTest::addColumn<QString>("passed");
        QTest::addColumn<int>("score");
        QTest::addColumn<PrivacyReport::Rating>("rating");
        using Rating = PrivacyReport::Rating;
        QTest::newRow("fresh install, disconnected")
            << false << false << true << "-----+" << 17 << Rating::AtRisk;
        // Gives the same result as the row before: ad blocking earns nothing without a connection,
        // whereas the kill switch in the next row does.
        QTest::newRow("ad blocking off, disconnected")
            << false << false << false << "-----+" << 17 << Rating::AtRisk;
        QTest::newRow("disconnected, kill switch on")
            << false << true << true << "--+--+" << 33 << Rating::AtRisk;
        QTest::newRow("connected, neither kill switch nor ad blocking")
            << true << false << false << "++--++" << 67 << Rating::PartiallyProtected;
        // This row and the next both score 83 with a different check missing, so the score alone
        // could not tell them apart.
        QTest::newRow("connected with ad blocking")
            << true << false << true << "++-+++" << 83 << Rating::StronglyProtected;
        QTest::newRow("connected, kill switch on, ad blocking off")
            << true << true << false << "+++-++" << 83 << Rating::StronglyProtected;
        QTest::newRow("connected with both")
            << true << true << true << "++++++" << 100 << Rating::StronglyProtected;
    }
    void checksScoreAndRating() {
        QFETCH(bool, connected);
        QFETCH(bool, killSwitch);
        QFETCH(bool, adBlocking);
        QFETCH(QString, passed);
        QFETCH(int, score);
        QFETCH(PrivacyReport::Rating, rating);
        const PrivacyReport report(
            {.connected = connected, .killSwitch = killSwitch, .adBlocking = adBlocking});
        QString shown;
        // The marks are collected in the order of kChecks, so reordering that table changes the
        // expected strings.
        for (const PrivacyReport::Check check : PrivacyReport::kChecks)
            shown += report.passed(check) ? '+' : '-';
        // Compared before the score, so a failure names the check at fault and not just a wrong
        // total.
        QCOMPARE(shown, passed);
        QCOMPARE(report.score(), score);
        QCOMPARE(report.rating(), rating);
    }
};

QTEST_GUILESS_MAIN(PrivacyReportTest)
#include "PrivacyReportTest.moc"
