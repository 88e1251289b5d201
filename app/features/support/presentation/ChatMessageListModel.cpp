#include "features/support/presentation/ChatMessageListModel.h"

#include "core/i18n/Texts.h"
#include "features/support/domain/ChatTimeline.h"

#include <QDate>
#include <algorithm>

namespace kestrow {

namespace {

// The user test comes first, so a message of the user's is shown as "user" even if it also counts
// as subtle.
QString kindOf(const ChatMessage& message) {
    if (message.isUser())
        return QStringLiteral("user");
    return message.isSubtle() ? QStringLiteral("subtle") : QStringLiteral("support");
}

} // namespace

ChatMessageListModel::ChatMessageListModel(QObject* parent)
    : QAbstractListModel(parent) {
    // The headings name today and yesterday in the language chosen, which may change while the chat shows.
    connect(&Texts::instance(), &Texts::currentChanged, this, [this] {
        if (!messages_.isEmpty())
            emit dataChanged(index(0), index(int(messages_.size()) - 1), {DayHeadingRole});
    });
}

int ChatMessageListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(messages_.size());
}

QVariant ChatMessageListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ChatMessage& message = messages_.at(index.row());
    switch (role) {
    case KindRole:
        return kindOf(message);
    case BodyRole:
        return message.body;
    case TimeRole:
        return message.createdAt ? chattimeline::clockTime(message.createdAt->toLocalTime().time())
                                 : QString();
    case DayHeadingRole:
        return chattimeline::opensDay(messages_, index.row())
                   ? chattimeline::dayHeading(message.createdAt->toLocalTime().date(), QDate::currentDate(),
                                              {Texts::instance().current()->chatToday(),
                                               Texts::instance().current()->chatYesterday()})
                   : QString();
    default:
        return {};
    }
}

QHash<int, QByteArray> ChatMessageListModel::roleNames() const {
    return {{KindRole, "kind"}, {BodyRole, "body"}, {TimeRole, "time"}, {DayHeadingRole, "dayHeading"}};
}

void ChatMessageListModel::replace(const QList<ChatMessage>& messages) {
    // Forgotten before the early return too: after any replace the last row is the backend's, and
    // a later dropPending must not remove it.
    const std::optional<qsizetype> pending = std::exchange(pending_, std::nullopt);
    if (messages == messages_)
        return;
    // The rows both lists share at their start stay; the message on its way may be taken over by the
    // backend's copy of it, in place.
    const qsizetype kept =
        std::mismatch(messages_.begin(), messages_.end(), messages.begin(), messages.end()).first -
        messages_.begin();
    // With three settled rows and the pending one at index 3, a fetched list of five shares three
    // rows, so row 3 is overwritten and row 4 inserted. A fetched list of three does not hold the
    // message yet and leads to a reset.
    const bool takesOverPending =
        pending && kept == *pending && *pending == messages_.size() - 1 && messages.size() > kept;
    if (kept < messages_.size() && !takesOverPending) {
        beginResetModel();
        messages_ = messages;
        endResetModel();
        return;
    }
    if (takesOverPending) {
        messages_[kept] = messages[kept];
        emit dataChanged(index(int(kept)), index(int(kept)));
    }
    // Here the old rows equal the start of the new list, so assigning it whole changes none of
    // them. With three shown and five fetched, rows 3 to 4 are announced.
    if (messages.size() > messages_.size()) {
        beginInsertRows({}, int(messages_.size()), int(messages.size() - 1));
        messages_ = messages;
        endInsertRows();
    }
}

void ChatMessageListModel::appendPending(const ChatMessage& message) {
    beginInsertRows({}, int(messages_.size()), int(messages_.size()));
    messages_.append(message);
    endInsertRows();
    pending_ = messages_.size() - 1;
}

void ChatMessageListModel::dropPending() {
    if (!pending_)
        return;
    // The index still fits, because each replace that could move rows clears it first.
    const int row = int(*std::exchange(pending_, std::nullopt));
    beginRemoveRows({}, row, row);
    messages_.removeAt(row);
    endRemoveRows();
}

} // namespace kestrow
