// The desktop's notification service as the push bridge needs it: showing a notification that carries
// data of the application's own, learning whether the service is there at all, and hearing when the user
// opens one of the notifications shown through it.
#pragma once

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>

namespace kestrow::runner {

// One entry of a notification's user information. Keys are not necessarily text: notifications can come
// from sources that use other kinds of keys, and readers must skip those rather than guess a text form.
struct UserInfoEntry {
    QVariant key;
    QVariant value;
};
using UserInfo = QList<UserInfoEntry>;

struct Notification {
    QString title;
    QString body;
    UserInfo userInfo;
};

class NotificationCenter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~NotificationCenter() override = default;

    // Puts the notification on screen; activated() reports a later tap on it with this user information.
    virtual void show(const Notification& notification) = 0;

    // Answers once, later, on this object's thread: true when the service responded, false on any error.
    virtual void checkReachable(std::function<void(bool reachable)> done) = 0;

signals:
    // The user opened a notification shown through this object.
    void activated(const kestrow::runner::UserInfo& userInfo);
};

} // namespace kestrow::runner

Q_DECLARE_METATYPE(kestrow::runner::UserInfo)
