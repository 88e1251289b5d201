/*
 * Builds the final URL and the body bytes of a request. Base URL and path are joined as they
 * stand, so one of them has to bring the slash.
 */
#include "HttpRequest.h"

#include <QStringList>

namespace kestrow {

QUrl HttpRequest::url() const {
    const bool absolute =
        path.startsWith(QStringLiteral("http://")) || path.startsWith(QStringLiteral("https://"));
    QUrl url(absolute ? path : baseUrl + path);
    // A non-empty list replaces a query already in path; an empty one leaves it.
    if (!query.isEmpty()) {
        QStringList pairs;
        for (const auto& [name, value] : query)
            pairs << QString::fromLatin1(QUrl::toPercentEncoding(name) + '=' +
                                         QUrl::toPercentEncoding(value));
        url.setQuery(pairs.join(u'&'), QUrl::StrictMode);
    }
    return url;
}

QByteArray HttpRequest::encodeJson(const nlohmann::ordered_json& value) {
    // Invalid UTF-8 is written as the replacement character; the default handler would throw.
    const std::string text = value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

} // namespace kestrow
