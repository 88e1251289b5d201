// The configuration record: API base URL, request-signing key, certificate pins, the social sign-in
// providers, the speed test's service and latency target, and the debug switch.
//
// Its values are fixed when the client is built (see cmake/BuildSettings.cmake); nothing reads them from
// disk or the environment. There is exactly one per process: initialize() creates it, instance() reads it,
// and a second initialize() is a programming error.
#pragma once

#include <QString>
#include <QStringList>
#include <stdexcept>

namespace kestrow {

// Where the desktop client signs in with one provider's OpenID code flow.
struct OAuthClientConfig {
    QString clientId;
    QString authorizeUrl;
    QString tokenUrl;
    // The registered https page that hands the answer on to the loopback listener; empty when the
    // provider returns to loopback itself.
    QString redirectUrl;

    // A build without a client id offers no sign-in with this provider.
    bool configured() const { return !clientId.isEmpty(); }
};

// What the speed test measures against: a speed-test service's origin (it serves GET /__down and
// POST /__up) and the host and port whose TCP connects it times.
struct SpeedTestConfig {
    QString serviceUrl;
    QString latencyHost;
    quint16 latencyPort = 0;
};

class AppConfig {
public:
    QString apiBaseUrl;
    bool isDebug = false;
    QString signingSecret;
    // Lowercase hexadecimal SHA-256 fingerprints of DER server certificates; empty switches pinning off.
    QStringList certSha256Pins;
    OAuthClientConfig google;
    OAuthClientConfig apple;
    SpeedTestConfig speedTest;

    // The values this client was built with.
    static AppConfig fromBuild();

    static const AppConfig& initialize();
    // For tests that talk to their own servers; still at most once per process.
    static const AppConfig& initialize(AppConfig config);
    static const AppConfig& instance();
    static bool isInitialized();
};

class AppConfigError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

} // namespace kestrow
