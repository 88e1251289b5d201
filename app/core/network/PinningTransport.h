// The one connection pool both backend clients share.
//
// It never goes through a proxy. With no pins the system's certificate validation decides; with pins, the
// server certificate's SHA-256 fingerprint must be one of them, and a pinned certificate is accepted even
// when the system would not trust it (a self-signed development server, for one).
//
// Once no request has been in flight for a while, the pool lets its connections go: Qt's connection cache
// keeps about 8 KB for every TLS connection it ever made to a host (the peer's certificate and key among
// them) for as long as the cached connection to that host lives, so a client that stays up for days and
// whose server closes idle connections would grow without end.
#pragma once

#include "HttpRequest.h"
#include "HttpResponse.h"

#include <QNetworkAccessManager>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <qcorotask.h>

namespace kestrow {

class PinningTransport {
public:
    // Longer than the pauses between the requests of one thing the user does, so those share connections.
    static constexpr std::chrono::milliseconds kIdleBeforeLettingGo = std::chrono::seconds(60);

    // Lowercase hexadecimal SHA-256 fingerprints of DER certificates.
    explicit PinningTransport(QStringList pins,
                              std::chrono::milliseconds idleBeforeLettingGo = kIdleBeforeLettingGo);

    // Any status is a response; failures without one throw HttpError.
    QCoro::Task<HttpResponse> fetch(HttpRequest request);

private:
    QCoro::Task<HttpResponse> exchange(HttpRequest request);

    QNetworkAccessManager manager_;
    QStringList pins_;
    int inFlight_ = 0;
    QTimer idle_;
};

} // namespace kestrow
