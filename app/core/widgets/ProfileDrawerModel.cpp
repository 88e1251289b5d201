/*
 * Feeds the profile drawer with the signed-in user's details and the menu entries, and carries out
 * the choice of one. The user is taken from each state the bloc reports, so the getters only read
 * user_ and fall back to neutral values when there is none. Entries come from one fixed table,
 * which entries() filters for display and open() searches by key.
 */
#include "core/widgets/ProfileDrawerModel.h"

#include "core/branding/AppVersion.h"
#include "core/branding/ProfileIdentity.h"
#include "core/di/ServiceRegistry.h"
#include "core/diagnostics/ErrorHooks.h"
#include "core/features/FeatureFlags.h"
#include "core/router/AppRouter.h"
#include "features/auth/application/AuthBloc.h"

#include <QVariantMap>

namespace kestrow {

namespace {

struct DrawerEntry {
    const char* key;
    const char* icon;
    // Empty for the language entry.
    QString path;
    // Shown only while this feature switch is on; none for most.
    bool (*enabled)() = nullptr;
};

const QList<DrawerEntry>& drawerEntries() {
    static const QList<DrawerEntry> list{
        {"editProfile", "user", QStringLiteral("/settings/profile")},
        {"privacyDashboard", "shield", QStringLiteral("/privacy"), &FeatureFlags::privacyDashboard},
        {"speedTest", "gauge", QStringLiteral("/speed-test"), &FeatureFlags::internetHealth},
        {"devices", "devices", QStringLiteral("/settings/devices")},
        {"activeSessions", "sessions", QStringLiteral("/settings/sessions")},
        {"language", "language", QString()},
        {"helpAndSupport", "help", QStringLiteral("/help")},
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

QObject* ProfileDrawerModel::authBloc() const {
    return authBloc_.data();
}

void ProfileDrawerModel::setAuthBloc(QObject* authBloc) {
    // An object that isn't an AuthBloc casts to null and so counts as clearing the bloc.
    auto* bloc = qobject_cast<AuthBloc*>(authBloc);
    if (bloc == authBloc_)
        return;
    // Without this the old bloc's later states would overwrite the new one's user.
    if (authBloc_)
        disconnect(authBloc_, nullptr, this, nullptr);
    authBloc_ = bloc;
    if (bloc)
        connect(bloc, &AuthBloc::stateChanged, this, &ProfileDrawerModel::follow);
    // The connection only reports later changes, so the current state is taken over here, before
    // authBlocChanged tells listeners to look.
    follow(bloc ? bloc->state() : AuthState::initial());
    emit authBlocChanged();
}

void ProfileDrawerModel::follow(const AuthState& state) {
    user_ = state.user();
    emit userChanged();
}

QString ProfileDrawerModel::displayName() const {
    return user_ ? profileDisplayName(*user_) : QString();
}

QString ProfileDrawerModel::initials() const {
    return user_ ? profileInitials(*user_) : QString();
}

QColor ProfileDrawerModel::avatarColor() const {
    return user_ ? profileAvatarColor(*user_) : avatarColors().first();
}

QString ProfileDrawerModel::email() const {
    return user_ ? user_->email() : QString();
}

bool ProfileDrawerModel::emailVerified() const {
    return user_ && user_->emailVerified();
}

QVariantList ProfileDrawerModel::entries() const {
    QVariantList list;
    for (const DrawerEntry& entry : drawerEntries()) {
        if (entry.enabled && !entry.enabled())
            continue;
        // A page the router has no route for drops out of the menu; the language entry has no path
        // and skips this test.
        if (!entry.path.isEmpty() && !router().hasRoute(entry.path))
            continue;
        list.append(QVariantMap{{QStringLiteral("key"), QLatin1String(entry.key)},
                                {QStringLiteral("icon"), QLatin1String(entry.icon)},
                                {QStringLiteral("path"), entry.path}});
    }
    return list;
}

QString ProfileDrawerModel::versionLine() const {
    // The qualified name picks the namespace's function; plain versionLine() would call this
    // method again without end.
    return kestrow::versionLine();
}

void ProfileDrawerModel::open(const QString& key) {
    for (const DrawerEntry& entry : drawerEntries()) {
        // The language entry is passed over like an unknown key, so opening it navigates nowhere
        // from here.
        if (QLatin1String(entry.key) != key || entry.path.isEmpty())
            continue;
        if (key == QLatin1String("editProfile")) {
            // The profile page is handed the bloc as its extra; without a user or a bloc nothing
            // opens, since the return below covers both cases.
            if (user_ && authBloc_)
                router().push(entry.path, QVariant::fromValue<QObject*>(authBloc_.data()));
            return;
        }
        router().push(entry.path);
        return;
    }
}

void ProfileDrawerModel::signOut() {
    if (authBloc_)
        launch(authBloc_->logoutRequested());
    // Runs without a bloc too, and doesn't look at how the logout went.
    router().go(QStringLiteral("/login"));
}

} // namespace kestrow
