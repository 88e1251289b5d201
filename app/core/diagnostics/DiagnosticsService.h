// Problem reports to the service's operators, and the error records kept on this machine. The start-up
// error hooks hand every uncaught error here, the connection controller its failed connects.
//
// Nothing is sent and nothing is recorded unless the user consented to crash reports; the consent is
// asked anew for every report. Every text is masked (no credential, no address) before it is kept or
// sent. A report goes to POST /diagnostics/report; the same report within 30 seconds is dropped. A handled
// problem is also recorded as an error, and that record goes out as a report of its own kind, "error", at
// most once per message an hour. Used on the GUI thread only.
#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace kestrow {

class ApiClient;
class ErrorRecords;

class DiagnosticsService {
public:
    struct Services {
        // The user's crash-report consent, as stored now.
        std::function<bool()> consent;
        std::shared_ptr<ApiClient> api;
        std::shared_ptr<ErrorRecords> records;
        std::function<QDateTime()> now = &QDateTime::currentDateTimeUtc;
    };

    // Until this is called nothing is sent or recorded. A new configuration starts with no memory of
    // recent reports.
    static void configure(Services services);

    // With consent: sends the report with kind "crash" and the stack. Never fails.
    static void reportBackend(const QString& message, const QString& context,
                              const std::optional<QString>& stack);
    // A handled problem worth the operators' attention ("connect-timeout", "connect-failed", …). With
    // consent: records it as an error with the context as its reason, then sends the report without a
    // stack. Never fails, so callers need not guard it.
    static void report(const QString& message, const QString& context, const QString& kind);

    // The crash-report consent as applied to the error records: off until the consent says otherwise;
    // switched off, it removes the records kept while it was on.
    static void setCollectionEnabled(bool enabled);
    static bool isCollectionEnabled();
};

} // namespace kestrow
