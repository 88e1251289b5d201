/*
 * Lowers the agent once, then searches it for known tokens, returning at the first hit.
 */
#include "UserAgentLabel.h"

#include <QStringList>
#include <array>
#include <utility>

namespace kestrow {

namespace {

// The tokens this application's clients put in their agents, and okhttp for the mobile ones.
const QStringList kOwnClientTokens = {QStringLiteral("kestrowvpn"), QStringLiteral("qtnetwork"),
                                      QStringLiteral("okhttp")};

// Order matters: an Android browser's agent can also name chrome, so android stands before it.
// Tokens must be lower case, as the agent is lowered before the search.
const std::array<std::pair<const char*, const char*>, 7> kKinds{{
    {"ipad", "iPad"},
    {"iphone", "iPhone"},
    {"android", "Android device"},
    {"edg", "Edge browser"},
    {"chrome", "Chrome browser"},
    {"firefox", "Firefox browser"},
    {"safari", "Safari browser"},
}};

} // namespace

QString userAgentLabel(const QString& userAgent) {
    const QString agent = userAgent.toLower();
    // Comes before the kinds, so an agent holding both okhttp and android is listed as the app.
    for (const QString& token : kOwnClientTokens) {
        if (agent.contains(token))
            return QStringLiteral("KestrowVPN App");
    }
    for (const auto& [token, label] : kKinds) {
        if (agent.contains(QLatin1String(token)))
            return QString::fromLatin1(label);
    }
    return agent.trimmed().isEmpty() ? QStringLiteral("Unknown device") : QStringLiteral("Web browser");
}

} // namespace kestrow
