/*
 * Derives a legal page's address from the API's base URL and hands it to the desktop's browser.
 * AppConfig must be initialised before open(), or instance() throws.
 */
#include "core/consent/LegalPages.h"

#include "core/config/AppConfig.h"

#include <QDebug>
#include <QDesktopServices>

namespace kestrow {

QUrl LegalPages::urlFor(const QString& apiBaseUrl, const QString& path) {
    const QUrl base(apiBaseUrl);
    QUrl page;
    page.setScheme(base.scheme());
    page.setHost(base.host());
    // Without an explicit port, port() is -1, which setPort() takes as unset. A base path such as
    // /v1 is not carried over.
    page.setPort(base.port());
    page.setPath(path);
    return page;
}

bool LegalPages::open(const QString& path) {
    const QUrl page = urlFor(AppConfig::instance().apiBaseUrl, path);
    const bool opened = QDesktopServices::openUrl(page);
    if (!opened)
        qWarning().noquote() << "[Consent] no browser opened" << page.toString();
    return opened;
}

} // namespace kestrow
