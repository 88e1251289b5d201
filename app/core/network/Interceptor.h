// A stage every request of a client passes through, in the order the interceptors were added.
//
// onRequest passes the request on (possibly changed), resolves it with a response of its own, or fails
// it; onError passes the error on or resolves the request after all. The defaults pass everything on.
#pragma once

#include "HttpError.h"
#include "HttpRequest.h"
#include "HttpResponse.h"

#include <qcorotask.h>
#include <variant>

namespace kestrow {

class Interceptor {
public:
    // Next stage with this request | resolved with this response | failed with this error.
    using RequestStep = std::variant<HttpRequest, HttpResponse, HttpError>;
    // Next stage with this error | resolved with this response.
    using ErrorStep = std::variant<HttpError, HttpResponse>;

    virtual ~Interceptor() = default;

    virtual QCoro::Task<RequestStep> onRequest(HttpRequest request) { co_return request; }
    virtual void onResponse(const HttpResponse&) {}
    virtual QCoro::Task<ErrorStep> onError(HttpError error) { co_return error; }
};

} // namespace kestrow
