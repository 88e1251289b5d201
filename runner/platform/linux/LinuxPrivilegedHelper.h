// The helper on Linux: version file under the state folder, root's kestrow-helperd process, and pkexec
// (polkit) running the installer behind the administrator's prompt.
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

    // "<enginesDir>/kestrow-install-helper"
    static QString installerPath(const QString& enginesDir);

    // KESTROW_STATE_DIR, else /var/lib/kestrow-vpn.
    static QString defaultStateDir();
    // The installed folder (<prefix>/libexec/kestrow-vpn); outside release builds KESTROW_ENGINES_DIR
    // may name another.
    static QString defaultEnginesDir();

private:
    QString stateDir_;
    QString enginesDir_;
};

} // namespace kestrow::runner
