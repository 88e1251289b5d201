/*
 * Sets up two HTTP clients over one pinned transport and turns what their calls throw into a
 * Failure. The constructor installs the interceptors in the order requests have to meet them; the
 * main client's headers and time-outs are worked out once there and go into each request it
 * prepares. On the way back, mapError sorts an exception by kind, then by status, and takes the
 * wording for most statuses from extractMessage, which accepts a text or a list of texts through
 * messageOf.
 */
#include "ApiClient.h"

#include "HttpError.h"
#include "core/config/AppConfig.h"
#include "core/config/AppVersion.h"
#include "core/device/PlatformWord.h"
#include "core/network/interceptors/AuthInterceptor.h"
#include "core/network/interceptors/LoggingInterceptor.h"
#include "core/network/interceptors/SigningInterceptor.h"
#include "core/storage/SecureStorage.h"

#include <QLocale>
#include <QRegularExpression>

namespace kestrow {

namespace {

using json = nlohmann::ordered_json;
using namespace std::chrono_literals;

const QString kGenericMessage = QStringLiteral("An error occurred.");
const QString kTooManyRequests = QStringLiteral("Too many requests. Please wait a moment and try again.");

// A non-empty text as it is, or a non-empty list of items trimmed, joined by ". " and capitalised.
std::optional<QString> messageOf(const json& value) {
    if (value.is_string()) {
        QString text = QString::fromStdString(value.get<std::string>());
        return text.isEmpty() ? std::nullopt : std::optional(text);
    }
    if (!value.is_array() || value.empty())
        return std::nullopt;
    QStringList items;
    for (const json& item : value) {
        // An item that is no string is written as its JSON text, so ["too short ", 42] ends as
        // "Too short. 42".
        const QString text = (item.is_string() ? QString::fromStdString(item.get<std::string>())
                                               : QString::fromStdString(item.dump()))
                                 .trimmed();
        if (!text.isEmpty())
            items << text;
    }
    QString joined = items.join(QStringLiteral(". "));
    // A list of blank items leaves nothing to join, and joined[0] below needs at least one
    // character.
    if (joined.isEmpty())
        return std::nullopt;
    joined[0] = joined[0].toUpper();
    return joined;
}

} // namespace

// Both clients keep a reference to transport_, so it must stay declared before them: members are
// built in declaration order and destroyed in reverse.
ApiClient::ApiClient(std::shared_ptr<SecureStorage> storage)
    : storage_(std::move(storage))
    , transport_(AppConfig::instance().certSha256Pins)
    , refreshClient_(transport_, HttpClient::Options{})
    , client_(transport_, mainOptions()) {
    const AppConfig& config = AppConfig::instance();
    refreshClient_.addInterceptor(std::make_shared<SigningInterceptor>(config.signingSecret));
    client_.addInterceptor(std::make_shared<SigningInterceptor>(config.signingSecret));
    // The refresh client has no base URL, so the refresh address is passed whole. Signing is added
    // before this stage and logging after it, so the logger meets the request as both have left
    // it.
    client_.addInterceptor(std::make_shared<AuthInterceptor>(
        storage_, refreshClient_, config.apiBaseUrl + QStringLiteral("/auth/refresh")));
    client_.addInterceptor(std::make_shared<LoggingInterceptor>(config.isDebug));
}

HttpClient::Options ApiClient::mainOptions() {
    HttpClient::Options options;
    options.baseUrl = AppConfig::instance().apiBaseUrl;
    options.connectTimeout = 15s;
    options.receiveTimeout = 30s;
    const QString locale = systemLocaleName();
    options.headers.set("Content-Type", "application/json");
    options.headers.set("Accept", "application/json");
    options.headers.set("X-Client-Locale", locale.toUtf8());
    // A locale without a region, such as "fr" or "C", sends no country header at all rather than
    // an empty one.
    if (const auto country = deviceCountry(locale))
        options.headers.set("X-Client-Country", country->toUtf8());
    options.headers.set("X-Client-Platform", kPlatformWord);
    options.headers.set("User-Agent", userAgent());
    return options;
}

QByteArray ApiClient::userAgent() {
    return "KestrowVPN/" + appVersion().toUtf8() + " (" + QByteArray(kPlatformWord) + ")";
}

// The locale as the system names it (en_US.UTF-8, fr, C): the first of LC_ALL, LC_MESSAGES and LANG that is
// set, as the C library reads it; Qt's own name when none is.
QString ApiClient::systemLocaleName() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(variable);
        // A variable set to an empty text counts as unset, so an empty LC_ALL falls through to
        // LC_MESSAGES.
        if (!value.isEmpty())
            return value;
    }
    return QLocale::system().name();
}

std::optional<QString> ApiClient::deviceCountry(const QString& localeName) {
    // The two letters must be followed by a delimiter or the end. In zh_Hans_CN, "_Ha" fails
    // because "n" follows, and the search goes on to "_CN".
    static const QRegularExpression region(QStringLiteral("[_-]([A-Za-z]{2})(?:[._@]|$)"));
    const QRegularExpressionMatch match = region.match(localeName);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toUpper();
}

// Tries error.message, then error as a plain text, then the top-level message; a missing or empty
// one falls through to the next. {"error": "Forbidden", "message": "No seats left"} gives
// "Forbidden".
QString ApiClient::extractMessage(const json& body) {
    // A body that was not declared as JSON arrives as a JSON string, so an HTML error page ends
    // here and its markup is not shown to the user.
    if (!body.is_object())
        return kGenericMessage;
    if (const auto error = body.find("error"); error != body.end()) {
        if (error->is_object()) {
            if (const auto nested = error->find("message"); nested != error->end()) {
                if (auto message = messageOf(*nested))
                    return *message;
            }
        }
        if (error->is_string() && !error->get<std::string>().empty())
            return QString::fromStdString(error->get<std::string>());
    }
    if (const auto message = body.find("message"); message != body.end()) {
        if (auto text = messageOf(*message))
            return *text;
    }
    return kGenericMessage;
}

// Rethrowing lets the catch clauses tell the exception's type. The pointer must not be null, and
// an exception other than HttpError, such as one thrown by decode, becomes UnknownFailure.
Failure ApiClient::mapError(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const HttpError& failure) {
        switch (failure.kind()) {
        case HttpError::Kind::ConnectTimeout:
        case HttpError::Kind::ReceiveTimeout:
        case HttpError::Kind::ConnectionError:
            return NetworkFailure();
        // The remaining kinds are judged by their response; a cancelled request that has none ends
        // as UnknownFailure.
        default:
            break;
        }
        if (!failure.response())
            return UnknownFailure();
        const HttpResponse& response = *failure.response();
        const QString message = extractMessage(response.data);
        switch (response.status) {
        case 400:
        case 422:
            return ValidationFailure(message);
        case 401:
            return AuthFailure(message);
        case 403:
            return PermissionFailure(message);
        case 404:
            return NotFoundFailure();
        case 409:
            return ServerFailure(message);
        // The server's own text is passed over here in favour of the fixed wording.
        case 429:
            return ServerFailure(kTooManyRequests);
        default:
            // A 503 keeps the server's message, while an unlisted status below 500, such as 418,
            // drops it.
            return response.status >= 500 ? Failure(ServerFailure(message)) : Failure(UnknownFailure());
        }
    } catch (...) {
        return UnknownFailure();
    }
}

} // namespace kestrow
