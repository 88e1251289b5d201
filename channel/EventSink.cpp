/*
 * Encodes events as method responses and sends them one way on the channel. Copies share one
 * State, so deactivating one silences them all.
 */
#include "EventSink.h"

#include "ChannelErrors.h"
#include "MethodCodec.h"

namespace kestrow::channel {

EventSink::EventSink(BinaryMessenger* messenger, QString channel)
    : state_(std::make_shared<State>(messenger, std::move(channel))) {}

void EventSink::success(const QVariant& event) const {
    auto encoded = MethodCodec::encodeResponse(MethodSuccess{event});
    // An event that cannot be encoded reaches the listener as an error instead of vanishing.
    if (!encoded.ok())
        encoded = MethodCodec::encodeResponse(MethodError{kEncodingFailed, encoded.error(), {}});
    send(encoded.value());
}

void EventSink::error(const QString& code, const QString& message, const QVariant& details) const {
    auto encoded = MethodCodec::encodeResponse(MethodError{code, message, details});
    // The retry drops the details, a free-form value that may not encode, and keeps the code and
    // message.
    if (!encoded.ok())
        encoded = MethodCodec::encodeResponse(MethodError{code, message, {}});
    send(encoded.value());
}

void EventSink::endOfStream() const {
    if (!isActive())
        return;
    send(QByteArray());
    // Must follow the send, which an inactive sink would drop.
    deactivate();
}

bool EventSink::isActive() const {
    return state_ && state_->active.load();
}

void EventSink::deactivate() const {
    if (state_)
        state_->active = false;
}

void EventSink::send(const QByteArray& bytes) const {
    if (isActive())
        state_->messenger->send(state_->channel, bytes, nullptr, {});
}

} // namespace kestrow::channel
