/*
 * Builds the configuration from compile-time macros and keeps one copy for the life of the
 * process. The initialize() without arguments passes fromBuild() to the overload that fills the
 * slot, and instance() reads that slot, throwing AppConfigError until it is filled. A test can
 * hand its own record to the same overload instead.
 */
#include "AppConfig.h"

#include "AppConfigValues.h"

#include <memory>

namespace kestrow {

namespace {

// Empty until initialize() succeeds. The record is const and the filled pointer is not replaced,
// so references handed out stay valid until static objects are destroyed.
std::unique_ptr<const AppConfig>& slot() {
    static std::unique_ptr<const AppConfig> config;
    return config;
}

} // namespace

AppConfig AppConfig::fromBuild() {
    AppConfig config;
    config.apiBaseUrl = QStringLiteral(KESTROW_API_BASE_URL);
    config.isDebug = KESTROW_DEBUG;
    config.signingSecret = QStringLiteral(KESTROW_SIGNING_SECRET);
    // Empty parts are dropped: "aa;;bb;" gives two pins, and an empty macro gives an empty list
    // instead of one blank pin.
    config.certSha256Pins = QStringLiteral(KESTROW_CERT_SHA256_PINS).split(u';', Qt::SkipEmptyParts);
    config.google = {.clientId = QStringLiteral(KESTROW_GOOGLE_CLIENT_ID),
                     .authorizeUrl = QStringLiteral(KESTROW_GOOGLE_AUTHORIZE_URL),
                     .tokenUrl = QStringLiteral(KESTROW_GOOGLE_TOKEN_URL),
                     .redirectUrl = {}};
    config.apple = {.clientId = QStringLiteral(KESTROW_APPLE_CLIENT_ID),
                    .authorizeUrl = QStringLiteral(KESTROW_APPLE_AUTHORIZE_URL),
                    .tokenUrl = QStringLiteral(KESTROW_APPLE_TOKEN_URL),
                    .redirectUrl = QStringLiteral(KESTROW_APPLE_REDIRECT_URL)};
    config.speedTest = {.serviceUrl = QStringLiteral(KESTROW_SPEED_TEST_URL),
                        .latencyHost = QStringLiteral(KESTROW_LATENCY_HOST),
                        .latencyPort = quint16(KESTROW_LATENCY_PORT)};
    return config;
}

const AppConfig& AppConfig::initialize() {
    return initialize(fromBuild());
}

const AppConfig& AppConfig::initialize(AppConfig config) {
    if (slot())
        throw AppConfigError("AppConfig is already initialised");
    slot() = std::make_unique<const AppConfig>(std::move(config));
    return *slot();
}

const AppConfig& AppConfig::instance() {
    if (!slot())
        throw AppConfigError("AppConfig is read before it was initialised");
    return *slot();
}

bool AppConfig::isInitialized() {
    return slot() != nullptr;
}

} // namespace kestrow
