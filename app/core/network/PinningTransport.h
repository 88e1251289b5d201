// The one connection pool both backend clients share.
//
// It never goes through a proxy. With no pins the system's certificate validation decides; with pins, the
// server certificate's SHA-256 fingerprint must be one of them, and a pinned certificate is accepted even
// when the system would not trust it (a self-signed development server, for one).
#pragma once

#include "HttpRequest.h"
#include "HttpResponse.h"

#include <QNetworkAccessManager>
#include <QStringList>
#include <qcorotask.h>

namespace kestrow {

class PinningTransport {
public:
    // Lowercase hexadecimal SHA-256 fingerprints of DER certificates.
    explicit PinningTransport(QStringList pins);

    // Any status is a response; failures without one throw HttpError.
    QCoro::Task<HttpResponse> fetch(HttpRequest request);

private:
    QNetworkAccessManager manager_;
    QStringList pins_;
};

} // namespace kestrow
