// Server-controlled feature switches, process-wide.
//
// Every switch defaults to true. A switch map from the server replaces (never merges with) the current
// one: each application starts again from the defaults, and only the boolean true switches a member on.
// The last map received is cached under the preference "feature_flags" and applied at the next start
// before the server is asked again.
#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <nlohmann/json.hpp>
#include <qcorotask.h>

namespace kestrow {

class HttpClient;
class PreferenceStore;

class FeatureFlags {
public:
    static inline const QString kPreferenceKey = QStringLiteral("feature_flags");

    static const QStringList& names();

    // Applies the cached map (a cache that does not decode is ignored), then asks the backend for the
    // current one and applies and caches it. Never fails: without an answer the cached map or the
    // defaults stay.
    static QCoro::Task<> load(PreferenceStore& preferences, HttpClient& backend);

    // Replaces the process-wide map with the defaults overlaid by the members of object.
    static void apply(const nlohmann::ordered_json& object);
    // The current map, as it is cached.
    static nlohmann::ordered_json toJson();

    // The switch's value, else its default, else false.
    static bool isEnabled(const QString& name);

    static bool adBlocking() { return isEnabled(QStringLiteral("adBlocking")); }
    static bool privacyDashboard() { return isEnabled(QStringLiteral("privacyDashboard")); }
    static bool internetHealth() { return isEnabled(QStringLiteral("internetHealth")); }
    static bool smartAutoConnect() { return isEnabled(QStringLiteral("smartAutoConnect")); }
    static bool autoConnectOnBoot() { return isEnabled(QStringLiteral("autoConnectOnBoot")); }
    static bool autoConnectOnNetworkChange() {
        return isEnabled(QStringLiteral("autoConnectOnNetworkChange"));
    }
    static bool killSwitch() { return isEnabled(QStringLiteral("killSwitch")); }
    static bool splitTunneling() { return isEnabled(QStringLiteral("splitTunneling")); }

private:
    static std::map<QString, bool>& current();
};

} // namespace kestrow
