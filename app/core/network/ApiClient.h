// The single way App talks to the service's backend.
//
// It owns the main client every feature uses (base URL, client headers, 15 s connect and 30 s receive
// limits; signing, then the bearer token, then logging) and the bare refresh client that only signs,
// used to renew tokens and replay a request after a renewal. mapError turns whatever a call threw into
// the Failure the user sees.
#pragma once

#include "HttpClient.h"
#include "PinningTransport.h"
#include "core/error/Failure.h"

#include <exception>
#include <memory>
#include <optional>

namespace kestrow {

class SecureStorage;

class ApiClient {
public:
    explicit ApiClient(std::shared_ptr<SecureStorage> storage);

    HttpClient& client() { return client_; }

    static Failure mapError(std::exception_ptr error);
    // The user-facing message in an error body; never empty.
    static QString extractMessage(const nlohmann::ordered_json& body);
    // The two-letter region of a locale name such as en_US, en_US.UTF-8 or zh_Hans_CN, upper-cased.
    static std::optional<QString> deviceCountry(const QString& localeName);
    // The system's locale name, as sent in "X-Client-Locale"; read once, when the client is built.
    static QString systemLocaleName();
    // Names this application and its version, so the account's session list can tell this client from a
    // browser (Qt's own default reads as one).
    static QByteArray userAgent();

private:
    static HttpClient::Options mainOptions();

    std::shared_ptr<SecureStorage> storage_;
    PinningTransport transport_;
    HttpClient refreshClient_;
    HttpClient client_;
};

} // namespace kestrow
