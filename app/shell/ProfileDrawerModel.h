// What the profile drawer shows and does: the user of the session of the screen that opens it, the entries
// that lead to pages this build has with the numbers on their badges, and its sign-out.
#pragma once

#include "core/session/SessionUser.h"

#include <QColor>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <qcorotask.h>

namespace kestrow {

class Session;

class ProfileDrawerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// The session of the screen showing the drawer; it supplies the user.
    Q_PROPERTY(QObject* session READ session WRITE setSession NOTIFY sessionChanged)
    /// Whether a user is known; the user block is blank otherwise.
    Q_PROPERTY(bool hasUser READ hasUser NOTIFY userChanged)
    /// The user's display name; empty without a user.
    Q_PROPERTY(QString displayName READ displayName NOTIFY userChanged)
    /// The avatar's initials.
    Q_PROPERTY(QString initials READ initials NOTIFY userChanged)
    /// The avatar's colour, fixed by the e-mail address.
    Q_PROPERTY(QColor avatarColor READ avatarColor NOTIFY userChanged)
    /// The user's e-mail address.
    Q_PROPERTY(QString email READ email NOTIFY userChanged)
    /// Whether the address is verified; the "Unverified" tag shows while it is not.
    Q_PROPERTY(bool emailVerified READ emailVerified NOTIFY userChanged)
    /// The entries in order, each a map of key (the catalogue key of its label), icon, path ("" for the
    /// language entry, which opens the picker instead of a page) and badge (the object name of its badge,
    /// "" for entries without one).
    Q_PROPERTY(QVariantList entries READ entries CONSTANT)
    /// The numbers on the entries' badges by entry key, as last counted; a badge shows only above 0.
    Q_PROPERTY(QVariantMap badges READ badges NOTIFY badgesChanged)
    /// "v1.2.3 (45)", or empty while the version is unknown.
    Q_PROPERTY(QString versionLine READ versionLine CONSTANT)

public:
    explicit ProfileDrawerModel(QObject* parent = nullptr);
    ~ProfileDrawerModel() override;

    QObject* session() const;
    void setSession(QObject* session);

    bool hasUser() const { return user_.has_value(); }
    QString displayName() const;
    QString initials() const;
    QColor avatarColor() const;
    QString email() const;
    bool emailVerified() const;
    QVariantList entries() const;
    QVariantMap badges() const;
    QString versionLine() const;

    // Counts every badge again, each time the drawer opens, so that news that came since shows. The
    // numbers counted before stay until the new ones arrive.
    Q_INVOKABLE void countBadges();

    // Pushes the entry's page; the profile editor gets the drawer's session and needs a user.
    Q_INVOKABLE void open(const QString& key);
    // Signs out through the drawer's session and goes to "/login" at once, without waiting.
    Q_INVOKABLE void signOut();

signals:
    void sessionChanged();
    void userChanged();
    void badgesChanged();

private:
    void follow();
    QCoro::Task<> countBadge(QString key, QCoro::Task<int> (*count)(), quint64 generation);

    QPointer<Session> session_;
    std::optional<SessionUser> user_;
    QHash<QString, int> badges_;
    quint64 latestCount_ = 0;
};

} // namespace kestrow
