/*
 * Copies of a reply share one State, whose atomic flag lets a single delivery through: the first
 * call's, or the empty one sent when the last copy goes.
 */
#include "BinaryReply.h"

#include <atomic>

namespace kestrow::channel {

struct BinaryReply::State {
    explicit State(Deliver d)
        : deliver(std::move(d)) {}
    ~State() {
        if (!answered.exchange(true) && deliver)
            deliver(QByteArray());
    }
    Deliver deliver;
    std::atomic<bool> answered = false;
};

BinaryReply::BinaryReply(Deliver deliver)
    : state_(std::make_shared<State>(std::move(deliver))) {}

void BinaryReply::operator()(const QByteArray& reply) const {
    // The exchange tests and claims the slot in one step, so two threads answering together cannot
    // both deliver.
    if (!state_ || state_->answered.exchange(true))
        return;
    if (state_->deliver)
        state_->deliver(reply);
}

} // namespace kestrow::channel
