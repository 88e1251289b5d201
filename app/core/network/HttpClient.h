// An HTTP client: base URL, default headers, time-outs and a chain of interceptors over a transport.
//
// Statuses 200–299 are responses; any other status throws HttpError with the response attached, as do
// failures without a response. Bodies are JSON, written as compact text in member order.
#pragma once

#include "HttpError.h"
#include "HttpRequest.h"
#include "HttpResponse.h"
#include "Interceptor.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <qcorotask.h>
#include <vector>

namespace kestrow {

class PinningTransport;

class HttpClient {
public:
    struct Options {
        QString baseUrl;
        HttpHeaders headers;
        std::optional<std::chrono::milliseconds> connectTimeout;
        std::optional<std::chrono::milliseconds> receiveTimeout;
    };

    HttpClient(PinningTransport& transport, Options options);

    void addInterceptor(std::shared_ptr<Interceptor> interceptor);

    QCoro::Task<HttpResponse> get(QString path, QueryParameters query = {});
    QCoro::Task<HttpResponse> post(QString path, std::optional<nlohmann::ordered_json> body = std::nullopt,
                                   QueryParameters query = {});
    QCoro::Task<HttpResponse> patch(QString path, std::optional<nlohmann::ordered_json> body = std::nullopt,
                                    QueryParameters query = {});
    QCoro::Task<HttpResponse> del(QString path, std::optional<nlohmann::ordered_json> body = std::nullopt,
                                  QueryParameters query = {});

    // A request with this client's base URL, headers and time-outs.
    HttpRequest prepare(QByteArray method, QString path,
                        std::optional<nlohmann::ordered_json> body = std::nullopt,
                        QueryParameters query = {}) const;
    // Sends a prepared request through this client's interceptors, whichever client prepared it.
    QCoro::Task<HttpResponse> send(HttpRequest request);

private:
    QCoro::Task<HttpResponse> recover(HttpError error, std::size_t fromInterceptor);
    HttpResponse delivered(HttpResponse response);

    PinningTransport& transport_;
    Options options_;
    std::vector<std::shared_ptr<Interceptor>> interceptors_;
};

} // namespace kestrow
