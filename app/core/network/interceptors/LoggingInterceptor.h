// Writes each request, response and error to the debug console as "[ApiClient] ..." lines.
//
// The "Authorization" value is never written. Bodies are written only in debug builds, and even then the
// values of members that carry secrets (passwords, tokens, codes) are masked.
#pragma once

#include "core/network/Interceptor.h"

namespace kestrow {

class LoggingInterceptor : public Interceptor {
public:
    explicit LoggingInterceptor(bool logBodies);

    QCoro::Task<RequestStep> onRequest(HttpRequest request) override;
    void onResponse(const HttpResponse& response) override;
    QCoro::Task<ErrorStep> onError(HttpError error) override;

    // The body as logged: JSON with secret members masked, or the raw text.
    static QString maskedBody(const QByteArray& body);

private:
    bool logBodies_;
};

} // namespace kestrow
