/*
 * Joins two in-process ends so that a message sent on one reaches the handler registered on the
 * other. send wraps the reply callback, then calls the peer's deliver directly on the sender's
 * thread; the handler and the reply callback each run later, as queued events on the thread of
 * their own context object. An empty reply stands for a channel without a live handler. Each end
 * guards its handler table with its own mutex.
 */
#include "LocalMessengerLink.h"

#include <QHash>
#include <QMetaObject>
#include <QMutex>
#include <QPointer>

namespace kestrow::channel {

namespace {

void postTo(QObject* context, std::function<void()> work) {
    QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
}

} // namespace

class LocalMessengerLink::End final : public BinaryMessenger {
public:
    void connectTo(End* peer) { peer_ = peer; }

    void send(const QString& channel, const QByteArray& message, QObject* replyContext,
              ReplyHandler onReply) override {
        QPointer<QObject> replyTo(replyContext);
        BinaryReply reply;
        if (onReply) {
            reply = BinaryReply([replyTo, onReply = std::move(onReply)](const QByteArray& bytes) {
                if (replyTo)
                    postTo(replyTo, [replyTo, onReply, bytes] {
                        if (replyTo)
                            onReply(bytes);
                    });
            });
        }
        peer_->deliver(channel, message, std::move(reply));
    }

    void setMessageHandler(const QString& channel, QObject* context, MessageHandler handler) override {
        QMutexLocker lock(&mutex_);
        // Replaces an earlier handler for the channel; the fresh shared_ptr gives each
        // registration its own identity for deliver to compare.
        handlers_.insert(channel,
                         Registration{context, std::make_shared<MessageHandler>(std::move(handler))});
    }

    void clearMessageHandler(const QString& channel) override {
        QMutexLocker lock(&mutex_);
        handlers_.remove(channel);
    }

private:
    struct Registration {
        QPointer<QObject> context;
        std::shared_ptr<MessageHandler> handler;
    };

    // Runs on the sender's thread; the handler runs later on its own thread. The registration is looked
    // up again there so that a handler cleared in between never sees the message.
    void deliver(const QString& channel, const QByteArray& message, BinaryReply reply) {
        const Registration registration = lookup(channel);
        if (!registration.context) {
            reply(QByteArray());
            return;
        }
        postTo(registration.context, [this, channel, message, reply, expected = registration.handler] {
            const Registration current = lookup(channel);
            // Differs after a clear, a dead context or a replacement, so a message queued for one
            // handler is answered empty even if another has since taken over the channel.
            if (current.handler != expected) {
                reply(QByteArray());
                return;
            }
            (*current.handler)(message, reply);
        });
    }

    Registration lookup(const QString& channel) {
        QMutexLocker lock(&mutex_);
        const auto it = handlers_.constFind(channel);
        if (it == handlers_.cend() || !it->context)
            return {};
        // Returning a copy lets the handler run without the mutex held, so it may set or clear
        // handlers itself, and the shared pointer keeps it alive until it returns.
        return *it;
    }

    End* peer_ = nullptr;
    QMutex mutex_;
    QHash<QString, Registration> handlers_;
};

LocalMessengerLink::LocalMessengerLink()
    : app_(std::make_unique<End>())
    , host_(std::make_unique<End>()) {
    app_->connectTo(host_.get());
    host_->connectTo(app_.get());
}

// Defined here because unique_ptr needs the complete End to delete it, and the header just
// declares that class.
LocalMessengerLink::~LocalMessengerLink() = default;

BinaryMessenger& LocalMessengerLink::appSide() {
    return *app_;
}
BinaryMessenger& LocalMessengerLink::hostSide() {
    return *host_;
}

} // namespace kestrow::channel
