// How many threads Qt's raster painting may hand its fills to. It splits every fill of more than about a
// hundred lines into pieces for Qt's global thread pool, one thread per processor, and waits for them:
// for the software renderer's small, frequent repaints of a moving window, waking a dozen threads costs
// more processor time than the fill itself. One helper thread keeps the hand-over cheap.
#pragma once

#include <QThreadPool>

namespace kestrow::runner {

inline void limitPaintingThreads() {
    QThreadPool::globalInstance()->setMaxThreadCount(1);
}

} // namespace kestrow::runner
