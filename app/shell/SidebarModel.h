// What the desktop sidebar shows besides its entries — the signed-in e-mail address and the version — the
// session its account row hands to the profile drawer, and its sign-out. Made by the sidebar itself each
// time it appears; it reads the address once, then.
#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>
#include <qcorotask.h>

namespace kestrow {

class Session;

class SidebarModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// Whether the credential store holds an e-mail address; the account block shows only then.
    Q_PROPERTY(bool hasEmail READ hasEmail NOTIFY emailChanged)
    /// The stored e-mail address.
    Q_PROPERTY(QString email READ email NOTIFY emailChanged)
    /// The address's first letter upper-cased, "?" for an empty address.
    Q_PROPERTY(QString initial READ initial NOTIFY emailChanged)
    /// The sidebar's entries whose pages this build has, in ShellLayout's order and form.
    Q_PROPERTY(QVariantList entries READ entries CONSTANT)
    /// "v1.2.3 (45)", or empty while the version is unknown.
    Q_PROPERTY(QString versionLine READ versionLine CONSTANT)

public:
    explicit SidebarModel(QObject* parent = nullptr);
    ~SidebarModel() override;

    bool hasEmail() const { return email_.has_value(); }
    QString email() const { return email_.value_or(QString()); }
    QString initial() const;
    QString versionLine() const;
    QVariantList entries() const;

    // Signs out through a new session and goes to "/login" at once, without waiting for the backend.
    Q_INVOKABLE void signOut();
    // The signed-in session for the profile drawer, made on first use and checked then, so a sidebar that
    // is only looked at asks the backend nothing.
    Q_INVOKABLE QObject* accountSession();

signals:
    void emailChanged();

private:
    QCoro::Task<> readEmail();

    std::optional<QString> email_;
    std::shared_ptr<Session> session_;
};

} // namespace kestrow
