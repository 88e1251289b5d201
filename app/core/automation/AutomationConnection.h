// One client of the automation socket: splits what it sends into lines and writes one answer line for
// each, without ever waiting on the socket.
#pragma once

#include <QByteArray>
#include <QObject>

class QLocalSocket;

namespace kestrow {

class AutomationCommands;

class AutomationConnection : public QObject {
    Q_OBJECT
public:
    // A longer line is answered as too long at once and the rest of it dropped unread, so a client that
    // never sends a newline cannot make the buffer grow without end.
    static constexpr qsizetype kMaxLineLength = 1 << 20;

    // Takes the socket over; the connection deletes itself when the client goes.
    AutomationConnection(QLocalSocket* socket, AutomationCommands& commands, QObject* parent);

private:
    void readLines();

    QLocalSocket* socket_;
    AutomationCommands& commands_;
    QByteArray buffer_;
    // Inside a line already answered as too long.
    bool discarding_ = false;
};

} // namespace kestrow
