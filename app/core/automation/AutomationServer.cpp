/*
 * Opens the automation socket and gives each client a connection of its own. startIfRequested()
 * looks for the flag, creates the server and calls listen(), which checks the path, its folder and
 * any leftover socket before it binds. Connections accepted later all share the one commands_
 * object and so act on the same window.
 */
#include "AutomationServer.h"

#include "AutomationConnection.h"

#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrow {

namespace {

// Whoever may write to the folder could replace the socket, or plant one before the client starts.
std::optional<QString> unsafeFolder(const QString& folder) {
    struct stat info {};
    // lstat() does not follow links, so a symbolic link to a folder is refused as not being a
    // folder.
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0)
        return QStringLiteral("cannot inspect the folder %1: %2")
            .arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISDIR(info.st_mode))
        return QStringLiteral("%1 is not a folder").arg(folder);
    // For an ordinary user this also rules out shared folders that belong to root, such as /tmp.
    if (info.st_uid != ::geteuid())
        return QStringLiteral("the folder %1 is not owned by this user").arg(folder);
    // Mode 0755 passes; 0775 is refused for its group write bit.
    if (info.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("the folder %1 is writable by others").arg(folder);
    return std::nullopt;
}

} // namespace

AutomationServer::AutomationServer(QQuickWindow& window, AutomationCommands::LocationSource location,
                                   QObject* parent)
    : QObject(parent)
    , commands_(window, std::move(location)) {
    // Has to be set before listen(), as the access rights are applied when the socket is created.
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &AutomationServer::acceptConnections);
}

std::optional<QString> AutomationServer::socketPathIn(const QStringList& arguments) {
    const qsizetype flag = arguments.indexOf(kFlag);
    if (flag < 0)
        return std::nullopt;
    // With the flag as last of two arguments, 1 + 1 < 2 is false and the result is an empty text,
    // which listen() then refuses with a message.
    return flag + 1 < arguments.size() ? arguments[flag + 1] : QString();
}

AutomationServer* AutomationServer::startIfRequested(QQuickWindow& window, const QStringList& arguments,
                                                     AutomationCommands::LocationSource location) {
    const std::optional<QString> path = socketPathIn(arguments);
    if (!path)
        return nullptr;
    auto* server = new AutomationServer(window, std::move(location), &window);
    if (const std::optional<QString> refusal = server->listen(*path)) {
        std::fprintf(stderr, "kestrow-vpn: automation interface not started: %s\n", qPrintable(*refusal));
        delete server;
        return nullptr;
    }
    return server;
}

std::optional<QString> AutomationServer::listen(const QString& path) {
    if (path.isEmpty())
        return QStringLiteral("%1 needs a socket path").arg(kFlag);
    // QLocalServer places a bare name in the temporary folder. An absolute path makes sure that
    // the folder checked is the one used.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (const std::optional<QString> unsafe = unsafeFolder(QFileInfo(absolute).absolutePath()))
        return unsafe;
    struct stat existing {};
    // A failing lstat() is taken to mean that nothing is there, and listen() reports any other
    // trouble. An existing socket file has to go first, or binding would fail because the address
    // is in use.
    if (::lstat(QFile::encodeName(absolute).constData(), &existing) == 0) {
        // A socket left by a client that died; the folder is the user's alone, so it was ours.
        if (!S_ISSOCK(existing.st_mode))
            return QStringLiteral("%1 exists and is not a socket").arg(absolute);
        QLocalServer::removeServer(absolute);
    }
    if (!server_.listen(absolute))
        return QStringLiteral("cannot listen on %1: %2").arg(absolute, server_.errorString());
    return std::nullopt;
}

void AutomationServer::acceptConnections() {
    // One signal may stand for several waiting clients, so the queue is emptied. Each connection
    // takes over its socket and has this server as parent.
    while (QLocalSocket* socket = server_.nextPendingConnection())
        new AutomationConnection(socket, commands_, this);
}

} // namespace kestrow
