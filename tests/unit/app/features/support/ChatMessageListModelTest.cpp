// How the chat's list follows the conversation: growth adds rows and a message on its way is taken over in
// place, so the list keeps its place; any other change resets it.
#include "features/support/presentation/ChatMessageListModel.h"

#include "core/i18n/Texts.h"

#include <QSignalSpy>
#include <QTest>

using namespace kestrow;

namespace {

// Fixes the date and hour and varies only the minute, so two calls with the same arguments give
// messages with the same fields, while a different minute is enough to tell two messages with the
// same text apart.
ChatMessage said(const QString& sender, const QString& body, int minute) {
    return {.senderType = sender,
            .body = body,
            .createdAt = QDateTime(QDate(2026, 12, 14), QTime(9, minute), Qt::UTC)};
}

// Reads the rows through index() and data() as a view would, so the order compared is the one on
// screen, a message still on its way included.
QStringList bodiesOf(const ChatMessageListModel& model) {
    QStringList bodies;
    for (int row = 0; row < model.rowCount(); ++row)
        bodies << model.index(row).data(ChatMessageListModel::BodyRole).toString();
    return bodies;
}

} // namespace

// Signal counts matter here as much as the rows: a model that reset itself each time would end
// with the same bodies but lose the reader's place in the list.
class ChatMessageListModelTest : public QObject {
    Q_OBJECT
private slots:
    void changesReachTheViewAsSmallAsTheyAre() {
        ChatMessageListModel model;
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        const ChatMessage hello = said("user", "Hello", 0);
        const ChatMessage queued = said("bot", "Queued", 1);

        // The first call fills the empty list by inserting, not by a reset; the same list again
        // emits nothing; the third call adds one row. That makes two insertions from three calls.
        model.replace({hello});
        model.replace({hello});
        model.replace({hello, queued});
        QCOMPARE(inserted.size(), 2);
        QCOMPARE(reset.size(), 0);

        // The local copy of a message on its way, then the backend's copy with its own time and the bot's
        // note.
        model.appendPending(said("user", "Still there?", 2));
        // The pending row was written at 09:02 and comes back at 09:03, so it has to be recognised
        // without its time. It is updated in place, giving the single dataChanged, and the second
        // "Queued" goes in below it.
        model.replace({hello, queued, said("user", "Still there?", 3), said("bot", "Queued", 3)});
        QCOMPARE(bodiesOf(model), QStringList({"Hello", "Queued", "Still there?", "Queued"}));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(reset.size(), 0);

        // The new list doesn't begin with the rows already shown, so it can be neither growth nor
        // a takeover, and one reset replaces all four rows.
        model.replace({said("agent", "A new conversation", 5)});
        QCOMPARE(reset.size(), 1);
        QCOMPARE(bodiesOf(model), QStringList({"A new conversation"}));
    }

    void aMessageOnItsWayIsDroppedOnlyWhileStillThere() {
        ChatMessageListModel model;
        const ChatMessage hello = said("user", "Hello", 0);
        model.replace({hello});
        model.appendPending(said("user", "Lost", 1));
        model.dropPending();
        QCOMPARE(bodiesOf(model), QStringList({"Hello"}));

        model.appendPending(said("user", "Lost", 1));
        // This list no longer holds the pending message, so it leaves the rows here. The
        // dropPending() that follows must find nothing to drop and must not take the last row,
        // "Answer", instead.
        model.replace({hello, said("agent", "Answer", 2)});
        model.dropPending();
        QCOMPARE(bodiesOf(model), QStringList({"Hello", "Answer"}));
    }

    void rolesForTheBubbles() {
        ChatMessageListModel model;
        // The third message has no createdAt, which leaves it without a time and a day heading.
        // The first two share a day, so only the first carries the heading.
        model.replace(
            {said("user", "Hello", 7), said("bot", "Queued", 8), ChatMessage{.senderType = "agent"}});
        const auto role = [&](int row, int role) { return model.index(row).data(role).toString(); };
        QCOMPARE(role(0, ChatMessageListModel::KindRole), QString("user"));
        QCOMPARE(role(1, ChatMessageListModel::KindRole), QString("subtle"));
        QCOMPARE(role(2, ChatMessageListModel::KindRole), QString("support"));
        QVERIFY(!role(0, ChatMessageListModel::DayHeadingRole).isEmpty());
        QVERIFY(role(1, ChatMessageListModel::DayHeadingRole).isEmpty());
        QVERIFY(!role(0, ChatMessageListModel::TimeRole).isEmpty());
        QVERIFY(role(2, ChatMessageListModel::TimeRole).isEmpty());
        QVERIFY(role(2, ChatMessageListModel::DayHeadingRole).isEmpty());
    }

    // An open chat names today in the language the user switches to.
    void todaysHeadingFollowsTheLanguage() {
        Texts::instance().setLocale(QLocale(QLocale::English));
        ChatMessageListModel model;
        // The heading is judged against the real date, so the message has to be stamped with the
        // current time and not with a fixed one as in the other tests.
        const QDateTime now = QDateTime::currentDateTime();
        model.replace({ChatMessage{.senderType = "user", .body = "Hello", .createdAt = now}});
        const auto heading = [&] {
            return model.index(0).data(ChatMessageListModel::DayHeadingRole).toString();
        };
        QCOMPARE(heading(), QString("Today"));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // The stored message doesn't change, only the word for its day. A view reads a row again
        // only when told to, hence the one dataChanged expected.
        Texts::instance().setLocale(QLocale(QLocale::German));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(heading(), QString("Heute"));
        // Texts is one instance for the whole process, so English is put back for whatever runs
        // next.
        Texts::instance().setLocale(QLocale(QLocale::English));
    }
};

QTEST_GUILESS_MAIN(ChatMessageListModelTest)
#include "ChatMessageListModelTest.moc"
