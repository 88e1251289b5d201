// What the support feature remembers between its screens and across restarts: whether the chat is on
// screen, when the user last wrote to the team, and how many of the team's replies the user has seen.
#pragma once

#include "features/support/domain/ChatThread.h"

#include <QString>
#include <optional>

namespace kestrow {

class PreferenceStore;

class SupportActivity {
public:
    static inline const QString kLastWroteKey = QStringLiteral("support_last_wrote_ms");
    static inline const QString kSeenRepliesKey = QStringLiteral("support_seen_replies");

    explicit SupportActivity(PreferenceStore& preferences);

    bool chatShown() const { return chatShown_; }
    void setChatShown(bool shown) { chatShown_ = shown; }

    void noteUserWrote(qint64 nowMs);
    std::optional<qint64> lastWroteMs() const;

    // The team's replies in the thread, as opposed to the user's words and the bot's notes.
    static int repliesIn(const ChatThread& thread);
    // The user has looked at every reply of the thread.
    void noteRepliesSeen(const ChatThread& thread);
    // How many replies of the thread the user has not seen yet; a thread shorter than the one seen last
    // (a new conversation) has none.
    int unseenReplies(const ChatThread& thread) const;

private:
    PreferenceStore& preferences_;
    bool chatShown_ = false;
};

} // namespace kestrow
