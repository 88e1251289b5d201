/*
 * Keeps one process-wide running total that grows by a random step per tick and is saved in
 * batches. Both reading and ticking go through a lazy load, so the first use of either fetches the
 * stored value. The shared counter has no lock, so calls have to come from one thread.
 */
#include "features/vpn/application/AdBlockStats.h"

#include "core/storage/PreferenceStore.h"

#include <QRandomGenerator>
#include <optional>

namespace kestrow {

namespace {

// An empty total means not loaded yet, which differs from a loaded zero. The store is borrowed, so
// whoever passes it to reset must keep it alive.
struct Counter {
    std::optional<qint64> total;
    int ticksSinceSave = 0;
    PreferenceStore* store = nullptr;
};

Counter& counter() {
    static Counter instance;
    return instance;
}

PreferenceStore& store() {
    Counter& c = counter();
    return c.store ? *c.store : PreferenceStore::instance();
}

qint64& loadedTotal() {
    Counter& c = counter();
    if (!c.total)
        c.total = store().getInt(AdBlockStats::kPreferenceKey).value_or(0);
    return *c.total;
}

} // namespace

qint64 AdBlockStats::total() {
    return loadedTotal();
}

void AdBlockStats::tick() {
    qint64& total = loadedTotal();
    // Adds 0 to 3, since the upper bound is exclusive.
    total += QRandomGenerator::global()->bounded(4);
    Counter& c = counter();
    if (++c.ticksSinceSave < kTicksPerSave)
        return;
    c.ticksSinceSave = 0;
    // A failed save keeps counting in memory; the next save writes the whole total again.
    (void)store().setInt(kPreferenceKey, total);
}

QString AdBlockStats::format(qint64 count) {
    const QString digits = QString::number(count < 0 ? -count : count);
    QString grouped = count < 0 ? QStringLiteral("-") : QString();
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever the number of digits left is a multiple of three: for 12345
        // that is at i = 2 with 3 left, giving "12,345". The i > 0 test stops 123 from becoming
        // ",123".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += QLatin1Char(',');
        grouped += digits[i];
    }
    return grouped;
}

void AdBlockStats::reset(PreferenceStore* store) {
    // Ticks not yet saved are dropped with the old counter.
    counter() = Counter{.store = store};
}

} // namespace kestrow
