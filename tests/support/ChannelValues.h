// Exact comparison of channel values for tests: same kinds all the way down, so an integer 1 never
// passes for a Boolean or a double, and null only for null.
#pragma once

#include <QVariant>

namespace kestrow::testing {

inline bool isNullValue(const QVariant& v) {
    return v.typeId() == QMetaType::UnknownType || v.typeId() == QMetaType::Nullptr;
}

inline bool sameValue(const QVariant& a, const QVariant& b) {
    if (isNullValue(a) || isNullValue(b))
        return isNullValue(a) && isNullValue(b);
    if (a.typeId() != b.typeId())
        return false;
    switch (a.typeId()) {
    case QMetaType::QVariantList: {
        const QVariantList x = a.toList(), y = b.toList();
        if (x.size() != y.size())
            return false;
        for (qsizetype i = 0; i < x.size(); ++i)
            if (!sameValue(x[i], y[i]))
                return false;
        return true;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap x = a.toMap(), y = b.toMap();
        if (x.keys() != y.keys())
            return false;
        for (auto it = x.cbegin(); it != x.cend(); ++it)
            if (!sameValue(it.value(), y.value(it.key())))
                return false;
        return true;
    }
    case QMetaType::Double: {
        const double x = a.toDouble(), y = b.toDouble();
        return (std::isnan(x) && std::isnan(y)) || x == y;
    }
    default:
        return a == b;
    }
}

} // namespace kestrow::testing
