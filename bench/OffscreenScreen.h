// The offscreen screen the benchmarks give the real client: the client sizes its window from the screen
// (runner/WindowFrame), and Qt's offscreen screen of 800x800 would leave it smaller than the baseline's.
#pragma once

#include <QDir>
#include <QFile>
#include <QSize>
#include <QString>

namespace kestrow::bench {

inline const QSize kClientWindow(1280, 800);

// The value of QT_QPA_PLATFORM that gives the client a screen on which its window is kClientWindow (its
// frame keeps 20 pixels free on every side), with the screen's description written into `folder`.
inline QString offscreenPlatformFor(const QString& folder) {
    const QString path = QDir(folder).filePath("offscreen-screen.json");
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(
            QStringLiteral(R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": %1, "height": %2}]})")
                .arg(kClientWindow.width() + 40)
                .arg(kClientWindow.height() + 40)
                .toUtf8());
    return QStringLiteral("offscreen:configfile=") + path;
}

} // namespace kestrow::bench
