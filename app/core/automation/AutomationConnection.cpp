/*
 * Cuts the socket's byte stream into request lines and writes the answers back in the order of the
 * requests. Bytes gather in buffer_, complete lines go to the command object one at a time, and an
 * unfinished line waits there for the next readyRead.
 */
#include "AutomationConnection.h"

#include "AutomationCommands.h"

#include <QLocalSocket>

namespace kestrow {

namespace {

QByteArray lineOf(const nlohmann::ordered_json& answer) {
    // Texts read from the scene may hold anything; a broken character must not cost the answer.
    return QByteArray::fromStdString(
               answer.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)) +
           '\n';
}

} // namespace

AutomationConnection::AutomationConnection(QLocalSocket* socket, AutomationCommands& commands,
                                           QObject* parent)
    : QObject(parent)
    , socket_(socket)
    , commands_(commands) {
    socket_->setParent(this);
    connect(socket_, &QLocalSocket::readyRead, this, &AutomationConnection::readLines);
    // Deferred, because the disconnect may be signalled while readLines() is still running.
    connect(socket_, &QLocalSocket::disconnected, this, &QObject::deleteLater);
    // Bytes that arrived before the connect above may raise no new signal, so they are read now.
    readLines();
}

void AutomationConnection::readLines() {
    const QByteArray tooLong = lineOf({{"ok", false}, {"error", "request line too long"}});
    buffer_ += socket_->readAll();
    for (;;) {
        const qsizetype end = buffer_.indexOf('\n');
        if (end < 0) {
            if (buffer_.size() > kMaxLineLength && !discarding_) {
                socket_->write(tooLong);
                discarding_ = true;
            }
            // The flag limits the error to one per line, and clearing drops each further piece of
            // it.
            if (discarding_)
                buffer_.clear();
            return;
        }
        QByteArray line = buffer_.left(end);
        buffer_.remove(0, end + 1);
        // This newline ends the overlong line, so its tail is dropped and the next line is handled
        // normally.
        if (discarding_) {
            discarding_ = false;
            continue;
        }
        if (line.size() > kMaxLineLength) {
            socket_->write(tooLong);
            continue;
        }
        if (line.endsWith('\r'))
            line.chop(1);
        socket_->write(lineOf(commands_.answer(line)));
        // A command (a click, say) may have run a handler that ended this connection.
        if (socket_->state() != QLocalSocket::ConnectedState)
            return;
    }
}

} // namespace kestrow
