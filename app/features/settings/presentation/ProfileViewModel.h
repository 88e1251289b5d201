// The profile editor, pushed for the signed-in user: the avatar and address, the three name fields
// filled from the user, and saving them, after which the session is asked again so the new names show
// everywhere.
#pragma once

#include "core/router/Navigator.h"
#include "core/router/PageViewModel.h"

#include <QColor>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <qcorotask.h>

namespace kestrow {

class AuthRepository;
class Session;

class ProfileViewModel : public PageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the route")

    /// The user's address, and the avatar's initials and colour; empty until the session knows the user.
    Q_PROPERTY(QString email READ email NOTIFY userChanged)
    Q_PROPERTY(QString initials READ initials NOTIFY userChanged)
    Q_PROPERTY(QColor avatarColor READ avatarColor NOTIFY userChanged)
    /// The fields as typed, first filled from the user (empty where the user has none); saved trimmed.
    Q_PROPERTY(QString firstName READ firstName WRITE setFirstName NOTIFY formChanged)
    Q_PROPERTY(QString lastName READ lastName WRITE setLastName NOTIFY formChanged)
    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY formChanged)
    /// A save is running: the button shows a spinner and ignores taps.
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)

public:
    // session: whose user is edited and asked again after a save; held weakly, since the screen that
    // opened the editor owns it. owned keeps one alive that the route made for the editor alone.
    ProfileViewModel(std::shared_ptr<AuthRepository> account, Session* session, Navigator navigator,
                     std::shared_ptr<Session> owned = {}, QObject* parent = nullptr);
    ~ProfileViewModel() override;

    QString email() const;
    QString initials() const;
    QColor avatarColor() const;
    QString firstName() const { return firstName_; }
    void setFirstName(const QString& value) { update(firstName_, value); }
    QString lastName() const { return lastName_; }
    void setLastName(const QString& value) { update(lastName_, value); }
    QString username() const { return username_; }
    void setUsername(const QString& value) { update(username_, value); }
    bool saving() const { return saving_; }

    void close() override;

    Q_INVOKABLE void save();
    Q_INVOKABLE void back();

signals:
    void userChanged();
    void formChanged();
    void savingChanged();

private:
    void update(QString& field, const QString& value);
    // Fills the fields the first time the user is known.
    void follow();
    QCoro::Task<> send(QString firstName, QString lastName, QString username);
    void setSaving(bool saving);

    std::shared_ptr<AuthRepository> account_;
    QPointer<Session> session_;
    std::shared_ptr<Session> owned_;
    Navigator navigator_;
    QString firstName_;
    QString lastName_;
    QString username_;
    bool filled_ = false;
    bool saving_ = false;
};

} // namespace kestrow
