// The signed-in user as the rest of App sees it: who they are, their role and status, and whether their
// e-mail address is confirmed. A value: it never changes once built.
#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace kestrow {

class User {
public:
    // Everything a user holds, with the backend's defaults for what it may leave out, so a user is built
    // with designated initialisers naming only what differs.
    struct Fields {
        QString id;
        QString email;
        std::optional<QString> username;
        std::optional<QString> firstName;
        std::optional<QString> lastName;
        QString role = QStringLiteral("user");
        bool emailVerified = false;
        QString status = QStringLiteral("active");
        QDateTime createdAt;
    };

    explicit User(Fields fields)
        : fields_(std::move(fields)) {}

    const Fields& fields() const { return fields_; }

    const QString& id() const { return fields_.id; }
    const QString& email() const { return fields_.email; }
    const std::optional<QString>& username() const { return fields_.username; }
    const std::optional<QString>& firstName() const { return fields_.firstName; }
    const std::optional<QString>& lastName() const { return fields_.lastName; }
    const QString& role() const { return fields_.role; }
    bool emailVerified() const { return fields_.emailVerified; }
    const QString& status() const { return fields_.status; }
    const QDateTime& createdAt() const { return fields_.createdAt; }

    // Identity as states compare it: the same account with the same e-mail address, role, status and
    // verification. Names and creation time may differ between two equal users, so a screen holding a user
    // changes only when one of these five does.
    bool operator==(const User& other) const;

private:
    Fields fields_;
};

} // namespace kestrow
