/*
 * Converts recursively in both directions by switching on the stored type, so nested lists and
 * maps are rebuilt element by element. LineHarness uses one direction for call arguments and the
 * other for results, error details and events. The types a switch does not name end as null
 * instead of failing the conversion.
 */
#include "JsonVariant.h"

namespace kestrow::runner {

using json = nlohmann::ordered_json;

QVariant variantFromJson(const json& value) {
    switch (value.type()) {
    case json::value_t::boolean:
        return value.get<bool>();
    case json::value_t::number_integer:
        return qint64(value.get<int64_t>());
    // Unsigned values up to 9223372036854775807 fit qint64 and stay integers; 9223372036854775808
    // is one too many and becomes a double, which keeps the magnitude but not every digit.
    case json::value_t::number_unsigned:
        if (value.get<uint64_t>() <= uint64_t(std::numeric_limits<qint64>::max()))
            return qint64(value.get<uint64_t>());
        return value.get<double>();
    case json::value_t::number_float:
        return value.get<double>();
    case json::value_t::string:
        return QString::fromStdString(value.get<std::string>());
    case json::value_t::array: {
        QVariantList list;
        for (const json& item : value)
            list.append(variantFromJson(item));
        return list;
    }
    case json::value_t::object: {
        // QVariantMap sorts by key, so the order the members had in the JSON text is lost here.
        QVariantMap map;
        for (const auto& [key, item] : value.items())
            map.insert(QString::fromStdString(key), variantFromJson(item));
        return map;
    }
    default:
        return QVariant::fromValue(nullptr);
    }
}

json jsonFromVariant(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::Double:
        return value.toDouble();
    case QMetaType::QString:
        return value.toString().toStdString();
    case QMetaType::QVariantList: {
        json list = json::array();
        for (const QVariant& item : value.toList())
            list.push_back(jsonFromVariant(item));
        return list;
    }
    case QMetaType::QVariantMap: {
        json map = json::object();
        const QVariantMap source = value.toMap();
        for (auto it = source.cbegin(); it != source.cend(); ++it)
            map[it.key().toStdString()] = jsonFromVariant(it.value());
        return map;
    }
    // An invalid QVariant lands here, and so do unsigned integers: a quint64 has to be turned into
    // qint64 beforehand or it is written as null.
    default:
        return nullptr;
    }
}

} // namespace kestrow::runner
