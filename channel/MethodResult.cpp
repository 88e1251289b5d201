/*
 * Turns a handler's outcome into reply bytes; success, error and notImplemented all go through
 * respond, which encodes and sends.
 */
#include "MethodResult.h"

#include "ChannelErrors.h"
#include "MethodCodec.h"

namespace kestrow::channel {

MethodResult::MethodResult(BinaryReply reply)
    : reply_(std::move(reply)) {}

void MethodResult::success(const QVariant& value) const {
    respond(MethodSuccess{value});
}

void MethodResult::error(const QString& code, const QString& message, const QVariant& details) const {
    respond(MethodError{code, message, details});
}

void MethodResult::notImplemented() const {
    respond(MethodNotImplemented{});
}

void MethodResult::respond(const MethodResponse& response) const {
    auto encoded = MethodCodec::encodeResponse(response);
    // A value of an unsupported type or nested too deeply becomes an error reply instead, whose
    // text fields and null details can be encoded.
    if (!encoded.ok())
        encoded = MethodCodec::encodeResponse(MethodError{kEncodingFailed, encoded.error(), {}});
    reply_(encoded.value());
}

} // namespace kestrow::channel
