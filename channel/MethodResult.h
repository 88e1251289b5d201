// The reply slot given to a method handler. Copyable, so work may finish on another thread; the first
// answer counts and an unanswered call is answered "not implemented" when the last copy goes away.
#pragma once

#include "BinaryReply.h"
#include "MethodResponse.h"

namespace kestrow::channel {

class MethodResult {
public:
    explicit MethodResult(BinaryReply reply);

    void success(const QVariant& value = {}) const;
    void error(const QString& code, const QString& message, const QVariant& details = {}) const;
    void notImplemented() const;
    void respond(const MethodResponse& response) const;

private:
    BinaryReply reply_;
};

} // namespace kestrow::channel
