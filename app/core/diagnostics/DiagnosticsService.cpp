/*
 * Turns problems into masked JSON reports and posts them without making the caller wait. Both
 * entry points check the thread and the consent, mask the texts, and drop recent repeats before
 * sending; report() also feeds the error records, which can send a report of their own. Services,
 * repeat memory and the collection switch live in one shared state, so configure() has to run
 * before anything is sent.
 */
#include "DiagnosticsService.h"

#include "core/device/PlatformWord.h"
#include "core/diagnostics/ErrorRecords.h"
#include "core/network/ApiClient.h"
#include "core/network/LogMask.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHash>
#include <QThread>
#include <nlohmann/json.hpp>

namespace kestrow {

namespace {

using json = nlohmann::ordered_json;

const QString kPath = QStringLiteral("/diagnostics/report");
const QString kErrorKind = QStringLiteral("error");
const QString kCrashKind = QStringLiteral("crash");
constexpr qsizetype kMessageLimit = 500;
constexpr qint64 kRepeatSeconds = 30;
constexpr qsizetype kMemoryLimit = 50;

struct State {
    DiagnosticsService::Services services;
    // When each report (kind|context|message) was last sent.
    QHash<QString, QDateTime> recent;
    bool collectionEnabled = false;
};

State& state() {
    static State instance;
    return instance;
}

// A fatal message on another thread reaches the hooks there; the client and the records belong to the GUI
// thread, and the process is about to end anyway.
bool onOwnThread() {
    const QCoreApplication* application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

// A missing callback counts as no consent, which keeps reporting silent before configure().
bool consented() {
    const DiagnosticsService::Services& services = state().services;
    return services.consent && services.consent();
}

QDateTime now() {
    const DiagnosticsService::Services& services = state().services;
    return services.now ? services.now() : QDateTime::currentDateTimeUtc();
}

json reportBody(const QString& message, const std::optional<QString>& stack, const QString& context,
                const QString& kind) {
    // The limit counts UTF-16 units and is applied before the conversion, so the UTF-8 text can be
    // longer than 500 bytes.
    json body{{"message", message.left(kMessageLimit).toStdString()}};
    if (stack)
        body["stack"] = stack->toStdString();
    body["context"] = context.toStdString();
    body["platform"] = kPlatformWord;
    body["appVersion"] = "dev";
    body["kind"] = kind.toStdString();
    return body;
}

// The parameters are taken by value because they must live in the coroutine's frame: send() drops
// the task and returns while the request is still under way. Catching everything here matters for
// the same reason, as nobody awaits the result.
QCoro::Task<> post(std::shared_ptr<ApiClient> api, json body) {
    try {
        co_await api->client().post(kPath, std::move(body));
    } catch (...) {
        // Not a warning: a report about a failed report would be one more to send.
        qDebug().noquote() << "[Diagnostics] a report was not delivered:"
                           << ApiClient::mapError(std::current_exception()).message();
    }
}

void send(json body) {
    if (const std::shared_ptr<ApiClient>& api = state().services.api)
        post(api, std::move(body));
}

void sendUnlessRecent(const QString& message, const std::optional<QString>& stack, const QString& context,
                      const QString& kind) {
    // The kind is part of the key, so the same text sent as "crash" and as "connect-failed" counts
    // as two reports.
    const QString key = kind + u'|' + context + u'|' + message;
    const QDateTime at = now();
    QHash<QString, QDateTime>& recent = state().recent;
    const auto last = recent.constFind(key);
    // A report sent at 12:00:00 is dropped at 12:00:29 and sent again at 12:00:30. A dropped
    // repeat does not renew the stored time, so a steady problem is still reported about twice a
    // minute.
    if (last != recent.cend() && last->secsTo(at) < kRepeatSeconds)
        return;
    recent.insert(key, at);
    // The 51st key empties the whole memory, including the one just added, which bounds its size
    // at the price of an occasional early repeat.
    if (recent.size() > kMemoryLimit)
        recent.clear();
    send(reportBody(message, stack, context, kind));
}

void recordError(const QString& message, const QString& reason) {
    const std::shared_ptr<ErrorRecords>& records = state().services.records;
    // add() decides whether this record is due to be sent. This path bypasses the 30-second
    // memory, so one call of report() can send two reports.
    if (records && records->add(message, reason, now()))
        send(reportBody(message, std::nullopt, reason, kErrorKind));
}

} // namespace

void DiagnosticsService::configure(Services services) {
    state().services = std::move(services);
    // The collection switch is left as it was; only the services and the repeat memory are
    // replaced.
    state().recent.clear();
}

void DiagnosticsService::reportBackend(const QString& message, const QString& context,
                                       const std::optional<QString>& stack) {
    try {
        if (!onOwnThread() || !consented())
            return;
        const std::optional<QString> maskedStack = stack ? std::optional(maskedText(*stack)) : std::nullopt;
        sendUnlessRecent(maskedText(message), maskedStack, maskedText(context), kCrashKind);
    } catch (...) {
        qDebug() << "[Diagnostics] a crash report could not be made";
    }
}

void DiagnosticsService::report(const QString& message, const QString& context, const QString& kind) {
    try {
        if (!onOwnThread() || !consented())
            return;
        // Masking comes first so that the records, the repeat keys and the request body all hold
        // only masked text.
        const QString maskedMessage = maskedText(message);
        const QString maskedContext = maskedText(context);
        try {
            recordError(maskedMessage, maskedContext);
        } catch (...) {
            // The record is the lesser half; the report still goes.
            qDebug() << "[Diagnostics] an error record could not be made";
        }
        sendUnlessRecent(maskedMessage, std::nullopt, maskedContext, kind);
    } catch (...) {
        qDebug() << "[Diagnostics] a report could not be made";
    }
}

// Sets the switch and clears the records. The reporting functions do not read this switch; they
// ask the consent callback.
void DiagnosticsService::setCollectionEnabled(bool enabled) {
    state().collectionEnabled = enabled;
    if (!enabled && state().services.records)
        state().services.records->clear();
}

bool DiagnosticsService::isCollectionEnabled() {
    return state().collectionEnabled;
}

} // namespace kestrow
