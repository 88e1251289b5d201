// Result of encoding or decoding a channel message: the value, or why the bytes or value were refused.
#pragma once

#include <QString>
#include <utility>
#include <variant>

namespace kestrow::channel {

struct CodecError {
    QString message;
};

template <typename T>
class CodecResult {
public:
    CodecResult(T value)
        : result_(std::move(value)) {}
    CodecResult(CodecError error)
        : result_(std::move(error)) {}

    bool ok() const { return std::holds_alternative<T>(result_); }
    const T& value() const& { return std::get<T>(result_); }
    T&& value() && { return std::get<T>(std::move(result_)); }
    // Empty when the result is a value.
    QString error() const {
        const auto* failure = std::get_if<CodecError>(&result_);
        return failure ? failure->message : QString();
    }

private:
    std::variant<T, CodecError> result_;
};

} // namespace kestrow::channel
