// Typed reading of one JSON object the backend sent, for the models that decode its answers.
//
// A member holding null counts as absent. A member of another type than asked for, a required member that
// is absent and a value that is not an object at all throw JsonDecodeError, naming what was being read.
// The lenient reads are the exception: for answers whose members only refine defaults, a member of another
// type reads as absent there instead of failing the whole answer.
#pragma once

#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

namespace kestrow {

class JsonDecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A text member as it is, any other value (null included) as its compact JSON text.
QString jsonAsText(const nlohmann::ordered_json& value);

class JsonReader {
public:
    // what names the object in error messages ("a user").
    JsonReader(const nlohmann::ordered_json& value, const char* what);

    std::optional<QString> optionalText(const char* key) const;
    QString requiredText(const char* key) const;
    std::optional<bool> optionalBool(const char* key) const;
    // Integers only: 3600.0 is a floating-point number, "3600" is text, and both are refused.
    std::optional<qint64> optionalInteger(const char* key) const;
    // Any number, integer or not; "95" is text and refused.
    std::optional<double> optionalNumber(const char* key) const;
    // A list whose items are all text.
    std::optional<QStringList> optionalTextList(const char* key) const;
    // The member's value, whatever its type; throws when it is absent or null.
    const nlohmann::ordered_json& required(const char* key) const;

    // The member's text; none when it is absent, null or of another type.
    std::optional<QString> lenientText(const char* key) const;
    // A reader of the member when it is an object, else of an empty object; what names it as above.
    JsonReader lenientObject(const char* key, const char* what) const;

private:
    // The member's value, or nullptr when it is absent or null.
    const nlohmann::ordered_json* member(const char* key) const;
    [[noreturn]] void fail(const char* key, const char* expected) const;

    const nlohmann::ordered_json& object_;
    const char* what_;
};

} // namespace kestrow
