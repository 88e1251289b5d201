/*
 * Serves a single page on a local port and reports the query of the request that fetched it.
 * accept keeps a buffer per connection in pending_, and read adds to it until the headers are
 * complete, then answers and drops the entry. A matching request and abandon both end in finish,
 * where done_ makes sure that finished is not emitted twice.
 */
#include "LoopbackRedirectListener.h"

#include <QTcpSocket>
#include <QUrl>

namespace kestrow {

namespace {

// A request line and headers longer than this are no browser's redirect.
constexpr qsizetype kMaxRequestBytes = 16 * 1024;

QByteArray response(const QByteArray& status, const QByteArray& contentType, const QByteArray& body) {
    return "HTTP/1.1 " + status + "\r\nContent-Type: " + contentType +
           "\r\nCache-Control: no-store\r\nConnection: close\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

} // namespace

LoopbackRedirectListener::LoopbackRedirectListener(QByteArray page, QObject* parent)
    : QObject(parent)
    , page_(std::move(page)) {
    connect(&server_, &QTcpServer::newConnection, this, &LoopbackRedirectListener::accept);
}

bool LoopbackRedirectListener::listen() {
    // Port 0 lets the system pick a free port, so redirectUri is meaningful only once this has
    // succeeded.
    return server_.listen(QHostAddress::LocalHost, 0);
}

QString LoopbackRedirectListener::redirectUri() const {
    return QStringLiteral("http://127.0.0.1:%1/callback").arg(port());
}

quint16 LoopbackRedirectListener::port() const {
    return server_.serverPort();
}

void LoopbackRedirectListener::abandon() {
    finish(std::nullopt);
}

void LoopbackRedirectListener::accept() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        socket->setParent(this);
        pending_.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            pending_.remove(socket);
            socket->deleteLater();
        });
    }
}

void LoopbackRedirectListener::read(QTcpSocket* socket) {
    if (!pending_.contains(socket))
        return;
    QByteArray& received = pending_[socket];
    received += socket->readAll();
    const qsizetype headersEnd = received.indexOf("\r\n\r\n");
    if (headersEnd < 0) {
        // The limit counts only while the headers are incomplete: 16384 bytes still wait for more,
        // 16385 end the connection.
        if (received.size() > kMaxRequestBytes) {
            pending_.remove(socket);
            socket->abort();
        }
        return;
    }
    const QList<QByteArray> requestLine = received.left(received.indexOf("\r\n")).split(' ');
    pending_.remove(socket);
    // "GET /callback?code=x HTTP/1.1" splits into three parts, giving path /callback and query
    // code=x; any other count leaves an empty URL and so a 404.
    const QUrl target = requestLine.size() == 3 ? QUrl(QString::fromLatin1(requestLine[1])) : QUrl();
    if (done_ || requestLine[0] != "GET" || target.path() != QLatin1String("/callback")) {
        socket->write(response("404 Not Found", "text/plain; charset=utf-8", "Not found"));
        socket->disconnectFromHost();
        return;
    }
    // The page must reach the browser even when whoever waits for the answer ends this listener at once.
    socket->disconnect(this);
    // Without a parent the socket outlives this listener; its own disconnected signal deletes it.
    socket->setParent(nullptr);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    socket->write(response("200 OK", "text/html; charset=utf-8", page_));
    socket->disconnectFromHost();
    // This comes last, because a receiver of finished may delete the listener.
    finish(QUrlQuery(target));
}

void LoopbackRedirectListener::finish(std::optional<QUrlQuery> answer) {
    if (done_)
        return;
    done_ = true;
    server_.close();
    emit finished(std::move(answer));
}

} // namespace kestrow
