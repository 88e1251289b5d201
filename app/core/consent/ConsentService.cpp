/*
 * Records consent locally first and reports it later. save() writes the answers and marks them
 * unsynced, and syncToBackend() sends them and sets the mark only when all three reports got
 * through. A later change goes through setCrashConsent(), which sends its own single report and
 * leaves the mark alone. The service must outlive a running syncToBackend(), which uses the
 * preference store again after its awaits.
 */
#include "core/consent/ConsentService.h"

#include "core/diagnostics/DiagnosticsService.h"
#include "core/network/ApiClient.h"
#include "core/storage/PreferenceStore.h"

#include <QDebug>

namespace kestrow {

ConsentService::ConsentService(PreferenceStore& preferences, std::shared_ptr<ApiClient> api)
    : preferences_(preferences)
    , api_(std::move(api)) {}

bool ConsentService::needsReConsent() const {
    return !preferences_.getBool(kTermsAcceptedKey).value_or(false) ||
           preferences_.getString(kVersionKey).value_or(QString()) != kVersion;
}

bool ConsentService::save(bool crashConsent) {
    // The chain stops at the first failed write. The version comes after both answers, so on a
    // first run a failure before it leaves needsReConsent() true.
    const bool stored = preferences_.setBool(kTermsAcceptedKey, true) &&
                        preferences_.setBool(kCrashConsentKey, crashConsent) &&
                        preferences_.setString(kVersionKey, kVersion) &&
                        preferences_.setBool(kSyncedKey, false);
    if (!stored)
        qWarning() << "[Consent] the consent could not be stored";
    // Applied even when storing failed, so the choice holds for this run; the value is passed in
    // because the stored one may be stale.
    applyCrashConsent(crashConsent);
    return stored;
}

bool ConsentService::crashConsent() const {
    return preferences_.getBool(kCrashConsentKey).value_or(false);
}

QCoro::Task<> ConsentService::setCrashConsent(bool value) {
    if (!preferences_.setBool(kCrashConsentKey, value))
        qWarning() << "[Consent] the crash-report choice could not be stored";
    applyCrashConsent(value);
    co_await report(QStringLiteral("analytics"), value);
}

void ConsentService::applyCrashConsent(std::optional<bool> value) const {
    DiagnosticsService::setCollectionEnabled(value.value_or(crashConsent()));
}

QCoro::Task<> ConsentService::syncToBackend() {
    // A missing key counts like true here: without a save() there is nothing to report.
    if (preferences_.getBool(kSyncedKey) != std::optional(false))
        co_return;
    const bool terms = preferences_.getBool(kTermsAcceptedKey).value_or(false);
    const bool analytics = crashConsent();
    // One after another, and every one even after a failure: the backend keeps what it did receive.
    bool allSent = co_await report(QStringLiteral("terms_of_service"), terms);
    // The await stands left of &&, because with allSent first a failed report would short-circuit
    // and skip this one.
    allSent = co_await report(QStringLiteral("privacy_policy"), terms) && allSent;
    allSent = co_await report(QStringLiteral("analytics"), analytics) && allSent;
    if (allSent && !preferences_.setBool(kSyncedKey, true))
        qWarning() << "[Consent] the report was sent but could not be marked as sent";
}

QCoro::Task<bool> ConsentService::report(QString consentType, bool granted) {
    nlohmann::ordered_json body = {{"consentType", consentType.toStdString()},
                                   {"granted", granted},
                                   {"version", kVersion.toStdString()}};
    // The coroutine's own reference keeps the client alive while the request is suspended.
    const std::shared_ptr<ApiClient> api = api_;
    try {
        co_await api->client().post(QStringLiteral("/users/me/consents"), std::move(body));
        co_return true;
    } catch (...) {
        qWarning().noquote() << "[Consent] reporting" << consentType
                             << "failed:" << ApiClient::mapError(std::current_exception()).message();
        co_return false;
    }
}

} // namespace kestrow
