// How method calls, their replies and stream events are framed on top of the standard value encoding.
//
// A call is the list [method, arguments]; a success reply or stream event is [value]; an error is
// [code, message, details]; an empty message means "not implemented" for a reply and "end of stream"
// for a stream.
#pragma once

#include "CodecResult.h"
#include "MethodCall.h"
#include "MethodResponse.h"

#include <QByteArray>

namespace kestrow::channel {

class MethodCodec {
public:
    static CodecResult<QByteArray> encodeCall(const MethodCall& call);
    static CodecResult<MethodCall> decodeCall(const QByteArray& bytes);

    static CodecResult<QByteArray> encodeResponse(const MethodResponse& response);
    static CodecResult<MethodResponse> decodeResponse(const QByteArray& bytes);
};

} // namespace kestrow::channel
