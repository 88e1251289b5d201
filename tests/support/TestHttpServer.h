// A real HTTP or HTTPS server on 127.0.0.1 for integration tests: it answers from a route table the test
// fills and records every request it receives, so tests can check what a client really put on the wire.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>
#include <functional>
#include <memory>

namespace kestrow::testing {

struct RecordedRequest {
    QByteArray method;
    // The request-target as sent, percent-encoding untouched, split at the first '?'.
    QByteArray path;
    QByteArray query;
    // Names keep their case. The HTTP parser keeps headers sorted by name (case-insensitively), so the
    // order between different names is not the wire order; repeated names keep their order.
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // The client's end of the connection the request came on: requests on one connection share it.
    quint16 clientPort = 0;

    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
};

struct CannedResponse {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    // Answering late happens on the server's side, so clients see a slow server, not a slow network.
    int delayMs = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
};

class TestHttpServer {
public:
    enum class Tls { Off, SelfSigned };

    explicit TestHttpServer(Tls tls = Tls::Off);
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    QUrl baseUrl() const;
    quint16 port() const;
    // Lowercase hexadecimal SHA-256 of the certificate's DER bytes; empty without TLS.
    QByteArray certificateSha256() const;

    using Handler = std::function<CannedResponse(const RecordedRequest&)>;
    // Paths match exactly and undecoded, without the query. Handlers run on the server's threads.
    void route(const QByteArray& method, const QByteArray& path, Handler handler);
    void route(const QByteArray& method, const QByteArray& path, CannedResponse fixed);

    QList<RecordedRequest> requests() const;
    int count(const QByteArray& method, const QByteArray& path) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kestrow::testing
