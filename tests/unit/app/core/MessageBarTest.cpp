// The message bar: a new message replaces the one on screen with its own colour, and every message hides
// by itself after a few seconds while its text stays readable.
#include "core/widgets/MessageBar.h"

#include <QTest>

using namespace kestrow;

class MessageBarTest : public QObject {
    Q_OBJECT

private slots:
    void newMessageReplacesTheShownOne() {
        MessageBar& bar = MessageBar::instance();
        bar.showError("Invalid email or password");
        QVERIFY(bar.isShown());
        QVERIFY(bar.isError());
        bar.showSuccess("Password changed");
        QVERIFY(bar.isShown());
        QVERIFY(!bar.isError());
        QCOMPARE(bar.text(), QString("Password changed"));
    }

    void hidesByItselfAndKeepsItsText() {
        MessageBar& bar = MessageBar::instance();
        bar.showError("No connection");
        QTRY_VERIFY_WITH_TIMEOUT(!bar.isShown(), int(MessageBar::kShowFor.count()) + 2000);
        QCOMPARE(bar.text(), QString("No connection"));
    }
};

QTEST_GUILESS_MAIN(MessageBarTest)
#include "MessageBarTest.moc"
