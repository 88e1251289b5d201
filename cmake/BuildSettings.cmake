# Deployment values of the client. They are build settings, never files in the repository: `./dev build`
# generates a development signing key and certificate under build/dev/ and passes them in here.

set(KESTROW_API_BASE_URL "https://127.0.0.1:8443/api/v1" CACHE STRING
    "HTTPS base URL of the service's REST API; its path must end in /api/v1")
set(KESTROW_SIGNING_SECRET_FILE "" CACHE FILEPATH
    "File holding the request-signing key: 128 lowercase hexadecimal characters")
set(KESTROW_CERT_SHA256_PINS "" CACHE STRING
    "Semicolon-separated lowercase hexadecimal SHA-256 fingerprints of DER server certificates; empty = no pinning")
# Social sign-in: an OpenID code flow in the system browser for each provider. The defaults are the
# devserver's stand-in on the default API address; an empty client id leaves the provider out of the build.
set(KESTROW_GOOGLE_CLIENT_ID "kestrow-desktop.apps.kestrow.dev" CACHE STRING
    "OAuth client id of the desktop client at Google; empty = no Google sign-in")
set(KESTROW_GOOGLE_AUTHORIZE_URL "https://127.0.0.1:8443/oauth/google/authorize" CACHE STRING
    "Google's authorisation endpoint")
set(KESTROW_GOOGLE_TOKEN_URL "https://127.0.0.1:8443/oauth/google/token" CACHE STRING
    "Google's token endpoint")
set(KESTROW_APPLE_CLIENT_ID "dev.kestrow.desktop" CACHE STRING
    "Services id of the desktop client at Apple; empty = no Sign in with Apple")
set(KESTROW_APPLE_AUTHORIZE_URL "https://127.0.0.1:8443/oauth/apple/authorize" CACHE STRING
    "Apple's authorisation endpoint")
set(KESTROW_APPLE_TOKEN_URL "https://127.0.0.1:8443/oauth/apple/token" CACHE STRING
    "Apple's token endpoint")
set(KESTROW_APPLE_REDIRECT_URL "https://127.0.0.1:8443/oauth/apple/return" CACHE STRING
    "The service's https page registered with Apple, which hands the answer on to the client on loopback")
# The speed test measures against a public speed-test service (GET /__down, POST /__up) and times TCP
# connects to a latency target; a development build points all three at the devserver.
set(KESTROW_SPEED_TEST_URL "https://speed.cloudflare.com" CACHE STRING
    "HTTPS origin of the speed-test service, without a path")
set(KESTROW_LATENCY_HOST "1.1.1.1" CACHE STRING
    "Host the speed test times TCP connects to")
set(KESTROW_LATENCY_PORT "443" CACHE STRING
    "Port the speed test times TCP connects to")
option(KESTROW_DEBUG "Debug switch of the client (logs request and response bodies)" OFF)
set(KESTROW_BUILD_NUMBER "1" CACHE STRING
    "Build number shown after the version (\"v0.1.0 (42)\"); release builds count it up")
if(NOT KESTROW_BUILD_NUMBER MATCHES "^[0-9]+$")
    message(FATAL_ERROR "KESTROW_BUILD_NUMBER must be a whole number, got '${KESTROW_BUILD_NUMBER}'")
endif()

if(NOT KESTROW_API_BASE_URL MATCHES "^https://.+/api/v1$")
    message(FATAL_ERROR "KESTROW_API_BASE_URL must be an https URL ending in /api/v1, got '${KESTROW_API_BASE_URL}'")
endif()

if(NOT KESTROW_SPEED_TEST_URL MATCHES "^https://[^/]+$")
    message(FATAL_ERROR "KESTROW_SPEED_TEST_URL must be an https origin without a path, got '${KESTROW_SPEED_TEST_URL}'")
endif()
if(KESTROW_LATENCY_HOST STREQUAL "")
    message(FATAL_ERROR "KESTROW_LATENCY_HOST must name a host")
endif()
if(NOT KESTROW_LATENCY_PORT MATCHES "^[0-9]+$" OR KESTROW_LATENCY_PORT LESS 1 OR KESTROW_LATENCY_PORT GREATER 65535)
    message(FATAL_ERROR "KESTROW_LATENCY_PORT must be a port from 1 to 65535, got '${KESTROW_LATENCY_PORT}'")
endif()

if(KESTROW_SIGNING_SECRET_FILE STREQUAL "")
    message(FATAL_ERROR "KESTROW_SIGNING_SECRET_FILE is not set; `./dev build` generates a development key")
endif()
file(READ "${KESTROW_SIGNING_SECRET_FILE}" KESTROW_SIGNING_SECRET)
string(STRIP "${KESTROW_SIGNING_SECRET}" KESTROW_SIGNING_SECRET)
if(NOT KESTROW_SIGNING_SECRET MATCHES "^[0-9a-f]+$")
    message(FATAL_ERROR "${KESTROW_SIGNING_SECRET_FILE} must hold lowercase hexadecimal characters only")
endif()
string(LENGTH "${KESTROW_SIGNING_SECRET}" _secret_length)
if(NOT _secret_length EQUAL 128)
    message(FATAL_ERROR "${KESTROW_SIGNING_SECRET_FILE} must hold 128 hexadecimal characters, not ${_secret_length}")
endif()
# A changed key must rebuild the configuration record.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${KESTROW_SIGNING_SECRET_FILE}")

foreach(_pin IN LISTS KESTROW_CERT_SHA256_PINS)
    if(NOT _pin MATCHES "^[0-9a-f]+$")
        message(FATAL_ERROR "certificate pin '${_pin}' is not lowercase hexadecimal")
    endif()
    string(LENGTH "${_pin}" _pin_length)
    if(NOT _pin_length EQUAL 64)
        message(FATAL_ERROR "certificate pin '${_pin}' is not a SHA-256 fingerprint (64 hexadecimal characters)")
    endif()
endforeach()
