// The active-sessions screen: the account's login sessions, which one this is, ending one of the others at
// once, and ending all of them after the user confirms.
#pragma once

#include "features/settings/presentation/AccountListViewModel.h"

#include <QDateTime>
#include <QVariantList>

namespace kestrow {

// The count line reads "1 active session", "2 active sessions".
class SessionsViewModel : public kestrow::AccountListViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the route")

    /// The tiles in the order received, each a map of id, deviceName, started (when it began, as shown)
    /// and current (this session: badge and green border, no sign-out button).
    Q_PROPERTY(QVariantList sessions READ sessions NOTIFY changed)
    /// "Sign Out All" is offered only while there are two sessions or more.
    Q_PROPERTY(bool canSignOutAll READ canSignOutAll NOTIFY changed)

public:
    SessionsViewModel(std::shared_ptr<SettingsCubit> cubit, Navigator navigator, QObject* parent = nullptr);

    QVariantList sessions() const;
    bool canSignOutAll() const;

    // Ends another session at once; the current one cannot be ended from here.
    Q_INVOKABLE void signOut(const QString& id);
    // After the user confirmed: every session but this one.
    Q_INVOKABLE void signOutAll();

    // "Mar 5, 2025 · 14:03" in US English, in the time's own zone: the hour the backend sent, unconverted.
    static QString startedText(const QDateTime& createdAt);

private:
    qsizetype listed() const override { return state().sessions.size(); }
    QString countLineFor(qsizetype count) const override;
};

} // namespace kestrow
