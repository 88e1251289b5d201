// The blocked-ads counter: an estimate that grows with the time statistics flow while ad blocking is on.
//
// The total lives in memory once loaded and is written to the preferences every 15 ticks, so a crash
// loses at most 14 ticks and the preference file is not rewritten every second.
#pragma once

#include <QString>

namespace kestrow {

class PreferenceStore;

class AdBlockStats {
public:
    static inline const QString kPreferenceKey = QStringLiteral("ads_blocked_total");
    static constexpr int kTicksPerSave = 15;

    static qint64 total();
    static void tick();
    // Decimal digits grouped by three with ",": 1234567 → "1,234,567".
    static QString format(qint64 count);

    // Forgets the in-memory counter so the next use reads the store again; the store to use instead of
    // the process-wide one can be given (tests, a second profile).
    static void reset(PreferenceStore* store = nullptr);
};

} // namespace kestrow
