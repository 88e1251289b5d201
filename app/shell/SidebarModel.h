// What the desktop sidebar shows besides its entries — the signed-in e-mail address and the version — and
// its sign-out. Made by the sidebar itself each time it appears; it reads the address once, then.
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <qcorotask.h>

namespace kestrow {

class SidebarModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// Whether the credential store holds an e-mail address; the account block shows only then.
    Q_PROPERTY(bool hasEmail READ hasEmail NOTIFY emailChanged)
    /// The stored e-mail address.
    Q_PROPERTY(QString email READ email NOTIFY emailChanged)
    /// The address's first letter upper-cased, "?" for an empty address.
    Q_PROPERTY(QString initial READ initial NOTIFY emailChanged)
    /// "v1.2.3 (45)", or empty while the version is unknown.
    Q_PROPERTY(QString versionLine READ versionLine CONSTANT)

public:
    explicit SidebarModel(QObject* parent = nullptr);

    bool hasEmail() const { return email_.has_value(); }
    QString email() const { return email_.value_or(QString()); }
    QString initial() const;
    QString versionLine() const;

    // Signs out through a new session and goes to "/login" at once, without waiting for the backend.
    Q_INVOKABLE void signOut();

signals:
    void emailChanged();

private:
    QCoro::Task<> readEmail();

    std::optional<QString> email_;
};

} // namespace kestrow
