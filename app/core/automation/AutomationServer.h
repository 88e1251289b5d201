// The automation interface of the client: a local socket, off unless the client is started with
// "--automation SOCKET_PATH", through which end-to-end tests find items of the QML scene by object name,
// read their properties, click them, type into them and take screenshots. Users never see it.
//
// Only the user running the client may connect: the socket is owner-only, and it is created only in a
// folder that the user owns and nobody else may write to, so no one can swap it for their own. All of it
// runs on the GUI thread and never waits on a socket.
#pragma once

#include "AutomationCommands.h"

#include <QLocalServer>
#include <QObject>
#include <optional>

class QQuickWindow;

namespace kestrow {

class AutomationServer : public QObject {
    Q_OBJECT
public:
    static inline const QString kFlag = QStringLiteral("--automation");

    AutomationServer(QQuickWindow& window, AutomationCommands::LocationSource location,
                     QObject* parent = nullptr);

    // The socket path after the flag; an empty text when the flag has none, nothing without the flag.
    static std::optional<QString> socketPathIn(const QStringList& arguments);

    // Starts a server owned by the window when the arguments ask for one. A refusal goes to standard
    // error and the client runs on without the interface.
    static AutomationServer* startIfRequested(QQuickWindow& window, const QStringList& arguments,
                                              AutomationCommands::LocationSource location);

    // Listens on `path`; the reason when it refuses to.
    std::optional<QString> listen(const QString& path);
    QString socketPath() const { return server_.fullServerName(); }

private:
    void acceptConnections();

    QLocalServer server_;
    AutomationCommands commands_;
};

} // namespace kestrow
