// The tagged binary encoding of every value that crosses a channel between App and Runner.
//
// Exactly these kinds cross: null, bool, 64-bit integer, double, text, list and map with text keys. A value
// of any other kind is refused when encoding, and bytes that are malformed, truncated or carry trailing
// garbage are refused when decoding, so a reader can trust the types it gets. Decoding never allocates
// more than the input could describe and never recurses deeper than kMaxDepth.
#pragma once

#include "CodecResult.h"

#include <QByteArray>
#include <QVariant>

namespace kestrow::channel {

class StandardCodec {
public:
    // Nesting beyond this is refused on both sides; no real message comes near it.
    static constexpr int kMaxDepth = 64;

    static CodecResult<QByteArray> encode(const QVariant& value);
    static CodecResult<QVariant> decode(const QByteArray& bytes);
};

} // namespace kestrow::channel
