// The control channel as both of its ends speak it: Runner forwards what the desktop's command line and
// other programs ask of the running client over the session bus, and App answers from the connection
// controller the home screen's dial uses, so both always agree. App and Runner include this one file; it
// knows neither side.
#pragma once

#include <QString>

namespace kestrow::channel::control {

// Calls from Runner, answered by App.
inline const QString kMethodChannel = QStringLiteral("dev.kestrow.vpn/control");

namespace method {
// No arguments; answers a status map.
inline const QString kStatus = QStringLiteral("status");
// A map with kNode; answers null once the connect is under way.
inline const QString kConnect = QStringLiteral("connect");
// No arguments; answers null once the disconnect is under way.
inline const QString kDisconnect = QStringLiteral("disconnect");
} // namespace method

namespace argument {
// The id of the node to connect to; empty for the usual choice, the one a tap on the dial makes.
inline const QString kNode = QStringLiteral("node");
} // namespace argument

// Keys of a status map. kState is always there; kServer, kNode, kProtocol and kUptime only while the
// state is kProtected; kError only after a connect failed, while the state is kExposed.
namespace status {
inline const QString kState = QStringLiteral("state");
// Where the server is, as the home screen's location pill reads it.
inline const QString kServer = QStringLiteral("server");
inline const QString kNode = QStringLiteral("node");
// The protocol's name as the home screen shows it.
inline const QString kProtocol = QStringLiteral("protocol");
// Whole seconds since the connection started, the home screen's timer.
inline const QString kUptime = QStringLiteral("uptime");
// Why the last connect failed.
inline const QString kError = QStringLiteral("error");
} // namespace status

// What the dial shows, as a word of kState.
namespace state {
inline const QString kProtected = QStringLiteral("protected");
inline const QString kConnecting = QStringLiteral("connecting");
inline const QString kDisconnecting = QStringLiteral("disconnecting");
inline const QString kExposed = QStringLiteral("exposed");
} // namespace state

// Codes of App's error replies to connect.
namespace errorCode {
// The arguments are not a map with the text of a node id.
inline const QString kInvalidArgs = QStringLiteral("INVALID_ARGS");
inline const QString kUnknownNode = QStringLiteral("UNKNOWN_NODE");
inline const QString kNotSignedIn = QStringLiteral("NOT_SIGNED_IN");
// The catalogue of nodes could not be read to look the node up.
inline const QString kNodesUnavailable = QStringLiteral("NODES_UNAVAILABLE");
} // namespace errorCode

} // namespace kestrow::channel::control
