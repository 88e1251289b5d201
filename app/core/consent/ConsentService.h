// The user's consent to the terms and to crash reports: kept in the preference store, applied to the
// crash reporter, and reported to the backend once there is a session to report it with.
//
// Reports that fail are not retried at once; "consent_synced" stays false and the next start (or consent
// gate) sends all three again, so the user is never asked twice because the network was down.
#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <qcorotask.h>

namespace kestrow {

class ApiClient;
class PreferenceStore;

class ConsentService {
public:
    // Raising it sends every user through the consent gate again at the next start.
    static inline const QString kVersion = QStringLiteral("2026-06");

    static inline const QString kTermsAcceptedKey = QStringLiteral("terms_accepted");
    static inline const QString kCrashConsentKey = QStringLiteral("crash_consent");
    static inline const QString kVersionKey = QStringLiteral("consent_version");
    static inline const QString kSyncedKey = QStringLiteral("consent_synced");

    ConsentService(PreferenceStore& preferences, std::shared_ptr<ApiClient> api);

    // No acceptance of the terms, or an acceptance of another version.
    bool needsReConsent() const;
    // Accepts the terms of this version locally, not yet reported. False when the preference file could
    // not be written, in which case the gate is shown again at the next start.
    bool save(bool crashConsent);
    bool crashConsent() const;
    // Stores and applies the choice, then reports it as "analytics"; a failed report is not retried.
    QCoro::Task<> setCrashConsent(bool value);
    // Without a value, the stored choice.
    void applyCrashConsent(std::optional<bool> value = std::nullopt) const;
    // Reports terms, privacy policy and analytics when "consent_synced" is exactly false. Never throws.
    QCoro::Task<> syncToBackend();

private:
    // True when the backend answered 2xx.
    QCoro::Task<bool> report(QString consentType, bool granted);

    PreferenceStore& preferences_;
    std::shared_ptr<ApiClient> api_;
};

} // namespace kestrow
