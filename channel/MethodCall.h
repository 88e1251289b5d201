// A call on a method channel: the method's name and its arguments (any channel value, null when none).
#pragma once

#include <QString>
#include <QVariant>

namespace kestrow::channel {

struct MethodCall {
    QString method;
    QVariant arguments;
};

} // namespace kestrow::channel
