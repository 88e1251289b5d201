/*
 * Shows the sessions in the cubit's state as tiles with a count line, and ends one or all of the
 * others through the base's act(). Both ways of ending check the present state first, so a tap on
 * an outdated tile or a closed page sends no request.
 */
#include "features/settings/presentation/SessionsViewModel.h"

#include "core/i18n/Texts.h"
#include "features/settings/application/SettingsCubit.h"

#include <QLocale>
#include <QVariantMap>
#include <algorithm>

namespace kestrow {

SessionsViewModel::SessionsViewModel(std::shared_ptr<SettingsCubit> cubit, Navigator navigator,
                                     QObject* parent)
    : AccountListViewModel(std::move(cubit), std::move(navigator), parent) {}

QString SessionsViewModel::countLineFor(qsizetype count) const {
    const AppL10n& texts = *Texts::instance().current();
    return count == 1 ? texts.oneActiveSession() : texts.activeSessionsCount().arg(count);
}

// The locale is fixed, so month names stay English whatever language the app shows, and HH without
// an AM/PM mark counts 24 hours.
QString SessionsViewModel::startedText(const QDateTime& createdAt) {
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .toString(createdAt, QStringLiteral("MMM d, yyyy \u00B7 HH:mm"));
}

QVariantList SessionsViewModel::sessions() const {
    QVariantList tiles;
    for (const UserSession& session : state().sessions) {
        tiles.append(QVariantMap{
            {QStringLiteral("id"), session.id},
            {QStringLiteral("deviceName"), session.deviceName},
            {QStringLiteral("started"), startedText(session.createdAt)},
            {QStringLiteral("current"), session.isCurrent},
        });
    }
    return tiles;
}

bool SessionsViewModel::canSignOutAll() const {
    return state().sessions.size() >= 2;
}

void SessionsViewModel::signOut(const QString& id) {
    if (isClosed())
        return;
    const QList<UserSession>& listed = state().sessions;
    // Both conditions must hold for the same entry, so an unknown id and the current session's id
    // are ignored alike.
    const bool endable = std::any_of(listed.begin(), listed.end(), [&](const UserSession& session) {
        return session.id == id && !session.isCurrent;
    });
    if (endable)
        act(cubit().revokeSession(id));
}

void SessionsViewModel::signOutAll() {
    // Asked again here because the list may have shrunk to one since the button was offered.
    if (!isClosed() && canSignOutAll())
        act(cubit().revokeAllSessions());
}

} // namespace kestrow
