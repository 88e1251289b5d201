// The error value every repository hands back: a kind and the message shown to the user as it is.
//
// Two failures are equal when they are of the same kind and carry the same message. The kinds are
// spelled as classes (ServerFailure, NetworkFailure, ...) so call sites read as the error they mean; they
// add no state, so a Failure may be copied, thrown and caught by value.
#pragma once

#include <QString>

namespace kestrow {

class Failure {
public:
    enum class Kind { Server, Network, Auth, Validation, Permission, NotFound, Cache, Unknown };

    Kind kind() const { return kind_; }
    const QString& message() const { return message_; }
    bool operator==(const Failure& other) const = default;

protected:
    Failure(Kind kind, QString message)
        : kind_(kind)
        , message_(std::move(message)) {}

private:
    Kind kind_;
    QString message_;
};

// HTTP 409, 429 and 500 and above.
class ServerFailure : public Failure {
public:
    explicit ServerFailure(QString message)
        : Failure(Kind::Server, std::move(message)) {}
};

// Connect or receive time-out, connection error.
class NetworkFailure : public Failure {
public:
    NetworkFailure()
        : Failure(Kind::Network, QStringLiteral("Network error. Check your connection.")) {}
};

// HTTP 401; a social sign-in that yields no token.
class AuthFailure : public Failure {
public:
    explicit AuthFailure(QString message)
        : Failure(Kind::Auth, std::move(message)) {}
};

// HTTP 400 and 422.
class ValidationFailure : public Failure {
public:
    explicit ValidationFailure(QString message)
        : Failure(Kind::Validation, std::move(message)) {}
};

// HTTP 403.
class PermissionFailure : public Failure {
public:
    explicit PermissionFailure(QString message)
        : Failure(Kind::Permission, std::move(message)) {}
};

// HTTP 404.
class NotFoundFailure : public Failure {
public:
    NotFoundFailure()
        : Failure(Kind::NotFound, QStringLiteral("Resource not found.")) {}
};

// A local storage error; the message may say which, and what it means for the user.
class CacheFailure : public Failure {
public:
    CacheFailure()
        : CacheFailure(QStringLiteral("Local storage error.")) {}
    explicit CacheFailure(QString message)
        : Failure(Kind::Cache, std::move(message)) {}
};

// Everything else.
class UnknownFailure : public Failure {
public:
    UnknownFailure()
        : Failure(Kind::Unknown, QStringLiteral("An unexpected error occurred.")) {}
};

} // namespace kestrow
