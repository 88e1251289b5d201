// What the HTTP client throws: the kind of failure, the request, and the response when there was one.
#pragma once

#include "HttpRequest.h"
#include "HttpResponse.h"

#include <exception>
#include <optional>
#include <string>

namespace kestrow {

class HttpError : public std::exception {
public:
    enum class Kind {
        ConnectTimeout,
        ReceiveTimeout,
        // The server's certificate is not one of the pinned ones.
        BadCertificate,
        // A status outside 200–299; the response is attached.
        BadResponse,
        Cancel,
        // Refused, reset, unreachable, name not found, TLS handshake refused.
        ConnectionError,
        Unknown,
    };

    HttpError(Kind kind, HttpRequest request, QString message,
              std::optional<HttpResponse> response = std::nullopt);

    Kind kind() const { return kind_; }
    const HttpRequest& request() const { return request_; }
    const std::optional<HttpResponse>& response() const { return response_; }
    const QString& message() const { return message_; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    Kind kind_;
    HttpRequest request_;
    QString message_;
    std::optional<HttpResponse> response_;
    std::string what_;
};

} // namespace kestrow
