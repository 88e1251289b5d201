// The baseline process of the benchmarks that run the real client: an empty Qt Quick window of the
// client's size in a process of its own that links nothing but Qt Quick, so that the client's start-up
// and memory are compared with what Qt itself costs. It prints one line at its first frame, in the form
// the client prints with KESTROW_LOG_FIRST_FRAME, and then waits to be ended.
//   baseline-empty-window [width height]
#include <QGuiApplication>
#include <QQuickWindow>
#include <cstdio>
#include <ctime>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QQuickWindow window;
    const QStringList arguments = QCoreApplication::arguments();
    window.resize(arguments.size() == 3 ? QSize(arguments[1].toInt(), arguments[2].toInt())
                                        : QSize(1280, 800));
    QObject::connect(
        &window, &QQuickWindow::frameSwapped, &app,
        [] {
            timespec now{};
            clock_gettime(CLOCK_REALTIME, &now);
            std::printf("baseline-empty-window: first frame presented at %lld.%06ld\n", (long long)now.tv_sec,
                        now.tv_nsec / 1000);
            std::fflush(stdout);
        },
        // Direct, as the client's line is written: a render thread's swap is not held up by a queue.
        Qt::ConnectionType(Qt::DirectConnection | Qt::SingleShotConnection));
    window.show();
    return app.exec();
}
