// The service website's legal pages, which live on the backend's own host: the consent rows of the
// consent gate and of the registration form open them in the user's browser.
#pragma once

#include <QString>
#include <QUrl>

namespace kestrow {

class LegalPages {
public:
    static inline const QString kTermsPath = QStringLiteral("/legal/terms");
    static inline const QString kPrivacyPath = QStringLiteral("/legal/privacy");

    // The page at path on the origin (scheme, host and port) of the API's base URL.
    static QUrl urlFor(const QString& apiBaseUrl, const QString& path);
    // Opens the page in the external browser; false when the desktop could not open it.
    static bool open(const QString& path);
};

} // namespace kestrow
