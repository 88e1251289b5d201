// The three outcomes a caller can get back from a method channel.
#pragma once

#include <QString>
#include <QVariant>
#include <variant>

namespace kestrow::channel {

struct MethodSuccess {
    QVariant value;
};

struct MethodError {
    QString code;
    QString message;
    QVariant details;
};

// The host has no handler for the channel or does not implement the method.
struct MethodNotImplemented {};

using MethodResponse = std::variant<MethodSuccess, MethodError, MethodNotImplemented>;

} // namespace kestrow::channel
