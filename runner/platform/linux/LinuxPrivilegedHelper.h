// The helper on Linux: version file under the state folder, pgrep for the daemon, and pkexec (polkit)
// running the installer as the administrator's prompt.
#pragma once

#include "platform/PrivilegedHelper.h"

namespace kestrow::runner {

class LinuxPrivilegedHelper : public PrivilegedHelper {
public:
    // stateDir holds "version" and "control/"; enginesDir holds the installer, daemon and engines.
    LinuxPrivilegedHelper(QString stateDir, QString enginesDir);

    int installedVersion() const override;
    bool isRunning() const override;
    HelperResult ensureInstalled() override;

    // "/bin/bash '<installer>' '<engines>' <uid> 1", each path single-quoted with ' written as '\''.
    static QString installerCommand(const QString& enginesDir, uint userId);
    static QString singleQuoted(const QString& text);

    // KESTROW_STATE_DIR, else /var/lib/kestrow-vpn.
    static QString defaultStateDir();
    // KESTROW_ENGINES_DIR, else <prefix>/libexec/kestrow-vpn beside the installed binary.
    static QString defaultEnginesDir();

private:
    QString stateDir_;
    QString enginesDir_;
};

} // namespace kestrow::runner
