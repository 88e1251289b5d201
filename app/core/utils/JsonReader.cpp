/*
 * Reads typed members out of one JSON object by way of member(), which folds absent and null into
 * a null pointer. The strict typed reads then test the type before converting and leave through
 * fail() on a mismatch. The lenient reads use the same lookup but answer a mismatch with nothing
 * or with an empty object.
 */
#include "JsonReader.h"

#include <limits>

namespace kestrow {

using json = nlohmann::ordered_json;

// Neither value nor what is copied: both must outlive the reader, which rules out a temporary JSON
// value for a reader that is kept.
JsonReader::JsonReader(const json& value, const char* what)
    : object_(value)
    , what_(what) {
    if (!value.is_object())
        throw JsonDecodeError(std::string(what) + " is not an object");
}

void JsonReader::fail(const char* key, const char* expected) const {
    throw JsonDecodeError(std::string(what_) + ": member \"" + key + "\" is not " + expected);
}

const json* JsonReader::member(const char* key) const {
    const auto it = object_.find(key);
    if (it == object_.end() || it->is_null())
        return nullptr;
    return &*it;
}

const json& JsonReader::required(const char* key) const {
    const json* value = member(key);
    if (!value)
        fail(key, "present");
    return *value;
}

std::optional<QString> JsonReader::optionalText(const char* key) const {
    const json* value = member(key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        fail(key, "text");
    return QString::fromStdString(value->get_ref<const std::string&>());
}

QString JsonReader::requiredText(const char* key) const {
    const json& value = required(key);
    if (!value.is_string())
        fail(key, "text");
    return QString::fromStdString(value.get_ref<const std::string&>());
}

std::optional<bool> JsonReader::optionalBool(const char* key) const {
    const json* value = member(key);
    if (!value)
        return std::nullopt;
    if (!value->is_boolean())
        fail(key, "a Boolean");
    return value->get<bool>();
}

std::optional<qint64> JsonReader::optionalInteger(const char* key) const {
    const json* value = member(key);
    if (!value)
        return std::nullopt;
    // The parser stores non-negative integers as unsigned, so 9223372036854775808, one above the
    // qint64 maximum, would come out negative from get<qint64>(). It is refused here first,
    // because is_number_integer() is true for unsigned values as well.
    if (value->is_number_unsigned() &&
        value->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max()))
        fail(key, "an integer in range");
    if (!value->is_number_integer())
        fail(key, "an integer");
    return value->get<qint64>();
}

std::optional<double> JsonReader::optionalNumber(const char* key) const {
    const json* value = member(key);
    if (!value)
        return std::nullopt;
    if (!value->is_number())
        fail(key, "a number");
    return value->get<double>();
}

std::optional<QStringList> JsonReader::optionalTextList(const char* key) const {
    const json* value = member(key);
    if (!value)
        return std::nullopt;
    if (!value->is_array())
        fail(key, "a list");
    QStringList items;
    items.reserve(qsizetype(value->size()));
    for (const json& item : *value) {
        // One item of another type, null included, refuses the whole list; an empty array gives an
        // empty list, not nullopt.
        if (!item.is_string())
            fail(key, "a list of text");
        items << QString::fromStdString(item.get_ref<const std::string&>());
    }
    return items;
}

std::optional<QString> JsonReader::lenientText(const char* key) const {
    const json* value = member(key);
    if (!value || !value->is_string())
        return std::nullopt;
    return QString::fromStdString(value->get_ref<const std::string&>());
}

JsonReader JsonReader::lenientObject(const char* key, const char* what) const {
    // Static because the returned reader keeps a reference to it; a local object would be gone by
    // the first read.
    static const json empty = json::object();
    const json* value = member(key);
    return JsonReader(value && value->is_object() ? *value : empty, what);
}

QString jsonAsText(const json& value) {
    if (value.is_string())
        return QString::fromStdString(value.get_ref<const std::string&>());
    return QString::fromStdString(value.dump());
}

} // namespace kestrow
