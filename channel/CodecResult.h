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
    CodecResult(T value) : result_(std::move(value)) {}
    CodecResult(CodecError error) : result_(std::move(error)) {}

    bool ok() const { return std::holds_alternative<T>(result_); }
    const T& value() const& { return std::get<T>(result_); }
    T&& value() && { return std::get<T>(std::move(result_)); }
    const QString& error() const { return std::get<CodecError>(result_).message; }

private:
    std::variant<T, CodecError> result_;
};

} // namespace kestrow::channel
