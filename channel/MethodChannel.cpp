/*
 * Turns method calls into encoded messages on one named channel and replies back into responses. A
 * call is encoded and sent with this object as reply context, and its reply is decoded before the
 * callback sees it; call wraps the same path for coroutines. On the serving side the installed
 * lambda decodes the message and gives the handler a result object to answer through. Encoding and
 * decoding failures reach the callback as MethodError values.
 */
#include "MethodChannel.h"

#include "ChannelErrors.h"
#include "MethodCodec.h"

#include <QMetaObject>
#include <QPointer>

namespace kestrow::channel {

MethodChannel::MethodChannel(BinaryMessenger& messenger, QString name, QObject* parent)
    : QObject(parent)
    , messenger_(messenger)
    , name_(std::move(name)) {}

MethodChannel::~MethodChannel() {
    // A channel used just for calling must not remove a handler that another object registered
    // under the same name.
    if (serving_)
        messenger_.clearMessageHandler(name_);
}

void MethodChannel::invokeMethod(const QString& method, const QVariant& arguments,
                                 ResponseCallback onResponse) {
    const auto encoded = MethodCodec::encodeCall(MethodCall{method, arguments});
    if (!encoded.ok()) {
        if (onResponse) {
            // Answer later, as a real reply would, so callers see one order of events either way.
            QMetaObject::invokeMethod(
                this,
                [onResponse, error = encoded.error()] {
                    onResponse(MethodError{kEncodingFailed, error, {}});
                },
                Qt::QueuedConnection);
        }
        return;
    }
    ReplyHandler onReply;
    if (onResponse) {
        onReply = [onResponse = std::move(onResponse)](const QByteArray& bytes) {
            auto decoded = MethodCodec::decodeResponse(bytes);
            if (decoded.ok())
                onResponse(decoded.value());
            else
                onResponse(MethodError{kDecodingFailed, decoded.error(), {}});
        };
    }
    messenger_.send(name_, encoded.value(), this, std::move(onReply));
}

MethodChannel::CallAwaiter::CallAwaiter(MethodChannel* channel, QString method, QVariant arguments)
    : channel_(channel)
    , method_(std::move(method))
    , arguments_(std::move(arguments)) {}

void MethodChannel::CallAwaiter::await_suspend(std::coroutine_handle<> waiting) {
    channel_->invokeMethod(method_, arguments_, [this, waiting](const MethodResponse& response) {
        // Stored before resuming, because the coroutine reads it in await_resume. Resuming may
        // also finish the coroutine and destroy this awaiter, so no member may be touched
        // afterwards.
        response_ = response;
        waiting.resume();
    });
}

MethodChannel::CallAwaiter MethodChannel::call(const QString& method, const QVariant& arguments) {
    return CallAwaiter(this, method, arguments);
}

void MethodChannel::setMethodCallHandler(Handler handler) {
    serving_ = true;
    messenger_.setMessageHandler(
        name_, this, [handler = std::move(handler)](const QByteArray& message, BinaryReply reply) {
            // Built before decoding so that a malformed call is answered through it too, without
            // reaching the handler.
            const MethodResult result(std::move(reply));
            auto decoded = MethodCodec::decodeCall(message);
            if (!decoded.ok()) {
                result.error(kDecodingFailed, decoded.error());
                return;
            }
            handler(decoded.value(), result);
        });
}

void MethodChannel::clearMethodCallHandler() {
    serving_ = false;
    messenger_.clearMessageHandler(name_);
}

} // namespace kestrow::channel
