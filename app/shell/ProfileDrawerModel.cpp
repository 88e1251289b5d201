/*
 * Drives the drawer from one static table: entries() filters it for display, countBadges() starts
 * a count for the rows that have one, and open() looks up a key in it to navigate. The user block
 * works from a copy of the session's user, renewed by follow() whenever the session is replaced or
 * reports a change. Badge counts run as coroutines that may finish late, so each carries the
 * number of the opening that started it.
 */
#include "shell/ProfileDrawerModel.h"

#include "core/config/AppVersion.h"
#include "core/di/ServiceRegistry.h"
#include "core/diagnostics/ErrorHooks.h"
#include "core/flags/FeatureFlags.h"
#include "core/router/AppRouter.h"
#include "core/session/ProfileIdentity.h"
#include "core/session/Session.h"
#include "core/support/SupportNews.h"

#include <QPointer>
#include <QVariantMap>

namespace kestrow {

namespace {

// One row of the drawer. The switch and the count are function pointers, not values, so they are
// asked anew at each use although the table is built only once.
struct DrawerEntry {
    const char* key;
    const char* icon;
    // Empty for the language entry.
    QString path;
    // Shown only while this feature switch is on; none for most.
    bool (*enabled)() = nullptr;
    // The object name of the entry's badge and the number it shows; none for most.
    const char* badge = nullptr;
    QCoro::Task<int> (*count)() = nullptr;
};

// What the support feature counts, or nothing in a build without it.
QCoro::Task<int> unseenSupportNews() {
    // Registration is checked before get(), so a build without the feature counts 0. The local
    // shared_ptr lives in the coroutine and holds the service until the count is back.
    ServiceRegistry& registry = serviceRegistry();
    if (!registry.isRegistered<SupportNews>())
        co_return 0;
    const std::shared_ptr<SupportNews> news = registry.get<SupportNews>();
    co_return co_await news->unseenCount();
}

const QList<DrawerEntry>& drawerEntries() {
    static const QList<DrawerEntry> list{
        {"editProfile", "user", QStringLiteral("/settings/profile")},
        {"privacyDashboard", "shield", QStringLiteral("/privacy"), &FeatureFlags::privacyDashboard},
        {"speedTest", "gauge", QStringLiteral("/speed-test"), &FeatureFlags::internetHealth},
        {"devices", "devices", QStringLiteral("/settings/devices")},
        {"activeSessions", "sessions", QStringLiteral("/settings/sessions")},
        {"language", "language", QString()},
        {"helpAndSupport", "help", QStringLiteral("/help"), nullptr, "drawerHelpBadge", &unseenSupportNews},
        {"settings", "settings", QStringLiteral("/settings")},
    };
    return list;
}

AppRouter& router() {
    return *serviceRegistry().get<AppRouter>();
}

} // namespace

ProfileDrawerModel::ProfileDrawerModel(QObject* parent)
    : QObject(parent) {}

ProfileDrawerModel::~ProfileDrawerModel() = default;

QObject* ProfileDrawerModel::session() const {
    return session_.data();
}

void ProfileDrawerModel::setSession(QObject* session) {
    // The cast gives null for null and for an object of another type, so both clear the session.
    auto* next = qobject_cast<Session*>(session);
    if (next == session_)
        return;
    // The old session must be let go before the pointer changes, or its later user changes would
    // still call follow().
    if (session_)
        disconnect(session_, nullptr, this, nullptr);
    session_ = next;
    if (next)
        connect(next, &Session::userChanged, this, &ProfileDrawerModel::follow);
    // The new session may already have a user, so it is read now instead of at its next change.
    // With no session this clears the user block.
    follow();
    emit sessionChanged();
}

// Copies the user, so the getters need no session. Only a new session or its userChanged signal
// refreshes the copy.
void ProfileDrawerModel::follow() {
    user_ = session_ ? session_->user() : std::nullopt;
    emit userChanged();
}

QString ProfileDrawerModel::displayName() const {
    return user_ ? profileDisplayName(*user_) : QString();
}

QString ProfileDrawerModel::initials() const {
    return user_ ? profileInitials(*user_) : QString();
}

// Without a user the first palette colour stands in, so the list must not be empty.
QColor ProfileDrawerModel::avatarColor() const {
    return user_ ? profileAvatarColor(*user_) : avatarColors().first();
}

QString ProfileDrawerModel::email() const {
    return user_ ? user_->email : QString();
}

bool ProfileDrawerModel::emailVerified() const {
    return user_ && user_->emailVerified;
}

QVariantList ProfileDrawerModel::entries() const {
    QVariantList list;
    for (const DrawerEntry& entry : drawerEntries()) {
        if (entry.enabled && !entry.enabled())
            continue;
        // An entry without a path, the language one, skips the route check and is offered whatever
        // pages exist.
        if (!entry.path.isEmpty() && !router().hasRoute(entry.path))
            continue;
        list.append(QVariantMap{{QStringLiteral("key"), QLatin1String(entry.key)},
                                {QStringLiteral("icon"), QLatin1String(entry.icon)},
                                {QStringLiteral("path"), entry.path},
                                {QStringLiteral("badge"), QLatin1String(entry.badge ? entry.badge : "")}});
    }
    return list;
}

QVariantMap ProfileDrawerModel::badges() const {
    QVariantMap counts;
    for (auto count = badges_.cbegin(); count != badges_.cend(); ++count)
        counts.insert(count.key(), count.value());
    return counts;
}

void ProfileDrawerModel::countBadges() {
    // If the drawer opens twice in quick succession, the first counts carry 1 and the second 2. A
    // late result carrying 1 no longer matches latestCount_ and is dropped.
    const quint64 generation = ++latestCount_;
    for (const DrawerEntry& entry : drawerEntries()) {
        if (entry.count)
            launch(countBadge(QLatin1String(entry.key), entry.count, generation));
    }
}

// The key is taken by value because the task can outlive the caller's string. The model may be
// destroyed during the wait, so self must be tested before any member is read. A missing key reads
// as 0, so a first count of 0 is neither stored nor signalled.
QCoro::Task<> ProfileDrawerModel::countBadge(QString key, QCoro::Task<int> (*count)(), quint64 generation) {
    QPointer<ProfileDrawerModel> self(this);
    const int counted = co_await count();
    // A count that an opening after this one overtook would show an older state.
    if (!self || generation != latestCount_ || badges_.value(key) == counted)
        co_return;
    badges_.insert(key, counted);
    emit badgesChanged();
}

QString ProfileDrawerModel::versionLine() const {
    return kestrow::versionLine();
}

// An unknown key and the language entry match no row with a path, so the loop ends without
// navigating.
void ProfileDrawerModel::open(const QString& key) {
    for (const DrawerEntry& entry : drawerEntries()) {
        if (QLatin1String(entry.key) != key || entry.path.isEmpty())
            continue;
        if (key == QLatin1String("editProfile")) {
            // The editor receives the session object itself as the route's extra value. Both
            // checks are needed, since user_ is a copy and session_ turns null when its object is
            // destroyed. If either fails, the return below still keeps the page from being pushed
            // bare.
            if (user_ && session_)
                router().push(entry.path, QVariant::fromValue<QObject*>(session_.data()));
            return;
        }
        router().push(entry.path);
        return;
    }
}

void ProfileDrawerModel::signOut() {
    // Without a session there is nothing to sign out of, but the login page still opens.
    if (session_)
        launch(session_->signOut());
    router().go(QStringLiteral("/login"));
}

} // namespace kestrow
