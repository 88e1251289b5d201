/*
 * Converts a QVariant to JSON by recursion. convert() unwraps JavaScript values, maps scalars
 * directly and calls itself for the elements of lists and maps, while stringForm() supplies a text
 * for types without a JSON counterpart and for values nested too deeply.
 */
#include "QmlValueJson.h"

#include <QDebug>
#include <QJSValue>
#include <QObject>
#include <cmath>

namespace kestrow {

namespace {

using json = nlohmann::ordered_json;

// Deeper than this a value is no longer "simple", and a cycle in a JavaScript object cannot recurse forever.
constexpr int kMaxDepth = 8;

json text(const QString& value) {
    return value.toStdString();
}

// Tries the most telling form first: class and name for an object, so a QTimer named "poll" gives
// QTimer(poll), then Qt's own text conversion, and last the debug output. A null object pointer
// becomes JSON null.
json stringForm(const QVariant& value) {
    if (value.metaType().flags().testFlag(QMetaType::PointerToQObject)) {
        const QObject* object = value.value<QObject*>();
        if (!object)
            return nullptr;
        const QString name = object->objectName();
        return text(QString::fromLatin1(object->metaObject()->className()) +
                    (name.isEmpty() ? QString() : u'(' + name + u')'));
    }
    if (value.canConvert<QString>())
        return text(value.toString());
    QString printed;
    QDebug(&printed).nospace().noquote() << value;
    return text(printed);
}

json convert(const QVariant& value, int depth) {
    // The outermost value has depth 0, so depths 0 to 8 are converted and a value at depth 9
    // becomes text.
    if (depth > kMaxDepth)
        return stringForm(value);
    // Unwrapping adds no nesting, so the depth stays the same.
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        return convert(value.value<QJSValue>().toVariant(), depth);
    // Has to precede the switch: an enumeration has a type id of its own and would otherwise end
    // in the default case as text.
    if (value.metaType().flags().testFlag(QMetaType::IsEnumeration))
        return value.toLongLong();
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return nullptr;
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::SChar:
        return value.toLongLong();
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        // Kept apart from the signed types, since 18446744073709551615 would turn into -1 as a
        // signed number.
        return value.toULongLong();
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        // JSON has no NaN or infinity.
        return std::isfinite(number) ? json(number) : json(nullptr);
    }
    case QMetaType::QString:
        return text(value.toString());
    case QMetaType::QByteArray:
        return text(QString::fromUtf8(value.toByteArray()));
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        json list = json::array();
        for (const QVariant& element : value.toList())
            list.push_back(convert(element, depth + 1));
        return list;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        json map = json::object();
        // A QVariantMap is sorted by key and ordered_json keeps insertion order, so a hash too is
        // written in a stable order.
        const QVariantMap entries = value.toMap();
        for (auto it = entries.cbegin(); it != entries.cend(); ++it)
            map[it.key().toStdString()] = convert(it.value(), depth + 1);
        return map;
    }
    default:
        return stringForm(value);
    }
}

} // namespace

json qmlValueToJson(const QVariant& value) {
    return convert(value, 0);
}

} // namespace kestrow
