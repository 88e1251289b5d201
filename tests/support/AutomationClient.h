// The test side of the client's automation socket: one JSON request line, one JSON answer line. Waits
// run the event loop, so the same client drives a server in the test's own process or in another one.
#pragma once

#include <QByteArray>
#include <QLocalSocket>
#include <QString>
#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>

namespace kestrow::testing {

class AutomationClient {
public:
    using json = nlohmann::ordered_json;
    static constexpr std::chrono::milliseconds kAnswerLimit{10000};

    // Tries to connect until the limit passes (the socket may not exist yet); false when it never did.
    bool connectTo(const QString& socketPath, std::chrono::milliseconds limit);
    bool isConnected() const { return socket_.state() == QLocalSocket::ConnectedState; }
    void disconnect();

    // Sends one request; its answer, or {"ok": false, "error": …} when none came in time.
    json call(const json& request, std::chrono::milliseconds limit = kAnswerLimit);
    // Sends raw bytes without waiting for anything.
    void send(const QByteArray& bytes);
    // Sends raw bytes (for malformed requests) and waits for the next answer line.
    json sendRaw(const QByteArray& bytes, std::chrono::milliseconds limit = kAnswerLimit);
    // The next answer line, for requests that arrived together.
    json nextAnswer(std::chrono::milliseconds limit = kAnswerLimit);

    json location() { return call({{"cmd", "location"}}); }
    json collectGarbage() { return call({{"cmd", "collectGarbage"}}); }
    json property(const QString& objectName, const QString& name);
    json click(const QString& objectName);
    json type(const QString& objectName, const QString& text);
    json screenshot(const QString& path);
    json visible(const QString& objectName);

    struct Poll {
        bool satisfied = false;
        // What the last request answered, for the failure message.
        json lastAnswer;
    };
    // Repeats `request` until `accept` holds for its answer or the limit passes.
    Poll waitFor(const json& request, const std::function<bool(const json& answer)>& accept,
                 std::chrono::milliseconds limit);
    // Until the property's value satisfies `accept`.
    Poll waitFor(const QString& objectName, const QString& name,
                 const std::function<bool(const json&)>& accept, std::chrono::milliseconds limit);
    // Until the object is shown.
    Poll waitForVisible(const QString& objectName, std::chrono::milliseconds limit);

private:
    QLocalSocket socket_;
    QByteArray buffer_;
};

} // namespace kestrow::testing
