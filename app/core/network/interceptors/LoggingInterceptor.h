// Writes each request, response and error to the debug console as "[ApiClient] ..." lines.
//
// The "Authorization" value is never written. Bodies are written only in debug builds, and even then
// only the values the log may show (LogMask.h); query parameters are judged the same way.
#pragma once

#include "core/network/Interceptor.h"

namespace kestrow {

class LoggingInterceptor : public Interceptor {
public:
    explicit LoggingInterceptor(bool logBodies);

    QCoro::Task<RequestStep> onRequest(HttpRequest request) override;
    void onResponse(const HttpResponse& response) override;
    QCoro::Task<ErrorStep> onError(HttpError error) override;

private:
    bool logBodies_;
};

} // namespace kestrow
