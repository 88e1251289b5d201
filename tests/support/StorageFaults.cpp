#include "StorageFaults.h"

#include <QDir>

namespace kestrow::testing {

namespace {

const QString kWithKeyring = QStringLiteral(KESTROW_E2E_WITH_KEYRING);
const QString kBareBusConfig = QStringLiteral(KESTROW_E2E_BARE_BUS_CONFIG);

// In a mount namespace of its own (gone with the client): the script, with the path as $1, then the
// client's command line.
QStringList inOwnMounts(const QString& script, const QString& path) {
    return {"unshare",
            "--mount",
            "--propagation",
            "private",
            "--",
            "sh",
            "-c",
            script + " && shift && exec \"$@\"",
            "storage-fault",
            path};
}

QString readOnly() {
    return QStringLiteral("mount --bind -o ro \"$1\" \"$1\"");
}

QString preferenceFolder(const ClientSession& session) {
    return session.home() + "/.config/kestrow-vpn";
}

} // namespace

QStringList keyringFaultLauncher(KeyringFault fault, const ClientSession& session) {
    switch (fault) {
    case KeyringFault::Locked:
        return {"sh", "-c",
                "gdbus call --session --dest org.freedesktop.secrets --object-path /org/freedesktop/secrets "
                "--method org.freedesktop.Secret.Service.Lock "
                "\"[objectpath '/org/freedesktop/secrets/collection/login']\" >/dev/null && exec \"$@\"",
                "lock-keyring"};
    case KeyringFault::Missing:
        return {"dbus-run-session", "--config-file=" + kBareBusConfig, "--"};
    case KeyringFault::RefusingWrites:
        // A second keyring session over the same keyring files, its daemon inside the read-only mount.
        return inOwnMounts(readOnly(), session.home() + "/.local/share/keyrings") +
               QStringList{kWithKeyring, "--home", session.home()};
    }
    return {};
}

QStringList preferenceFaultLauncher(PreferenceFault fault, const ClientSession& session) {
    switch (fault) {
    case PreferenceFault::ReadOnlyFolder:
        return inOwnMounts(readOnly(), preferenceFolder(session));
    case PreferenceFault::ReadOnlyFile:
        return inOwnMounts(readOnly(), preferenceFile(session));
    case PreferenceFault::DiskFull: {
        // The folder's files copied onto a small tmpfs, which a filler then fills, mounted over the folder.
        const QString scratch = session.filePath("small-disk");
        QDir().mkpath(scratch);
        const QString fill =
            QStringLiteral("mount -t tmpfs -o size=64k small-disk '%1' && cp -a \"$1\"/. '%1'/ && "
                           "{ cat /dev/zero > '%1'/filler 2>/dev/null || true; } && mount --bind '%1' \"$1\"")
                .arg(scratch);
        return inOwnMounts(fill, preferenceFolder(session));
    }
    }
    return {};
}

QString preferenceFile(const ClientSession& session) {
    return preferenceFolder(session) + "/preferences.json";
}

QString preferenceFileSeenByClient(const ClientSession& session) {
    return QStringLiteral("/proc/%1/root").arg(session.clientPid().value_or(0)) + preferenceFile(session);
}

} // namespace kestrow::testing
