/*
 * Builds and checks the lists that carry calls and replies, leaving the byte format to
 * StandardCodec. Encoding wraps the parts in a list; decoding first lets StandardCodec reject bad
 * bytes, then checks the list's length and its text fields. In a reply the length separates
 * success from error, and zero bytes stand for not implemented.
 */
#include "MethodCodec.h"

#include "StandardCodec.h"

namespace kestrow::channel {

namespace {

bool isText(const QVariant& value) {
    return value.typeId() == QMetaType::QString;
}

} // namespace

CodecResult<QByteArray> MethodCodec::encodeCall(const MethodCall& call) {
    return StandardCodec::encode(QVariantList{call.method, call.arguments});
}

CodecResult<MethodCall> MethodCodec::decodeCall(const QByteArray& bytes) {
    auto decoded = StandardCodec::decode(bytes);
    if (!decoded.ok())
        return CodecError{decoded.error()};
    const QVariant value = std::move(decoded).value();
    if (value.typeId() != QMetaType::QVariantList)
        return CodecError{QStringLiteral("a method call must be a list")};
    const QVariantList parts = value.toList();
    if (parts.size() != 2 || !isText(parts[0]))
        return CodecError{QStringLiteral("a method call must be [method name, arguments]")};
    return MethodCall{parts[0].toString(), parts[1]};
}

CodecResult<QByteArray> MethodCodec::encodeResponse(const MethodResponse& response) {
    // The wrapping list keeps a null result apart from not implemented: null becomes the bytes 6,
    // 1, 0 (list tag, count, null tag), not an empty message. A value that is itself a three-item
    // list still counts as one part, so it is not mistaken for an error.
    if (const auto* success = std::get_if<MethodSuccess>(&response))
        return StandardCodec::encode(QVariantList{success->value});
    if (const auto* error = std::get_if<MethodError>(&response))
        return StandardCodec::encode(QVariantList{error->code, error->message, error->details});
    return QByteArray();
}

CodecResult<MethodResponse> MethodCodec::decodeResponse(const QByteArray& bytes) {
    // Must come before decoding, since StandardCodec refuses empty input as truncated.
    if (bytes.isEmpty())
        return MethodResponse{MethodNotImplemented{}};
    auto decoded = StandardCodec::decode(bytes);
    if (!decoded.ok())
        return CodecError{decoded.error()};
    const QVariant value = std::move(decoded).value();
    if (value.typeId() != QMetaType::QVariantList)
        return CodecError{QStringLiteral("a reply must be a list")};
    const QVariantList parts = value.toList();
    if (parts.size() == 1)
        return MethodResponse{MethodSuccess{parts[0]}};
    if (parts.size() == 3 && isText(parts[0]) && isText(parts[1]))
        return MethodResponse{MethodError{parts[0].toString(), parts[1].toString(), parts[2]}};
    return CodecError{QStringLiteral("a reply must be [value] or [code, message, details]")};
}

} // namespace kestrow::channel
