// Where the system browser brings the answer of a sign-in page: a one-shot HTTP listener on 127.0.0.1 and
// a random port. The first request to /callback is answered with the given page and ends the listener,
// whatever it carries; the sign-in that made the listener judges the answer. Other paths get 404 and the
// listener keeps waiting.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QTcpServer>
#include <QUrlQuery>
#include <optional>

namespace kestrow {

class LoopbackRedirectListener : public QObject {
    Q_OBJECT

public:
    // page: the HTML the browser shows once the answer arrived.
    explicit LoopbackRedirectListener(QByteArray page, QObject* parent = nullptr);

    // False when no port could be had.
    bool listen();
    // "http://127.0.0.1:PORT/callback"; valid after listen().
    QString redirectUri() const;
    quint16 port() const;
    // Stops listening without an answer: finished follows with nothing.
    void abandon();

signals:
    // Exactly once: the query of the callback request, or nothing when abandoned.
    void finished(std::optional<QUrlQuery> answer);

private:
    void accept();
    void read(QTcpSocket* socket);
    void finish(std::optional<QUrlQuery> answer);

    QByteArray page_;
    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> pending_;
    bool done_ = false;
};

} // namespace kestrow
