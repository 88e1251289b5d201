// The key-value preference store: typed values in one JSON file in the user's configuration folder.
//
// Every write replaces the file atomically, so a crash mid-write leaves the previous file whole. A value
// stored with another type than asked for reads as missing. A file that does not parse is set aside as
// "<file>.corrupt" and the store starts empty, so a damaged file never stops the application. Used on the
// GUI thread only.
#pragma once

#include <QString>
#include <QStringList>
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

private:
    void load();
    bool store(const QString& key, nlohmann::ordered_json value);
    bool writeFile(const nlohmann::ordered_json& values) const;
    const nlohmann::ordered_json* find(const QString& key) const;

    QString filePath_;
    nlohmann::ordered_json values_ = nlohmann::ordered_json::object();
};

} // namespace kestrow
