/*
 * Sends HTTP requests through one shared QNetworkAccessManager and turns each outcome into an
 * HttpResponse or a thrown HttpError. fetch counts the requests in flight around exchange, and the
 * idle timer runs from the moment that count returns to zero. Within exchange, the pin checks,
 * both time limits and the cancel token act through signals of the reply and record why it was
 * stopped. Once the reply finishes, that record takes precedence over Qt's own error code, and a
 * reply with a status is decoded by its content type.
 */
#include "PinningTransport.h"

#include "HttpError.h"
#include "core/utils/JsonText.h"

#include <QNetworkProxy>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <memory>
#include <qcoronetworkreply.h>

namespace kestrow {

namespace {

// The coroutine may be resumed from within the reply's own finished signal, so deleting the reply
// there directly would destroy an object still on the call stack.
struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

// toHex yields lowercase digits without separators and the pins are compared as exact strings, so
// a pin in uppercase or with colons never matches.
QString fingerprint(const QSslCertificate& certificate) {
    return QString::fromLatin1(certificate.digest(QCryptographicHash::Sha256).toHex());
}

// Why a reply was stopped by us, or refused for a pin, rather than failing on its own.
enum class AbortReason { None, ConnectTimeout, ReceiveTimeout, Cancel, PinMismatch };

// The recorded reason is judged first because abort() makes Qt report OperationCanceledError
// whatever the cause: a connect time-out would otherwise come out as Cancel.
HttpError::Kind kindOf(QNetworkReply::NetworkError error, AbortReason reason) {
    switch (reason) {
    case AbortReason::ConnectTimeout:
        return HttpError::Kind::ConnectTimeout;
    case AbortReason::ReceiveTimeout:
        return HttpError::Kind::ReceiveTimeout;
    case AbortReason::Cancel:
        return HttpError::Kind::Cancel;
    case AbortReason::PinMismatch:
        return HttpError::Kind::BadCertificate;
    case AbortReason::None:
        break;
    }
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::SslHandshakeFailedError:
        return HttpError::Kind::ConnectionError;
    case QNetworkReply::TimeoutError:
        return HttpError::Kind::ReceiveTimeout;
    case QNetworkReply::OperationCanceledError:
        return HttpError::Kind::Cancel;
    default:
        return HttpError::Kind::Unknown;
    }
}

// A substring test, so "application/problem+json; charset=utf-8" counts as JSON too.
bool declaresJson(const QByteArray& contentType) {
    return contentType.toLower().contains("json");
}

} // namespace

PinningTransport::PinningTransport(QStringList pins, std::chrono::milliseconds idleBeforeLettingGo)
    : pins_(std::move(pins)) {
    manager_.setProxy(QNetworkProxy::NoProxy);
    idle_.setSingleShot(true);
    idle_.setInterval(idleBeforeLettingGo);
    QObject::connect(&idle_, &QTimer::timeout, &manager_, &QNetworkAccessManager::clearConnectionCache);
}

// Awaits exchange rather than returning its task, so the guard lives until the exchange is over.
// With two overlapping requests the count goes 2, 1, 0, and the idle timer starts at the second
// ending.
QCoro::Task<HttpResponse> PinningTransport::fetch(HttpRequest request) {
    ++inFlight_;
    idle_.stop();
    // Ends the count however the exchange ends, by an answer or by a thrown HttpError.
    const auto settled = qScopeGuard([this] {
        if (--inFlight_ == 0)
            idle_.start();
    });
    co_return co_await exchange(std::move(request));
}

QCoro::Task<HttpResponse> PinningTransport::exchange(HttpRequest request) {
    // The connection to the token's signal further down catches a cancellation from then on, so an
    // earlier one has to be found here, before anything is sent.
    if (request.cancelToken && request.cancelToken->isCancelled())
        throw HttpError(HttpError::Kind::Cancel, request, QStringLiteral("request cancelled"));

    QNetworkRequest networkRequest(request.url());
    for (const auto& [name, value] : request.headers.entries())
        networkRequest.setRawHeader(name, value);

    std::unique_ptr<QNetworkReply, DeleteLater> reply(
        manager_.sendCustomRequest(networkRequest, request.method, request.body.value_or(QByteArray())));
    QNetworkReply* const raw = reply.get();
    // Shared with the signal handlers, which belong to the reply and can outlive this coroutine's
    // frame until the deferred deletion runs.
    auto reason = std::make_shared<AbortReason>(AbortReason::None);
    const auto abortFor = [raw, reason](AbortReason why) {
        // The first reason stands, and it is stored before abort(), which can finish the reply at
        // once.
        if (*reason == AbortReason::None)
            *reason = why;
        raw->abort();
    };

    if (!pins_.isEmpty()) {
        const QStringList pins = pins_;
        QObject::connect(raw, &QNetworkReply::sslErrors, raw, [raw, pins, reason](const QList<QSslError>&) {
            // ignoreSslErrors has to be called while this signal is being handled. Without it Qt
            // fails the handshake itself, so a mismatch needs just the reason and no abort.
            if (pins.contains(fingerprint(raw->sslConfiguration().peerCertificate())))
                raw->ignoreSslErrors();
            else
                *reason = AbortReason::PinMismatch;
        });
        // A certificate the system trusts raises no sslErrors, so its pin is checked here.
        QObject::connect(raw, &QNetworkReply::encrypted, raw, [raw, pins, abortFor] {
            if (!pins.contains(fingerprint(raw->sslConfiguration().peerCertificate())))
                abortFor(AbortReason::PinMismatch);
        });
    }

    // Qt reports no moment at which the connection stands (requestSent arrives with the response), so
    // both limits start with the request: the connect limit ends at the TLS handshake or the first sign
    // of the server, the receive limit restarts whenever data arrives. A plain-HTTP server that answers
    // later than the connect limit therefore counts as a connect time-out; both are network errors.
    auto* connectTimer = new QTimer(raw);
    auto* receiveTimer = new QTimer(raw);
    connectTimer->setSingleShot(true);
    receiveTimer->setSingleShot(true);
    QObject::connect(connectTimer, &QTimer::timeout, raw,
                     [abortFor] { abortFor(AbortReason::ConnectTimeout); });
    QObject::connect(receiveTimer, &QTimer::timeout, raw,
                     [abortFor] { abortFor(AbortReason::ReceiveTimeout); });
    // With a receive limit of 30 s, data arriving at 20 s moves the deadline to 50 s.
    const auto dataArrived = [connectTimer, receiveTimer, receive = request.receiveTimeout] {
        connectTimer->stop();
        if (receive)
            receiveTimer->start(*receive);
    };
    if (request.connectTimeout)
        connectTimer->start(*request.connectTimeout);
    if (request.receiveTimeout)
        receiveTimer->start(*request.receiveTimeout);
    // The handshake ends the connect limit alone; the receive limit keeps running from the start
    // of the request.
    QObject::connect(raw, &QNetworkReply::encrypted, connectTimer, qOverload<>(&QTimer::stop));
    QObject::connect(raw, &QNetworkReply::uploadProgress, raw, [dataArrived](qint64 sent, qint64) {
        if (sent > 0)
            dataArrived();
    });
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, dataArrived);
    QObject::connect(raw, &QNetworkReply::readyRead, raw, dataArrived);
    if (request.cancelToken)
        QObject::connect(request.cancelToken.get(), &CancelToken::cancelled, raw,
                         [abortFor] { abortFor(AbortReason::Cancel); });

    co_await qCoro(raw).waitForFinished();
    connectTimer->stop();
    receiveTimer->stop();

    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A recorded reason fails the request even when a status has arrived, as when the receive
    // limit expires halfway through a 200 body. Without one, a status is enough: Qt flags a 404 as
    // an error, yet it is returned as a response.
    if (*reason != AbortReason::None || !status.isValid()) {
        throw HttpError(kindOf(raw->error(), *reason), request, raw->errorString());
    }

    HttpResponse response;
    response.status = status.toInt();
    for (const auto& [name, value] : raw->rawHeaderPairs())
        response.headers.set(name, value);
    response.rawBody = raw->readAll();
    response.request = request;
    if (declaresJson(response.headers.value("Content-Type"))) {
        // An empty body declared as JSON, as a 204 may have, leaves data null instead of failing
        // to parse.
        if (!response.rawBody.trimmed().isEmpty()) {
            response.data = parseJsonText(response.rawBody);
            if (response.data.is_discarded())
                throw HttpError(HttpError::Kind::Unknown, request,
                                QStringLiteral("response body is not valid JSON"));
        }
    } else {
        response.data = QString::fromUtf8(response.rawBody).toStdString();
    }
    co_return response;
}

} // namespace kestrow
