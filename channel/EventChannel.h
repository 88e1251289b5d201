// A named stream of events from the serving side to one listener.
//
// The listening side calls listen() and receives eventReceived / errorReceived / streamEnded on this
// object's thread until it calls cancel(). The serving side installs a StreamHandler: onListen hands it a
// sink to put events into, onCancel tells it to stop. A listen while already listening cancels the
// earlier stream first.
#pragma once

#include "BinaryMessenger.h"
#include "EventSink.h"
#include "MethodResponse.h"

#include <QObject>
#include <functional>
#include <optional>

namespace kestrow::channel {

struct StreamHandler {
    // Returning an error refuses the listen; the listener gets it as errorReceived.
    std::function<std::optional<MethodError>(const QVariant& arguments, const EventSink& sink)> onListen;
    std::function<std::optional<MethodError>(const QVariant& arguments)> onCancel;
};

class EventChannel : public QObject {
    Q_OBJECT
public:
    EventChannel(BinaryMessenger& messenger, QString name, QObject* parent = nullptr);
    ~EventChannel() override;

    const QString& name() const { return name_; }

    // Listening side.
    void listen(const QVariant& arguments = {});
    void cancel(const QVariant& arguments = {});
    bool isListening() const { return listening_; }

    // Serving side; the handler runs on this object's thread.
    void setStreamHandler(StreamHandler handler);

signals:
    void eventReceived(const QVariant& event);
    void errorReceived(const QString& code, const QString& message, const QVariant& details);
    void streamEnded();
    // The other side serves no such stream.
    void missingImplementation();

private:
    void onStreamMessage(const QByteArray& bytes);
    void onControlCall(const QByteArray& bytes, const BinaryReply& reply);

    BinaryMessenger& messenger_;
    QString name_;
    bool listening_ = false;
    bool serving_ = false;
    StreamHandler handler_;
    EventSink activeSink_;
};

} // namespace kestrow::channel
