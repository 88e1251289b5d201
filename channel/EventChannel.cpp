/*
 * Runs either end of an event stream over one channel name. The listening end registers for stream
 * messages and sends a listen call; the serving end answers by giving its StreamHandler a fresh
 * sink, whose events come back as encoded method responses. An empty message ends the stream. Both
 * ends register under the same name, and a later registration replaces an earlier one, so one
 * messenger end cannot listen and serve on the same channel.
 */
#include "EventChannel.h"

#include "ChannelErrors.h"
#include "MethodChannel.h"
#include "MethodCodec.h"
#include "MethodResult.h"

#include <QPointer>

namespace kestrow::channel {

namespace {

const QString kListen = QStringLiteral("listen");
const QString kCancel = QStringLiteral("cancel");

} // namespace

EventChannel::EventChannel(BinaryMessenger& messenger, QString name, QObject* parent)
    : QObject(parent)
    , messenger_(messenger)
    , name_(std::move(name)) {}

EventChannel::~EventChannel() {
    if (listening_ || serving_)
        messenger_.clearMessageHandler(name_);
    // Copies the stream handler kept share this sink's state, so they fall silent too.
    activeSink_.deactivate();
}

void EventChannel::listen(const QVariant& arguments) {
    listening_ = true;
    // Registered before the listen call goes out, so that an event sent from inside onListen
    // already finds a handler.
    messenger_.setMessageHandler(
        name_, this, [this](const QByteArray& bytes, const BinaryReply&) { onStreamMessage(bytes); });
    const auto call = MethodCodec::encodeCall(MethodCall{kListen, arguments});
    if (!call.ok()) {
        emit errorReceived(kEncodingFailed, call.error(), {});
        return;
    }
    // This reply only tells whether the listen was accepted; events arrive through the handler
    // above.
    messenger_.send(name_, call.value(), this, [this](const QByteArray& bytes) {
        const auto decoded = MethodCodec::decodeResponse(bytes);
        if (!decoded.ok()) {
            emit errorReceived(kDecodingFailed, decoded.error(), {});
        } else if (std::holds_alternative<MethodNotImplemented>(decoded.value())) {
            emit missingImplementation();
        } else if (const auto* error = std::get_if<MethodError>(&decoded.value())) {
            emit errorReceived(error->code, error->message, error->details);
        }
    });
}

void EventChannel::cancel(const QVariant& arguments) {
    if (!listening_)
        return;
    listening_ = false;
    messenger_.clearMessageHandler(name_);
    const auto call = MethodCodec::encodeCall(MethodCall{kCancel, arguments});
    if (call.ok())
        messenger_.send(name_, call.value(), nullptr, {});
}

void EventChannel::onStreamMessage(const QByteArray& bytes) {
    // A message queued before cancel() can still arrive after it and is dropped here.
    if (!listening_)
        return;
    const auto decoded = MethodCodec::decodeResponse(bytes);
    if (!decoded.ok()) {
        emit errorReceived(kDecodingFailed, decoded.error(), {});
        return;
    }
    if (const auto* event = std::get_if<MethodSuccess>(&decoded.value())) {
        emit eventReceived(event->value);
    } else if (const auto* error = std::get_if<MethodError>(&decoded.value())) {
        emit errorReceived(error->code, error->message, error->details);
    } else {
        // What remains is the empty message of EventSink::endOfStream. The state is reset before
        // the signal, so a slot that calls listen() again keeps its new registration.
        listening_ = false;
        messenger_.clearMessageHandler(name_);
        emit streamEnded();
    }
}

void EventChannel::setStreamHandler(StreamHandler handler) {
    serving_ = true;
    handler_ = std::move(handler);
    messenger_.setMessageHandler(name_, this, [this](const QByteArray& bytes, const BinaryReply& reply) {
        onControlCall(bytes, reply);
    });
}

void EventChannel::onControlCall(const QByteArray& bytes, const BinaryReply& reply) {
    const MethodResult result(reply);
    const auto decoded = MethodCodec::decodeCall(bytes);
    if (!decoded.ok()) {
        result.error(kDecodingFailed, decoded.error());
        return;
    }
    const MethodCall& call = decoded.value();
    if (call.method == kListen) {
        if (activeSink_.isActive()) {
            activeSink_.deactivate();
            if (handler_.onCancel)
                handler_.onCancel({});
        }
        // A new state rather than the old one revived, so copies of the earlier sink stay
        // inactive. It is active before onListen runs, which may therefore send events at once.
        activeSink_ = EventSink(&messenger_, name_);
        const auto error = handler_.onListen ? handler_.onListen(call.arguments, activeSink_) : std::nullopt;
        if (error) {
            activeSink_.deactivate();
            result.respond(*error);
        } else {
            result.success();
        }
    } else if (call.method == kCancel) {
        // Also the case after the sink has ended the stream itself: the cancel succeeds and
        // onCancel is not called.
        if (!activeSink_.isActive()) {
            result.success();
            return;
        }
        activeSink_.deactivate();
        const auto error = handler_.onCancel ? handler_.onCancel(call.arguments) : std::nullopt;
        if (error)
            result.respond(*error);
        else
            result.success();
    } else {
        result.notImplemented();
    }
}

} // namespace kestrow::channel
