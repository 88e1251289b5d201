// Error codes the channel layer itself produces, apart from those of the services behind a channel.
#pragma once

#include <QString>

namespace kestrow::channel {

// A value that cannot cross a channel was handed to it (a programming error on the sending side).
inline const QString kEncodingFailed = QStringLiteral("ENCODING_FAILED");
// The bytes that arrived are not a well-formed message.
inline const QString kDecodingFailed = QStringLiteral("DECODING_FAILED");

} // namespace kestrow::channel
