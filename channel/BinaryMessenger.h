// One end of the byte pipe between App and Runner.
//
// A message sent on a channel name is handled by whatever the other end registered for that name, on the
// thread that the registering context object lives in; the reply comes back on the thread of the sender's
// reply context. Both hops are queued events, so messages to one handler, and replies to one sender, keep
// the order in which they were sent. A channel with no handler answers with an empty reply, which method
// channels read as "not implemented".
#pragma once

#include "BinaryReply.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

namespace kestrow::channel {

using MessageHandler = std::function<void(const QByteArray& message, BinaryReply reply)>;
using ReplyHandler = std::function<void(const QByteArray& reply)>;

class BinaryMessenger {
public:
    virtual ~BinaryMessenger() = default;

    // onReply may be empty for one-way messages (events); it is dropped if replyContext is gone by then.
    virtual void send(const QString& channel, const QByteArray& message, QObject* replyContext,
                      ReplyHandler onReply) = 0;

    // Replaces any earlier handler for the channel. The handler lives as long as context does.
    virtual void setMessageHandler(const QString& channel, QObject* context, MessageHandler handler) = 0;
    virtual void clearMessageHandler(const QString& channel) = 0;
};

} // namespace kestrow::channel
