// The privileged helper daemon as the host sees it: is it installed, is it running, and installing it
// with the administrator's consent.
#pragma once

#include <QString>

namespace kestrow::runner {

struct HelperResult {
    // NoEngine: the helper could run, but this computer has no VPN engine configured for it.
    enum class Outcome { Ok, Declined, Failed, NoEngine };
    Outcome outcome;
    QString message;

    static HelperResult ok() { return {Outcome::Ok, {}}; }
    static HelperResult declined() { return {Outcome::Declined, {}}; }
    static HelperResult failed(QString message) { return {Outcome::Failed, std::move(message)}; }
    static HelperResult noEngine(QString message) { return {Outcome::NoEngine, std::move(message)}; }
};

class PrivilegedHelper {
public:
    virtual ~PrivilegedHelper() = default;

    // The version file's number; 0 when it is missing or not a number.
    virtual int installedVersion() const = 0;
    virtual bool isRunning() const = 0;
    // Installs and starts the helper unless it is installed and running; blocks until the administrator
    // prompt is answered and the daemon started (or not).
    virtual HelperResult ensureInstalled() = 0;
};

} // namespace kestrow::runner
