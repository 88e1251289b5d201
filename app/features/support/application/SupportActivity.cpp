/*
 * Keeps the support feature's memory: two numbers in the preferences and a flag for the visible
 * chat that lives only as long as the object. Seen replies are remembered as a count, not by
 * message, so "unseen" is a difference between two counts.
 */
#include "features/support/application/SupportActivity.h"

#include "core/storage/PreferenceStore.h"

#include <QtDebug>
#include <algorithm>

namespace kestrow {

SupportActivity::SupportActivity(PreferenceStore& preferences)
    : preferences_(preferences) {}

void SupportActivity::noteUserWrote(qint64 nowMs) {
    if (!preferences_.setInt(kLastWroteKey, nowMs))
        qWarning("kestrow: the time of the last support message was not stored");
}

std::optional<qint64> SupportActivity::lastWroteMs() const {
    return preferences_.getInt(kLastWroteKey);
}

int SupportActivity::repliesIn(const ChatThread& thread) {
    return int(std::count_if(thread.messages.begin(), thread.messages.end(), [](const ChatMessage& message) {
        return !message.isUser() && !message.isSubtle();
    }));
}

void SupportActivity::noteRepliesSeen(const ChatThread& thread) {
    const int replies = repliesIn(thread);
    // Writes only on a change, which spares a write at each look. An absent value differs from any
    // count, so even 0 is stored the first time.
    if (preferences_.getInt(kSeenRepliesKey) != replies && !preferences_.setInt(kSeenRepliesKey, replies))
        qWarning("kestrow: the support replies seen were not stored");
}

int SupportActivity::unseenReplies(const ChatThread& thread) const {
    // With 3 seen, a thread of 5 replies gives 2 and a thread of 1 gives 0 rather than -2.
    return std::max<qint64>(0, repliesIn(thread) - preferences_.getInt(kSeenRepliesKey).value_or(0));
}

} // namespace kestrow
