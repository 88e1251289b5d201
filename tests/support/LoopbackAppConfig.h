// The configuration record of a test process whose backend is a server on loopback: its base URL, a
// fixed signing key the test can recompute signatures with, and bodies logged so log checks see them.
#pragma once

#include "TestHttpServer.h"
#include "core/config/AppConfig.h"

namespace kestrow::testing {

inline const QString kTestSigningSecret = QString("0123456789abcdef").repeated(8);

// Once per process, before the first ApiClient is built.
inline void initializeAppConfigFor(const TestHttpServer& server) {
    AppConfig config;
    config.apiBaseUrl = server.baseUrl().toString() + "/api/v1";
    config.signingSecret = kTestSigningSecret;
    config.isDebug = true;
    AppConfig::initialize(config);
}

// Once per process, for tests whose backend is never contacted: its address answers nothing.
inline void initializeAppConfigWithoutBackend() {
    AppConfig config;
    config.apiBaseUrl = "http://127.0.0.1:9/api/v1";
    config.signingSecret = kTestSigningSecret;
    AppConfig::initialize(config);
}

} // namespace kestrow::testing
