/*
 * Composes the version line from the running application's version and the compiled-in build
 * number.
 */
#include "core/config/AppVersion.h"

#include <QCoreApplication>

namespace kestrow {

QString appVersion() {
    return QCoreApplication::applicationVersion();
}

QString buildNumber() {
    return QStringLiteral(KESTROW_BUILD_NUMBER);
}

QString versionLine() {
    const QString version = appVersion();
    if (version.isEmpty())
        return QString();
    // Version 1.4.0 with build 27 gives "v1.4.0 (27)".
    return QStringLiteral("v%1 (%2)").arg(version, buildNumber());
}

} // namespace kestrow
