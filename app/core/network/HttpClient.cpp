/*
 * Carries a request through the interceptors to the transport and brings its outcome back past
 * them. The verb methods are prepare followed by send; a caller may run the two steps itself to
 * change the request in between. Within send, a response leaves through delivered, while an error
 * goes to recover, which either gets a response for it from an interceptor or throws it. Errors
 * and responses meet the interceptors in the order they were added, not in reverse.
 */
#include "HttpClient.h"

#include "PinningTransport.h"

namespace kestrow {

// The transport is held by reference and must outlive the client and its running requests.
HttpClient::HttpClient(PinningTransport& transport, Options options)
    : transport_(transport)
    , options_(std::move(options)) {}

void HttpClient::addInterceptor(std::shared_ptr<Interceptor> interceptor) {
    interceptors_.push_back(std::move(interceptor));
}

HttpRequest HttpClient::prepare(QByteArray method, QString path, std::optional<nlohmann::ordered_json> body,
                                QueryParameters query) const {
    HttpRequest request;
    request.method = method.toUpper();
    request.baseUrl = options_.baseUrl;
    request.path = std::move(path);
    request.query = std::move(query);
    // The headers are copied, so what an interceptor changes in one request does not reach the
    // defaults.
    request.headers = options_.headers;
    // Without a body the field stays unset, which differs from a JSON null, sent as the text
    // "null".
    if (body)
        request.body = HttpRequest::encodeJson(*body);
    request.connectTimeout = options_.connectTimeout;
    request.receiveTimeout = options_.receiveTimeout;
    return request;
}

QCoro::Task<HttpResponse> HttpClient::get(QString path, QueryParameters query) {
    co_return co_await send(prepare("GET", std::move(path), std::nullopt, std::move(query)));
}

QCoro::Task<HttpResponse> HttpClient::post(QString path, std::optional<nlohmann::ordered_json> body,
                                           QueryParameters query) {
    co_return co_await send(prepare("POST", std::move(path), std::move(body), std::move(query)));
}

QCoro::Task<HttpResponse> HttpClient::patch(QString path, std::optional<nlohmann::ordered_json> body,
                                            QueryParameters query) {
    co_return co_await send(prepare("PATCH", std::move(path), std::move(body), std::move(query)));
}

QCoro::Task<HttpResponse> HttpClient::del(QString path, std::optional<nlohmann::ordered_json> body,
                                          QueryParameters query) {
    co_return co_await send(prepare("DELETE", std::move(path), std::move(body), std::move(query)));
}

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request) {
    for (std::size_t i = 0; i < interceptors_.size(); ++i) {
        Interceptor::RequestStep step = co_await interceptors_[i]->onRequest(std::move(request));
        // A stage that answers by itself ends the walk: later stages and the transport do not see
        // the request, but every onResponse still runs.
        if (auto* response = std::get_if<HttpResponse>(&step))
            co_return delivered(std::move(*response));
        // Recovery starts at the stage that failed, so with three stages an error from index 1 is
        // offered to 1 and 2, not to 0.
        if (auto* error = std::get_if<HttpError>(&step))
            co_return co_await recover(std::move(*error), i);
        request = std::get<HttpRequest>(std::move(step));
    }

    // A coroutine cannot co_await inside a catch block, so the error is stored here and recovered
    // after it.
    std::optional<HttpError> failure;
    try {
        HttpResponse response = co_await transport_.fetch(request);
        if (response.status >= 200 && response.status <= 299)
            co_return delivered(std::move(response));
        failure.emplace(HttpError::Kind::BadResponse, request,
                        QStringLiteral("the server answered with status %1").arg(response.status), response);
    } catch (const HttpError& error) {
        failure = error;
    }
    co_return co_await recover(std::move(*failure), 0);
}

// Hands the error to each interceptor from the given one on; the first to resolve the request wins.
QCoro::Task<HttpResponse> HttpClient::recover(HttpError error, std::size_t fromInterceptor) {
    for (std::size_t i = fromInterceptor; i < interceptors_.size(); ++i) {
        Interceptor::ErrorStep step = co_await interceptors_[i]->onError(std::move(error));
        if (auto* response = std::get_if<HttpResponse>(&step))
            co_return delivered(std::move(*response));
        // The next stage gets the error as this one returned it, and the last version is what the
        // caller catches.
        error = std::get<HttpError>(std::move(step));
    }
    throw error;
}

HttpResponse HttpClient::delivered(HttpResponse response) {
    for (const auto& interceptor : interceptors_)
        interceptor->onResponse(response);
    return response;
}

} // namespace kestrow
