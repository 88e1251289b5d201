// Launchers (ClientSession::setClientLauncher) that start the real client over a broken keychain or a
// broken preference folder. Each breaks the real thing, the same way it breaks on a user's desktop, and only
// for that one start: the keyring daemon of the client's own session, or a mount inside a mount namespace
// of the client's own that goes when the client does.
#pragma once

#include "ClientSession.h"

#include <QStringList>

namespace kestrow::testing {

enum class KeyringFault {
    // The login collection locked, and no prompt to unlock it: the daemon's prompter has no display.
    Locked,
    // No Secret Service on the session bus: a bus of the client's own that can start none.
    Missing,
    // A keyring daemon whose keyring folder is mounted read-only: it reads, but takes no change.
    RefusingWrites,
};

enum class PreferenceFault {
    ReadOnlyFolder,
    ReadOnlyFile,
    // The folder on a small file system filled to the last byte.
    DiskFull,
};

QStringList keyringFaultLauncher(KeyringFault fault, const ClientSession& session);
QStringList preferenceFaultLauncher(PreferenceFault fault, const ClientSession& session);

// The client's preference file, as the client sees it from its own mount namespace while it runs.
QString preferenceFileSeenByClient(const ClientSession& session);
QString preferenceFile(const ClientSession& session);

} // namespace kestrow::testing
