#include "Ping.h"

#include <QElapsedTimer>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QTimer>
#include <coroutine>

namespace kestrow {

namespace {

// Resumes the awaiting coroutine at the timer's next timeout. Not QCoro's signal awaiter: that one takes
// every argument of the signal, and Qt hands QTimer::timeout's private tag to a slot as a null reference.
struct NextTimeout {
    QTimer& timer;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> awaiting) {
        QObject::connect(
            &timer, &QTimer::timeout, &timer, [awaiting] { awaiting.resume(); }, Qt::SingleShotConnection);
    }
    void await_resume() const noexcept {}
};

} // namespace

QCoro::Task<std::optional<qint64>> Ping::measure(QString host, qint64 port) {
    if (host.isEmpty() || port < 1 || port > 65535)
        co_return std::nullopt;

    QTcpSocket socket;
    // A proxy would time the way to the proxy, not to the node.
    socket.setProxy(QNetworkProxy::NoProxy);
    std::optional<qint64> elapsed;
    QElapsedTimer stopwatch;

    // The socket may report its outcome more than once and from deep inside its own code (even within
    // connectToHost). Its first outcome starts this single-shot timer, so the coroutine resumes exactly
    // once, from the event loop, where closing the socket is safe.
    QTimer settled;
    settled.setSingleShot(true);
    settled.setInterval(0);
    bool ended = false;
    QObject::connect(&socket, &QAbstractSocket::stateChanged, &settled,
                     [&](QAbstractSocket::SocketState state) {
                         if (ended)
                             return;
                         if (state == QAbstractSocket::ConnectedState)
                             elapsed = stopwatch.elapsed();
                         else if (state != QAbstractSocket::UnconnectedState)
                             return;
                         ended = true;
                         settled.start();
                     });

    stopwatch.start();
    socket.connectToHost(host, quint16(port));
    co_await NextTimeout{settled};
    // The peer may already have hung up; the connection was made all the same.
    socket.abort();
    co_return elapsed;
}

} // namespace kestrow
