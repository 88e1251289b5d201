#include "ControlDirectory.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSaveFile>
#include <QThread>

namespace kestrow::runner {

ControlDirectory::ControlDirectory(QString path)
    : path_(std::move(path)) {}

std::optional<QString> ControlDirectory::write(const QString& name, const QString& text) const {
    QSaveFile file(path_ + u'/' + name);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size())
        return file.errorString();
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

void ControlDirectory::request(const QString& name) const {
    QFile file(path_ + u'/' + name);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.close();
}

std::optional<QString> ControlDirectory::status() const {
    QFile file(path_ + QStringLiteral("/status"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.readAll()).trimmed();
}

bool ControlDirectory::pollStatus(const QString& equals, std::chrono::milliseconds timeout) const {
    const QDeadlineTimer deadline(timeout);
    if (deadline.hasExpired())
        return false;
    for (;;) {
        if (const auto current = status()) {
            if (*current == equals)
                return true;
            if (equals == QLatin1String("up") &&
                (*current == QLatin1String("failed") || *current == QLatin1String("down")))
                return false;
        }
        QThread::msleep(200);
        if (deadline.hasExpired())
            return false;
    }
}

bool ControlDirectory::pollStatusAny(const QStringList& values, std::chrono::milliseconds timeout) const {
    const QDeadlineTimer deadline(timeout);
    if (deadline.hasExpired())
        return false;
    for (;;) {
        if (values.contains(status().value_or(QString())))
            return true;
        QThread::msleep(150);
        if (deadline.hasExpired())
            return false;
    }
}

} // namespace kestrow::runner
