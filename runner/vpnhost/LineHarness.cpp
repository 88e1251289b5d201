/*
 * Turns input lines into channel traffic and channel traffic back into output lines. handleLine()
 * sorts a line into listen, cancel or method call, creates the named channel on first use and
 * keeps it for later lines. Replies and stream events leave through write() as they arrive, so
 * replies may come in another order than the calls and are matched by id. The count of open calls
 * and the end-of-input flag together decide when finished() is emitted; neither is locked, so
 * everything here has to run on one thread.
 */
#include "LineHarness.h"

#include "JsonVariant.h"

#include <cstdio>

namespace kestrow::runner {

using json = nlohmann::ordered_json;

LineHarness::LineHarness(channel::BinaryMessenger& appSide, QObject* parent)
    : QObject(parent)
    , messenger_(appSide) {}

void LineHarness::write(const json& line) {
    // The compact dump escapes line breaks inside strings, which keeps one object on one line.
    // Invalid UTF-8 is replaced, because the default handler would throw.
    const std::string text = line.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
    // Piped standard output is block-buffered; without the flush a script waiting for a reply
    // before its next call would hang.
    std::fflush(stdout);
}

void LineHarness::refuse(const json& id, const std::string& message) {
    write({{"id", id}, {"error", {{"code", "BAD_LINE"}, {"message", message}, {"details", nullptr}}}});
}

channel::EventChannel* LineHarness::stream(const QString& name) {
    // The reference points into the map, so assigning it below stores the new channel. The signals
    // are connected only on creation; connecting on each listen would write every event several
    // times.
    auto& channel = eventChannels_[name];
    if (!channel) {
        channel = new channel::EventChannel(messenger_, name, this);
        const std::string wire = name.toStdString();
        connect(channel, &channel::EventChannel::eventReceived, this, [this, wire](const QVariant& event) {
            write({{"channel", wire}, {"event", jsonFromVariant(event)}});
        });
        connect(channel, &channel::EventChannel::errorReceived, this,
                [this, wire](const QString& code, const QString& message, const QVariant& details) {
                    write({{"channel", wire},
                           {"error",
                            {{"code", code.toStdString()},
                             {"message", message.toStdString()},
                             {"details", jsonFromVariant(details)}}}});
                });
        connect(channel, &channel::EventChannel::streamEnded, this, [this, wire] {
            write({{"channel", wire}, {"end", true}});
        });
        connect(channel, &channel::EventChannel::missingImplementation, this, [this, wire] {
            write({{"channel", wire}, {"notImplemented", true}});
        });
    }
    return channel;
}

void LineHarness::handleLine(const QByteArray& line) {
    if (line.trimmed().isEmpty())
        return;
    // With exceptions off, malformed text yields a discarded value, which is not an object, so it
    // takes the same refusal as an array or a bare number.
    const json message = json::parse(line.constBegin(), line.constEnd(), nullptr, false);
    if (!message.is_object()) {
        refuse(nullptr, "a line must be one JSON object");
        return;
    }
    // The id is echoed back unchanged, whatever its JSON type; a line without one is answered with
    // a null id.
    const json id = message.value("id", json());
    // The contains() test has to come first, since reading a missing key from a const object is
    // undefined. A line holding both listen and channel counts as a listen.
    if (message.contains("listen") && message["listen"].is_string()) {
        stream(QString::fromStdString(message["listen"].get<std::string>()))->listen();
        // This null result only says that listen() was called; a stream without a handler reports
        // notImplemented in a line of its own, under the channel's name.
        write({{"id", id}, {"result", nullptr}});
        return;
    }
    if (message.contains("cancel") && message["cancel"].is_string()) {
        stream(QString::fromStdString(message["cancel"].get<std::string>()))->cancel();
        write({{"id", id}, {"result", nullptr}});
        return;
    }
    if (!message.contains("channel") || !message["channel"].is_string() || !message.contains("method") ||
        !message["method"].is_string()) {
        refuse(id, "expected {\"id\", \"channel\", \"method\", \"args\"}, {\"id\", \"listen\"} or {\"id\", "
                   "\"cancel\"}");
        return;
    }
    const QString name = QString::fromStdString(message["channel"].get<std::string>());
    auto& channel = methodChannels_[name];
    if (!channel)
        channel = new channel::MethodChannel(messenger_, name, this);
    // Counted before the call, so that a reply arriving inside invokeMethod() cannot take the
    // count below zero.
    ++pending_;
    channel->invokeMethod(QString::fromStdString(message["method"].get<std::string>()),
                          message.contains("args") ? variantFromJson(message["args"])
                                                   : QVariant::fromValue(nullptr),
                          [this, id](const channel::MethodResponse& response) {
                              if (const auto* success = std::get_if<channel::MethodSuccess>(&response)) {
                                  write({{"id", id}, {"result", jsonFromVariant(success->value)}});
                              } else if (const auto* error = std::get_if<channel::MethodError>(&response)) {
                                  write({{"id", id},
                                         {"error",
                                          {{"code", error->code.toStdString()},
                                           {"message", error->message.toStdString()},
                                           {"details", jsonFromVariant(error->details)}}}});
                              } else {
                                  write({{"id", id}, {"notImplemented", true}});
                              }
                              answered();
                          });
}

// Must run once per counted call. If input ends with two calls open, the first reply leaves one
// and the second reaches zero and emits finished().
void LineHarness::answered() {
    --pending_;
    if (inputEnded_ && pending_ == 0)
        emit finished();
}

void LineHarness::inputEnded() {
    inputEnded_ = true;
    // With nothing open no later reply would trigger the end, so it is emitted here.
    if (pending_ == 0)
        emit finished();
}

} // namespace kestrow::runner
