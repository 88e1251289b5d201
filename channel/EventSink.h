// Where the serving side of an event channel puts its events. Copyable and usable from any thread; once
// the listener cancels (or the stream ends) the sink goes quiet and further events are dropped.
#pragma once

#include "BinaryMessenger.h"

#include <QPointer>
#include <QVariant>
#include <atomic>
#include <memory>

namespace kestrow::channel {

class EventSink {
public:
    EventSink() = default;
    EventSink(BinaryMessenger* messenger, QString channel);

    void success(const QVariant& event) const;
    void error(const QString& code, const QString& message, const QVariant& details = {}) const;
    void endOfStream() const;

    bool isActive() const;
    // Called by the channel when the listener cancels; every copy of this sink goes quiet.
    void deactivate() const;

private:
    void send(const QByteArray& bytes) const;

    struct State {
        BinaryMessenger* messenger;
        QString channel;
        std::atomic<bool> active = true;
    };
    std::shared_ptr<State> state_;
};

} // namespace kestrow::channel
