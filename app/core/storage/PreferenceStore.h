// The key-value preference store: typed values in one JSON file in the user's configuration folder.
//
// Every write replaces the file atomically, and only once the new file is wholly on disk, so a crash or a
// full disk mid-write leaves the previous file whole. A value stored with another type than asked for
// reads as missing. A file that cannot be read or parsed is set aside as "<file>.corrupt" and the store
// starts empty, so a damaged file never stops the application and is never written over. Used on the GUI
// thread only.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

namespace kestrow {

class PreferenceStore {
public:
    explicit PreferenceStore(QString filePath);

    // The process-wide store in $XDG_CONFIG_HOME/kestrow-vpn/preferences.json.
    static PreferenceStore& instance();
    static QString defaultFilePath();

    std::optional<bool> getBool(const QString& key) const;
    std::optional<qint64> getInt(const QString& key) const;
    std::optional<QString> getString(const QString& key) const;
    std::optional<QStringList> getStringList(const QString& key) const;
    bool contains(const QString& key) const;

    // Each returns false, and leaves the stored value as it was, when the file could not be written.
    [[nodiscard]] bool setBool(const QString& key, bool value);
    [[nodiscard]] bool setInt(const QString& key, qint64 value);
    [[nodiscard]] bool setString(const QString& key, const QString& value);
    [[nodiscard]] bool setStringList(const QString& key, const QStringList& value);
    [[nodiscard]] bool remove(const QString& key);

    const QString& filePath() const { return filePath_; }

    // Told of every write the file did not take, with the system's reason.
    using WriteFailureListener = std::function<void(const QString& reason)>;
    void setWriteFailureListener(WriteFailureListener listener) { writeFailed_ = std::move(listener); }

    // The file was there at start but could not be read, so the store started empty.
    bool foundUnreadable() const { return foundUnreadable_; }
    // Where that file was set aside; empty when it could not be moved.
    const QString& setAsidePath() const { return setAsidePath_; }

private:
    void load();
    bool store(const QString& key, nlohmann::ordered_json value);
    bool writeFile(const nlohmann::ordered_json& values) const;
    bool writeFailed(const QString& reason) const;
    void setAside();
    const nlohmann::ordered_json* find(const QString& key) const;

    QString filePath_;
    nlohmann::ordered_json values_ = nlohmann::ordered_json::object();
    WriteFailureListener writeFailed_;
    bool foundUnreadable_ = false;
    QString setAsidePath_;
};

} // namespace kestrow
