#include "FirstFrameLog.h"

#include <QQuickView>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <memory>

namespace kestrow::runner {

void logFirstFrameWhenAsked(QQuickView& view) {
    if (qEnvironmentVariableIsEmpty(kLogFirstFrameVariable))
        return;
    struct Progress {
        std::atomic<bool> rootSynchronized = false;
        std::atomic<bool> logged = false;
    };
    auto progress = std::make_shared<Progress>();
    // Both signals may come on the render thread. The scene is synchronized while the GUI thread waits,
    // so the root object can be looked at there; the frame swapped after that sync is the one that shows it.
    QObject::connect(
        &view, &QQuickWindow::afterSynchronizing, &view,
        [progress, &view] {
            if (view.rootObject())
                progress->rootSynchronized = true;
        },
        Qt::DirectConnection);
    QObject::connect(
        &view, &QQuickWindow::frameSwapped, &view,
        [progress] {
            if (!progress->rootSynchronized || progress->logged.exchange(true))
                return;
            timespec now{};
            clock_gettime(CLOCK_REALTIME, &now);
            std::fprintf(stderr, "kestrow-vpn: first frame presented at %lld.%06ld\n", (long long)now.tv_sec,
                         now.tv_nsec / 1000);
            std::fflush(stderr);
        },
        Qt::DirectConnection);
}

} // namespace kestrow::runner
