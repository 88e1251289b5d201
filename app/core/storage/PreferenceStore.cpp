/*
 * Keeps the preferences in memory as one JSON object, loaded once in the constructor and written
 * out whole on each change. Getters look the key up there and check its type, without touching the
 * file. Setters hand their value to store, which, like remove, edits a copy, has writeFile save it
 * and adopts it only on success, so memory doesn't get ahead of the file. Write errors end in
 * writeFailed, whose false travels back to the setter's caller.
 */
#include "PreferenceStore.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace kestrow {

using json = nlohmann::ordered_json;

PreferenceStore::PreferenceStore(QString filePath)
    : filePath_(std::move(filePath)) {
    load();
}

PreferenceStore& PreferenceStore::instance() {
    static PreferenceStore store(defaultFilePath());
    return store;
}

QString PreferenceStore::defaultFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/kestrow-vpn/preferences.json");
}

void PreferenceStore::load() {
    QFile file(filePath_);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "[Preferences] cannot read" << filePath_ << ":" << file.errorString();
        setAside();
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    // With exceptions turned off, bad input, an empty file included, comes back as a discarded
    // value instead of a throw.
    json parsed = json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    // Valid JSON that isn't an object, such as [1], is set aside too, since lookups by key need an
    // object.
    if (!parsed.is_discarded() && parsed.is_object()) {
        values_ = std::move(parsed);
        return;
    }
    setAside();
}

void PreferenceStore::setAside() {
    // Loading runs in the constructor, before a listener can be set, so the outcome is kept in
    // fields to be read later.
    foundUnreadable_ = true;
    const QString aside = filePath_ + QStringLiteral(".corrupt");
    // QFile::rename doesn't replace an existing file, so an earlier copy has to go first.
    QFile::remove(aside);
    if (QFile::rename(filePath_, aside)) {
        setAsidePath_ = aside;
        qWarning().noquote() << "[Preferences] unreadable file kept as" << aside << "- starting empty";
    } else {
        qWarning().noquote() << "[Preferences] unreadable file" << filePath_ << "- starting empty";
    }
}

const json* PreferenceStore::find(const QString& key) const {
    const auto it = values_.find(key.toStdString());
    return it == values_.end() ? nullptr : &*it;
}

bool PreferenceStore::contains(const QString& key) const {
    return find(key) != nullptr;
}

std::optional<bool> PreferenceStore::getBool(const QString& key) const {
    const json* value = find(key);
    if (!value || !value->is_boolean())
        return std::nullopt;
    return value->get<bool>();
}

std::optional<qint64> PreferenceStore::getInt(const QString& key) const {
    const json* value = find(key);
    // Holds for signed and unsigned integers; the parser stores non-negative numbers as unsigned,
    // hence the range check below. 3.0 is a float and reads as missing.
    if (!value || !value->is_number_integer())
        return std::nullopt;
    // A number written by hand beyond the signed range is not one of ours.
    if (value->is_number_unsigned() && value->get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return value->get<qint64>();
}

std::optional<QString> PreferenceStore::getString(const QString& key) const {
    const json* value = find(key);
    if (!value || !value->is_string())
        return std::nullopt;
    return QString::fromStdString(value->get<std::string>());
}

std::optional<QStringList> PreferenceStore::getStringList(const QString& key) const {
    const json* value = find(key);
    if (!value || !value->is_array())
        return std::nullopt;
    QStringList list;
    for (const json& item : *value) {
        // One item of another type makes the whole list read as missing: ["a", 1] gives nothing,
        // while [] gives an empty list.
        if (!item.is_string())
            return std::nullopt;
        list.append(QString::fromStdString(item.get<std::string>()));
    }
    return list;
}

bool PreferenceStore::setBool(const QString& key, bool value) {
    return store(key, value);
}
bool PreferenceStore::setInt(const QString& key, qint64 value) {
    return store(key, value);
}
bool PreferenceStore::setString(const QString& key, const QString& value) {
    return store(key, value.toStdString());
}

bool PreferenceStore::setStringList(const QString& key, const QStringList& value) {
    json list = json::array();
    for (const QString& item : value)
        list.push_back(item.toStdString());
    return store(key, std::move(list));
}

bool PreferenceStore::remove(const QString& key) {
    // An absent key counts as removed, without a write.
    if (!contains(key))
        return true;
    json next = values_;
    next.erase(key.toStdString());
    if (!writeFile(next))
        return false;
    values_ = std::move(next);
    return true;
}

bool PreferenceStore::store(const QString& key, json value) {
    json next = values_;
    next[key.toStdString()] = std::move(value);
    if (!writeFile(next))
        return false;
    values_ = std::move(next);
    return true;
}

bool PreferenceStore::writeFile(const json& values) const {
    const QFileInfo info(filePath_);
    if (!QDir().mkpath(info.absolutePath()))
        return writeFailed(QStringLiteral("its folder cannot be created"));
    QSaveFile file(filePath_);
    if (!file.open(QIODevice::WriteOnly))
        return writeFailed(file.errorString());
    // Invalid UTF-8 is replaced, where the default handler would throw out of the setter.
    const std::string text = values.dump(2, ' ', false, json::error_handler_t::replace);
    // QSaveFile misses a failure of the last buffered bytes (a full disk, a file-size limit) and would
    // rename a cut file over the whole one: every byte is written and on disk before it commits.
    if (file.write(text.data(), qint64(text.size())) != qint64(text.size()) || !file.flush())
        return writeFailed(file.errorString());
    // flush only hands the bytes to the kernel; fsync waits for the disk. Returning before commit
    // discards the temporary file and leaves the old one in place.
    if (::fsync(file.handle()) != 0)
        return writeFailed(QString::fromLocal8Bit(std::strerror(errno)));
    if (!file.commit())
        return writeFailed(file.errorString());
    return true;
}

bool PreferenceStore::writeFailed(const QString& reason) const {
    qWarning().noquote() << "[Preferences] cannot write" << filePath_ << ":" << reason;
    // Calling an empty std::function would throw, and none is set at first.
    if (writeFailed_)
        writeFailed_(reason);
    return false;
}

} // namespace kestrow
