#include "ErrorRecords.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>
#include <nlohmann/json.hpp>
#include <optional>

namespace kestrow {

namespace {

using json = nlohmann::ordered_json;

constexpr qint64 kHourSeconds = 60 * 60;
// Errors can say more about the user than the user would like others to read.
const QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

struct Record {
    QDateTime time;
    QString message;
    bool sent = false;
};

std::optional<QString> textMember(const json& object, const char* name) {
    const auto member = object.find(name);
    if (member == object.end() || !member->is_string())
        return std::nullopt;
    return QString::fromStdString(member->get<std::string>());
}

// A line of the file, or nothing when it is no record: cut short by a crash, or edited by hand.
std::optional<Record> parse(const QByteArray& line) {
    const json value = json::parse(line.constBegin(), line.constEnd(), nullptr, false);
    if (value.is_discarded() || !value.is_object())
        return std::nullopt;
    const std::optional<QString> time = textMember(value, "time");
    const std::optional<QString> message = textMember(value, "message");
    const auto sent = value.find("sent");
    if (!time || !message || !textMember(value, "reason") || sent == value.end() || !sent->is_boolean())
        return std::nullopt;
    const QDateTime at = QDateTime::fromString(*time, Qt::ISODateWithMs);
    if (!at.isValid())
        return std::nullopt;
    return Record{at, *message, sent->get<bool>()};
}

QList<QByteArray> readLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().split('\n');
}

bool makeFolderFor(const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    if (QDir().mkpath(folder))
        return true;
    qWarning().noquote() << "[Diagnostics] cannot make the folder of the error records:" << folder;
    return false;
}

} // namespace

QString ErrorRecords::defaultFilePath() {
    QString stateHome = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative path in the variable is to be ignored.
    if (stateHome.isEmpty() || QDir::isRelativePath(stateHome))
        stateHome = QDir::homePath() + QStringLiteral("/.local/state");
    return stateHome + QStringLiteral("/kestrow-vpn/errors.jsonl");
}

ErrorRecords::ErrorRecords(QString filePath, qint64 maxBytes)
    : filePath_(std::move(filePath))
    , maxBytes_(maxBytes) {}

bool ErrorRecords::add(const QString& message, const QString& reason, const QDateTime& at) {
    loadSentTimes();
    forgetSentBefore(at);
    const QString kept = message.left(kTextLimit);
    const bool send = !lastSent_.contains(kept);
    if (send)
        lastSent_.insert(kept, at);
    const json record{{"time", at.toUTC().toString(Qt::ISODateWithMs).toStdString()},
                      {"message", kept.toStdString()},
                      {"reason", reason.left(kTextLimit).toStdString()},
                      {"sent", send}};
    append(QByteArray::fromStdString(record.dump(-1, ' ', false, json::error_handler_t::replace)) + '\n');
    return send;
}

void ErrorRecords::clear() {
    lastSent_.clear();
    loaded_ = true;
    if (QFile::exists(filePath_) && !QFile::remove(filePath_))
        qWarning().noquote() << "[Diagnostics] cannot remove the error records:" << filePath_;
}

void ErrorRecords::loadSentTimes() {
    if (loaded_)
        return;
    loaded_ = true;
    for (const QByteArray& line : readLines(filePath_)) {
        const std::optional<Record> record = parse(line);
        if (!record || !record->sent)
            continue;
        const auto known = lastSent_.constFind(record->message);
        if (known == lastSent_.cend() || *known < record->time)
            lastSent_.insert(record->message, record->time);
    }
}

void ErrorRecords::forgetSentBefore(const QDateTime& at) {
    // A time after `at` means the clock was set back; such a record no longer holds a message back.
    lastSent_.removeIf([&at](QHash<QString, QDateTime>::iterator entry) {
        const qint64 elapsed = entry.value().secsTo(at);
        return elapsed < 0 || elapsed >= kHourSeconds;
    });
}

void ErrorRecords::append(const QByteArray& line) const {
    QFile file(filePath_);
    // One more byte for the line break that may have to end a line cut short.
    if (file.size() + line.size() + 1 > maxBytes_) {
        keepNewestWith(line);
        return;
    }
    if (!makeFolderFor(filePath_))
        return;
    // Made readable by the user alone from its first byte.
    if (!file.open(QIODevice::ReadWrite, kOwnerOnly)) {
        qWarning().noquote() << "[Diagnostics] cannot write the error records:" << file.errorString();
        return;
    }
    QByteArray bytes = line;
    // Without a break, a line cut short by a crash would swallow this record into one unreadable line.
    if (file.size() > 0 && file.seek(file.size() - 1) && file.read(1) != "\n")
        bytes.prepend('\n');
    if (!file.seek(file.size()) || file.write(bytes) != bytes.size())
        qWarning().noquote() << "[Diagnostics] cannot write the error records:" << file.errorString();
}

void ErrorRecords::keepNewestWith(const QByteArray& line) const {
    // Half the limit, so that trimming comes again only after many more records, not with every one.
    QList<QByteArray> kept{line};
    qint64 size = line.size();
    const QList<QByteArray> lines = readLines(filePath_);
    for (auto older = lines.crbegin(); older != lines.crend(); ++older) {
        if (!parse(*older))
            continue;
        if (size + older->size() + 1 > maxBytes_ / 2)
            break;
        kept.prepend(*older + '\n');
        size += older->size() + 1;
    }
    if (!makeFolderFor(filePath_))
        return;
    QSaveFile file(filePath_);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning().noquote() << "[Diagnostics] cannot write the error records:" << file.errorString();
        return;
    }
    file.setPermissions(kOwnerOnly);
    for (const QByteArray& bytes : kept)
        file.write(bytes);
    if (!file.commit())
        qWarning().noquote() << "[Diagnostics] cannot write the error records:" << file.errorString();
}

} // namespace kestrow
