// The chat's messages for the list view: what kind of bubble each is, its text, its time and the day
// heading above it. A fetch that only adds messages at the end adds rows, so the list keeps its place
// and its delegates; the view is reset only when the conversation changed otherwise.
#pragma once

#include "features/support/domain/ChatMessage.h"

#include <QAbstractListModel>
#include <QList>
#include <optional>

namespace kestrow {

class ChatMessageListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { KindRole = Qt::UserRole + 1, BodyRole, TimeRole, DayHeadingRole };

    explicit ChatMessageListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<ChatMessage>& messages() const { return messages_; }
    // The conversation as the backend has it now.
    void replace(const QList<ChatMessage>& messages);
    // A message of the user's on its way, shown until the next replace or dropPending.
    void appendPending(const ChatMessage& message);
    // Takes the message on its way off again, if no replace has done so yet.
    void dropPending();

private:
    QList<ChatMessage> messages_;
    std::optional<qsizetype> pending_;
};

} // namespace kestrow
