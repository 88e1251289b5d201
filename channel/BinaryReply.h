// The answer slot handed to a message handler. It may be called from any thread, at most once; later
// calls are ignored. If every copy is dropped unanswered, an empty reply is sent so that the caller is
// never left waiting.
#pragma once

#include <QByteArray>
#include <functional>
#include <memory>

namespace kestrow::channel {

class BinaryReply {
public:
    using Deliver = std::function<void(const QByteArray&)>;

    BinaryReply() = default;
    explicit BinaryReply(Deliver deliver);

    void operator()(const QByteArray& reply) const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace kestrow::channel
