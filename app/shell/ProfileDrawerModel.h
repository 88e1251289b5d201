// What the profile drawer shows and does: the user of the session of the screen that opens it, the entries
// that lead to pages this build has, and its sign-out.
#pragma once

#include "core/session/SessionUser.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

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
    /// The entries in order, each a map of key (the catalogue key of its label), icon and path ("" for the
    /// language entry, which opens the picker instead of a page).
    Q_PROPERTY(QVariantList entries READ entries CONSTANT)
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
    QString versionLine() const;

    // Pushes the entry's page; the profile editor gets the drawer's session and needs a user.
    Q_INVOKABLE void open(const QString& key);
    // Signs out through the drawer's session and goes to "/login" at once, without waiting.
    Q_INVOKABLE void signOut();

signals:
    void sessionChanged();
    void userChanged();

private:
    void follow();

    QPointer<Session> session_;
    std::optional<SessionUser> user_;
};

} // namespace kestrow
