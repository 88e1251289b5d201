// What the shell's "Help & Support" entry counts on its badge without knowing how support works: the news
// from the support team the user has not looked at yet. The support feature registers it; the shell asks
// it again each time its drawer opens.
#pragma once

#include <qcorotask.h>

namespace kestrow {

class SupportNews {
public:
    virtual ~SupportNews() = default;

    // 0 shows no badge. Never throws: whatever goes wrong counts as no news.
    virtual QCoro::Task<int> unseenCount() = 0;
};

} // namespace kestrow
