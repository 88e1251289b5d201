/*
 * Keeps one process-wide map from switch name to bool and replaces it whole on each apply. Loading
 * feeds that map first from the preference store, then from the backend's reply, and stores the
 * result for the next start. A switch can therefore change value while load waits for the backend.
 */
#include "FeatureFlags.h"

#include "core/network/HttpClient.h"
#include "core/storage/PreferenceStore.h"

#include <QDebug>

namespace kestrow {

using json = nlohmann::ordered_json;

const QStringList& FeatureFlags::names() {
    static const QStringList all = {
        QStringLiteral("adBlocking"),        QStringLiteral("privacyDashboard"),
        QStringLiteral("internetHealth"),    QStringLiteral("smartAutoConnect"),
        QStringLiteral("autoConnectOnBoot"), QStringLiteral("autoConnectOnNetworkChange"),
        QStringLiteral("killSwitch"),        QStringLiteral("splitTunneling"),
    };
    return all;
}

namespace {

// A name missing from names() has no default, so it reads as false until an applied map brings it.
std::map<QString, bool> defaults() {
    std::map<QString, bool> map;
    for (const QString& name : FeatureFlags::names())
        map[name] = true;
    return map;
}

} // namespace

std::map<QString, bool>& FeatureFlags::current() {
    static std::map<QString, bool> map = defaults();
    return map;
}

// Anything but an object resets every switch to true, which is why load checks is_object before
// calling.
void FeatureFlags::apply(const json& object) {
    std::map<QString, bool> next = defaults();
    if (object.is_object()) {
        // With {"killSwitch": 1}, killSwitch becomes false and the other seven stay true. Names
        // outside names() are kept too.
        for (const auto& [name, value] : object.items())
            next[QString::fromStdString(name)] = value.is_boolean() && value.get<bool>();
    }
    current() = std::move(next);
}

json FeatureFlags::toJson() {
    json object = json::object();
    for (const auto& [name, value] : current())
        object[name.toStdString()] = value;
    return object;
}

bool FeatureFlags::isEnabled(const QString& name) {
    const auto it = current().find(name);
    return it != current().end() && it->second;
}

QCoro::Task<> FeatureFlags::load(PreferenceStore& preferences, HttpClient& backend) {
    if (const auto cached = preferences.getString(kPreferenceKey)) {
        const QByteArray bytes = cached->toUtf8();
        // The final false makes a syntax error yield a discarded value instead of an exception;
        // is_object rejects that as well.
        const json decoded = json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
        if (decoded.is_object())
            apply(decoded);
        else
            qDebug() << "[FeatureFlags] cached switches do not decode; ignored";
    }

    std::optional<HttpResponse> response;
    try {
        response = co_await backend.get(QStringLiteral("/settings/features"));
    } catch (const std::exception& error) {
        qDebug().noquote() << "[FeatureFlags] switches not fetched; keeping the current ones:"
                           << error.what();
    }
    if (!response || !response->data.is_object())
        co_return;
    apply(response->data);
    // Caches the merged map, so switches absent from the reply are stored as true.
    if (!preferences.setString(kPreferenceKey, QString::fromStdString(toJson().dump())))
        qDebug() << "[FeatureFlags] switches applied but not cached";
}

} // namespace kestrow
