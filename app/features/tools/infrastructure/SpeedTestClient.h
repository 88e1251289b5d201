// The speed test's own HTTP client, apart from the backend's: the speed-test service's download and
// upload paths, read and written as streams so that no body is ever held whole.
//
// It never goes through a proxy (that would measure the proxy) and opens one HTTP/1.1 connection per
// request in flight, so parallel transfers are parallel connections. The system's certificate checks
// decide, and a certificate whose SHA-256 fingerprint is one of the trusted pins is accepted as well
// (the development server's own). Each transfer ends at once when its cancel token fires.
#pragma once

#include "core/network/CancelToken.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcorotask.h>

class QNetworkReply;

namespace kestrow {

class SpeedTestClient {
public:
    // Until the server is first heard from.
    static constexpr std::chrono::milliseconds kConnectTimeout{10'000};
    // Between two arrivals of data.
    static constexpr std::chrono::milliseconds kReceiveTimeout{60'000};
    // For an upload's whole body to go out.
    static constexpr std::chrono::milliseconds kUploadSendTimeout{15'000};

    static inline const QByteArray kUserAgent =
        "Mozilla/5.0 (Linux; Android 13) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Mobile "
        "Safari/537.36";

    // serviceUrl: the service's origin, e.g. "https://speed.example".
    SpeedTestClient(QString serviceUrl, QStringList trustedPins);

    // GET /__down?bytes=N. onChunk gets the length of each piece of the body as it is read; the bytes
    // themselves are dropped. True when the whole body of a 2xx answer arrived.
    QCoro::Task<bool> download(qint64 bytes, std::shared_ptr<CancelToken> cancel,
                               std::function<void(qint64 length)> onChunk);
    // POST /__up with the body. onProgress gets the bytes of the body sent so far. True for a 2xx answer.
    QCoro::Task<bool> upload(QByteArray body, std::shared_ptr<CancelToken> cancel,
                             std::function<void(qint64 sentSoFar)> onProgress);

private:
    QNetworkRequest request(const QString& pathAndQuery) const;
    QCoro::Task<bool> finish(QNetworkReply* reply, std::shared_ptr<CancelToken> cancel,
                             std::optional<std::chrono::milliseconds> sendLimit);

    QString serviceUrl_;
    QStringList trustedPins_;
    QNetworkAccessManager manager_;
};

} // namespace kestrow
