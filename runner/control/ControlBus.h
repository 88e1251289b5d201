// Where the running client is found on the session bus, and the names of the errors it answers with.
#pragma once

#include <QString>

namespace kestrow::runner::control {

// Owned by the one running client; a second launch finds it taken.
inline const QString kServiceName = QStringLiteral("dev.kestrow.vpn");
inline const QString kObjectPath = QStringLiteral("/dev/kestrow/vpn");
inline const QString kInterface = QStringLiteral("dev.kestrow.vpn.Control");

namespace error {
inline const QString kUnknownNode = QStringLiteral("dev.kestrow.vpn.Error.UnknownNode");
inline const QString kNotSignedIn = QStringLiteral("dev.kestrow.vpn.Error.NotSignedIn");
inline const QString kNodesUnavailable = QStringLiteral("dev.kestrow.vpn.Error.NodesUnavailable");
// App has not started yet, or answered with something the bus cannot carry.
inline const QString kNotReady = QStringLiteral("dev.kestrow.vpn.Error.NotReady");
inline const QString kFailed = QStringLiteral("dev.kestrow.vpn.Error.Failed");
} // namespace error

} // namespace kestrow::runner::control
