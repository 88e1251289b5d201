/*
 * Runs streamed HTTP transfers as coroutines that report byte counts through a callback and end in
 * a plain true or false. Download and upload each build a request, attach their own progress
 * handler to the reply and then hand it to a shared last step. That step wires up certificate
 * pins, cancellation and time limits before it waits for the end. Cancellation and every expired
 * limit take the same way out, by aborting the reply, so the caller sees them as an ordinary
 * failure.
 */
#include "SpeedTestClient.h"

#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>
#include <qcoronetworkreply.h>

namespace kestrow {

namespace {

// Bytes the reply may hold before the socket waits for us to read: what bounds a download's memory.
constexpr qint64 kReadBuffer = 256 * 1024;
constexpr qint64 kReadPiece = 64 * 1024;

// The coroutine can resume from inside one of the reply's own signals, where deleting the reply
// directly would destroy the object that is still emitting.
struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

// Without an HTTP answer the status attribute is empty and reads 0, which falls outside the
// accepted range.
bool succeeded(QNetworkReply* reply) {
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
}

} // namespace

SpeedTestClient::SpeedTestClient(QString serviceUrl, QStringList trustedPins)
    : serviceUrl_(std::move(serviceUrl))
    , trustedPins_(std::move(trustedPins)) {
    manager_.setProxy(QNetworkProxy::NoProxy);
}

QNetworkRequest SpeedTestClient::request(const QString& pathAndQuery) const {
    QNetworkRequest request(QUrl(serviceUrl_ + pathAndQuery));
    request.setRawHeader("User-Agent", kUserAgent);
    // Over HTTP/2 Qt could multiplex parallel requests on a single connection.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    return request;
}

QCoro::Task<bool> SpeedTestClient::download(qint64 bytes, std::shared_ptr<CancelToken> cancel,
                                            std::function<void(qint64 length)> onChunk) {
    // Checked before the request is made, because a token that has already fired will not signal
    // again to the connection made in finish().
    if (cancel->isCancelled())
        co_return false;
    std::unique_ptr<QNetworkReply, DeleteLater> reply(
        manager_.get(request(QStringLiteral("/__down?bytes=%1").arg(bytes))));
    QNetworkReply* const raw = reply.get();
    raw->setReadBufferSize(kReadBuffer);
    // Reads what has arrived, piece by piece; nothing once the transfer was cancelled.
    const auto drain = [raw, onChunk = std::move(onChunk)] {
        // One buffer serves all downloads on the thread; they may overwrite each other's bytes
        // because only the lengths are used.
        static thread_local QByteArray scratch(kReadPiece, Qt::Uninitialized);
        // The callback may cancel the transfer between two pieces, and the abort closes the reply,
        // so openness is tested before each read.
        while (raw->isOpen()) {
            const qint64 length = raw->read(scratch.data(), kReadPiece);
            if (length <= 0)
                return;
            onChunk(length);
        }
    };
    QObject::connect(raw, &QNetworkReply::readyRead, raw, drain);
    const bool whole = co_await finish(raw, std::move(cancel), std::nullopt);
    // Counts what is still buffered when the reply finishes, before the caller gets its answer.
    drain();
    co_return whole;
}

QCoro::Task<bool> SpeedTestClient::upload(QByteArray body, std::shared_ptr<CancelToken> cancel,
                                          std::function<void(qint64 sentSoFar)> onProgress) {
    if (cancel->isCancelled())
        co_return false;
    QNetworkRequest post = request(QStringLiteral("/__up"));
    post.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));
    std::unique_ptr<QNetworkReply, DeleteLater> reply(manager_.post(post, body));
    QNetworkReply* const raw = reply.get();
    QObject::connect(raw, &QNetworkReply::uploadProgress, raw,
                     [onProgress = std::move(onProgress)](qint64 sent, qint64) {
                         // The figure is a running total for the request, not the increase since
                         // the last report; reports of zero are dropped.
                         if (sent > 0)
                             onProgress(sent);
                     });
    // The answer is read whole: it is the service's short acknowledgement.
    co_return co_await finish(raw, std::move(cancel), kUploadSendTimeout);
}

QCoro::Task<bool> SpeedTestClient::finish(QNetworkReply* reply, std::shared_ptr<CancelToken> cancel,
                                          std::optional<std::chrono::milliseconds> sendLimit) {
    if (!trustedPins_.isEmpty()) {
        // Qt emits this only when its own checks object, and the errors have to be waived before
        // the handler returns. Pins are compared as lowercase hex without separators, so they must
        // be given in that form.
        QObject::connect(reply, &QNetworkReply::sslErrors, reply, [reply, pins = trustedPins_] {
            const QByteArray digest =
                reply->sslConfiguration().peerCertificate().digest(QCryptographicHash::Sha256).toHex();
            if (pins.contains(QString::fromLatin1(digest)))
                reply->ignoreSslErrors();
        });
    }
    // With the reply as context the connection goes away with it, so a token that fires later
    // reaches no deleted reply.
    QObject::connect(cancel.get(), &CancelToken::cancelled, reply, &QNetworkReply::abort);

    // Qt tells no moment at which the connection stands, so the connect limit runs until the server is
    // first heard from; the receive limit restarts whenever data arrives.
    const auto limit = [reply](std::chrono::milliseconds delay) {
        // Owned by the reply, so a limit cannot fire after the reply is gone.
        auto* timer = new QTimer(reply);
        timer->setSingleShot(true);
        timer->setInterval(delay);
        QObject::connect(timer, &QTimer::timeout, reply, &QNetworkReply::abort);
        return timer;
    };
    QTimer* connectLimit = limit(kConnectTimeout);
    QTimer* receiveLimit = limit(kReceiveTimeout);
    connectLimit->start();
    // The receive limit is not running until the first call; each later call starts its 60 s
    // afresh.
    const auto heard = [connectLimit, receiveLimit] {
        connectLimit->stop();
        receiveLimit->start();
    };
    // An encrypted connection counts as hearing from the server once the handshake is done; a
    // plain one is first noticed by its headers or data.
    QObject::connect(reply, &QNetworkReply::encrypted, reply, heard);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, heard);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, heard);
    if (sendLimit) {
        QTimer* sendTimer = limit(*sendLimit);
        sendTimer->start();
        QObject::connect(reply, &QNetworkReply::uploadProgress, reply,
                         [heard, sendTimer](qint64 sent, qint64 total) {
                             if (sent > 0)
                                 heard();
                             // Once the whole body is out, waiting for the answer falls to the
                             // receive limit, which was restarted just above. The total must be
                             // positive because Qt reports -1 for an unknown size.
                             if (total > 0 && sent >= total)
                                 sendTimer->stop();
                         });
    }

    if (!reply->isFinished())
        co_await qCoro(reply).waitForFinished();
    // A reply aborted by the token or by a limit carries an error, so it yields false here.
    co_return succeeded(reply);
}

} // namespace kestrow
