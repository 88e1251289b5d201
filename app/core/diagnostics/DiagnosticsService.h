// Problem reports to the service's operators. The start-up error hooks hand every uncaught error here.
#pragma once

#include <QString>
#include <optional>

namespace kestrow {

class DiagnosticsService {
public:
    // Sends the report with kind "crash" when the user consented to crash reports; never fails. Consent
    // cannot be given yet in this build, so nothing leaves the machine.
    static void reportBackend(const QString& message, const QString& context,
                              const std::optional<QString>& stack);
    // A handled problem worth the operators' attention ("connect-timeout", "connect-failed", …). Goes out
    // under the same crash-report consent as reportBackend; that consent cannot be given yet in this
    // build, so nothing is sent. Never fails, so callers need not guard it.
    static void report(const QString& message, const QString& context, const QString& kind);

    // The crash-reporting service's automatic collection, switched by the crash-report consent; off
    // until the consent says otherwise.
    static void setCollectionEnabled(bool enabled);
    static bool isCollectionEnabled();
};

} // namespace kestrow
