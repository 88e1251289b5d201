// One login session of the account, as the backend lists it.
#pragma once

#include <QDateTime>
#include <QString>

namespace kestrow {

struct UserSession {
    QString id;
    // The backend's device name, else a label made from the session's user agent.
    QString deviceName;
    // In UTC when the backend gave a zone, else in local time; shown as it is, never converted.
    QDateTime createdAt;
    // The session this list was fetched with.
    bool isCurrent = false;

    bool operator==(const UserSession&) const = default;
};

} // namespace kestrow
