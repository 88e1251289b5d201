/*
 * Drives the client over a local socket, one JSON object per line in each direction. After
 * connectTo() has succeeded, call() writes a request and nextAnswer() gathers bytes in buffer_
 * until a whole line is there. A lost connection, a timeout or a malformed answer comes back as an
 * ordinary answer with "ok" false, so callers check one shape. The waitFor() overloads build on
 * call() and repeat a request until its answer is accepted or time runs out.
 */
#include "AutomationClient.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace kestrow::testing {

namespace {

using json = AutomationClient::json;

// The prefix tells a failure noticed on this side from an error the server reports itself.
json failure(const std::string& message) {
    return {{"ok", false}, {"error", "automation client: " + message}};
}

// Runs the event loop until `signal` of `sender` fires or `limit` passes.
template <typename Signal>
void runUntil(const QLocalSocket& sender, Signal signal, std::chrono::milliseconds limit) {
    QEventLoop loop;
    // The timer is tied to the loop, so if the signal wins, the pending timer calls nothing once
    // the loop is gone.
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    QObject::connect(&sender, signal, &loop, &QEventLoop::quit);
    // A lost connection ends the wait too. The caller is not told which event came first and has
    // to look at the socket again.
    QObject::connect(&sender, &QLocalSocket::disconnected, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

bool AutomationClient::connectTo(const QString& socketPath, std::chrono::milliseconds limit) {
    const QDeadlineTimer deadline(limit);
    while (!deadline.hasExpired()) {
        disconnect();
        socket_.connectToServer(socketPath);
        // A local connect may succeed or fail at once; waiting for the signal then would sit out
        // the whole limit.
        if (socket_.state() == QLocalSocket::ConnectingState)
            runUntil(socket_, &QLocalSocket::connected, std::chrono::milliseconds(deadline.remainingTime()));
        if (isConnected())
            return true;
        // Not listening yet: try again shortly, without holding up the event loop meanwhile.
        QEventLoop pause;
        QTimer::singleShot(50, &pause, &QEventLoop::quit);
        pause.exec();
    }
    return false;
}

void AutomationClient::disconnect() {
    socket_.abort();
    buffer_.clear();
}

json AutomationClient::call(const json& request, std::chrono::milliseconds limit) {
    // dump() without indentation escapes line breaks inside strings, so the one added here is the
    // only one and ends the request.
    return sendRaw(QByteArray::fromStdString(request.dump()) + '\n', limit);
}

void AutomationClient::send(const QByteArray& bytes) {
    socket_.write(bytes);
}

json AutomationClient::sendRaw(const QByteArray& bytes, std::chrono::milliseconds limit) {
    if (!isConnected())
        return failure("not connected");
    send(bytes);
    return nextAnswer(limit);
}

json AutomationClient::nextAnswer(std::chrono::milliseconds limit) {
    const QDeadlineTimer deadline(limit);
    while (!buffer_.contains('\n')) {
        // Read before looking at the connection, so an answer sent just before the server closed
        // is still returned.
        buffer_ += socket_.readAll();
        if (buffer_.contains('\n'))
            break;
        if (!isConnected())
            return failure("the server closed the connection");
        if (deadline.hasExpired())
            return failure("no answer within " + std::to_string(limit.count()) + " ms");
        runUntil(socket_, &QLocalSocket::readyRead, std::chrono::milliseconds(deadline.remainingTime()));
    }
    const qsizetype end = buffer_.indexOf('\n');
    const QByteArray line = buffer_.left(end);
    // With "a\nb\n" buffered, this call takes "a" and leaves "b\n", which the next call returns
    // without reading the socket.
    buffer_.remove(0, end + 1);
    // With exceptions off, malformed text gives a discarded value, which is not an object and so
    // ends as a failure.
    const json answer = json::parse(line.constBegin(), line.constEnd(), nullptr, false);
    return answer.is_object() ? answer : failure("the answer is not a JSON object: " + line.toStdString());
}

json AutomationClient::property(const QString& objectName, const QString& name) {
    return call(
        {{"cmd", "property"}, {"objectName", objectName.toStdString()}, {"name", name.toStdString()}});
}

json AutomationClient::click(const QString& objectName) {
    return call({{"cmd", "click"}, {"objectName", objectName.toStdString()}});
}

json AutomationClient::type(const QString& objectName, const QString& text) {
    return call({{"cmd", "type"}, {"objectName", objectName.toStdString()}, {"text", text.toStdString()}});
}

json AutomationClient::screenshot(const QString& path) {
    return call({{"cmd", "screenshot"}, {"path", path.toStdString()}});
}

json AutomationClient::visible(const QString& objectName) {
    return call({{"cmd", "visible"}, {"objectName", objectName.toStdString()}});
}

// Sends at least one request, even with a zero limit. `accept` also sees failure answers, so it
// must not count on members such as "value".
AutomationClient::Poll AutomationClient::waitFor(const json& request,
                                                 const std::function<bool(const json&)>& accept,
                                                 std::chrono::milliseconds limit) {
    const QDeadlineTimer deadline(limit);
    Poll poll;
    for (;;) {
        poll.lastAnswer = call(request, std::min(kAnswerLimit, limit));
        if (accept(poll.lastAnswer)) {
            poll.satisfied = true;
            return poll;
        }
        if (deadline.hasExpired() || !isConnected())
            return poll;
        QEventLoop pause;
        QTimer::singleShot(50, &pause, &QEventLoop::quit);
        pause.exec();
    }
}

AutomationClient::Poll AutomationClient::waitFor(const QString& objectName, const QString& name,
                                                 const std::function<bool(const json&)>& accept,
                                                 std::chrono::milliseconds limit) {
    const json request = {
        {"cmd", "property"}, {"objectName", objectName.toStdString()}, {"name", name.toStdString()}};
    return waitFor(
        request,
        [&](const json& answer) {
            // The order matters: at() would throw on an answer without "value", and `accept` gets
            // the bare value only.
            return answer.value("ok", false) && answer.contains("value") && accept(answer.at("value"));
        },
        limit);
}

AutomationClient::Poll AutomationClient::waitForVisible(const QString& objectName,
                                                        std::chrono::milliseconds limit) {
    const json request = {{"cmd", "visible"}, {"objectName", objectName.toStdString()}};
    return waitFor(
        request,
        [](const json& answer) {
            return answer.value("ok", false) && answer.contains("value") && answer.at("value") == true;
        },
        limit);
}

} // namespace kestrow::testing
