/*
 * Tries the candidate paths in order and settles on the first file that exists. If that file fails
 * to load or lacks the entry point, the search ends there with an error.
 */
#include "AppLibrary.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace kestrow::runner {

namespace {

QStringList candidates() {
    const QString here = QCoreApplication::applicationDirPath();
    return {
        here + QStringLiteral("/libkestrow-app.so"),
        here + QStringLiteral("/../lib/kestrow-vpn/libkestrow-app.so"),
    };
}

} // namespace

AppLibrary::AppLibrary() {
    QStringList tried;
    for (const QString& path : candidates()) {
        if (!QFileInfo::exists(path)) {
            // Collected so that the final message can name each place searched.
            tried << path;
            continue;
        }
        library_.setFileName(path);
        if (!library_.load()) {
            error_ = QStringLiteral("cannot load %1: %2").arg(path, library_.errorString());
            return;
        }
        // library_ stays a member because this pointer leads into the code it loaded.
        entryPoint_ =
            reinterpret_cast<channel::AppEntryPoint>(library_.resolve(channel::kAppEntryPointSymbol));
        if (!entryPoint_)
            error_ = QStringLiteral("%1 has no entry point %2")
                         .arg(path, QString::fromLatin1(channel::kAppEntryPointSymbol));
        return;
    }
    error_ =
        QStringLiteral("libkestrow-app.so not found; looked for %1").arg(tried.join(QStringLiteral(", ")));
}

} // namespace kestrow::runner
