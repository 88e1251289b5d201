// Benchmarks of the channel between App and Runner: what the once-a-second statistics event costs to
// encode and decode, bare and in its event framing, and how long a method call takes from the GUI thread
// to the host thread and back with its reply.
#include "BenchmarkMain.h"
#include "channel/LocalMessengerLink.h"
#include "channel/MethodChannel.h"
#include "channel/MethodCodec.h"
#include "channel/StandardCodec.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <benchmark/benchmark.h>

using namespace kestrow::channel;

namespace {

// Shaped like the event the tunnel's statistics stream sends: byte counters large enough to need all
// eight bytes, the rest small.
QVariantMap statisticsEvent() {
    return QVariantMap{
        {QStringLiteral("upload"), qint64(123456789012)},
        {QStringLiteral("download"), qint64(987654321098)},
        {QStringLiteral("latency"), qint64(42)},
        {QStringLiteral("uptimeSec"), qint64(86400)},
    };
}

void statisticsEventValue(benchmark::State& state) {
    const QVariant event = statisticsEvent();
    for (auto _ : state) {
        const auto encoded = StandardCodec::encode(event);
        const auto decoded = StandardCodec::decode(encoded.value());
        if (!decoded.ok()) {
            state.SkipWithError("the event did not decode");
            break;
        }
        benchmark::DoNotOptimize(decoded.value());
    }
}
BENCHMARK(statisticsEventValue);

void statisticsEventFramed(benchmark::State& state) {
    const MethodResponse event = MethodSuccess{statisticsEvent()};
    for (auto _ : state) {
        const auto encoded = MethodCodec::encodeResponse(event);
        const auto decoded = MethodCodec::decodeResponse(encoded.value());
        if (!decoded.ok() || !std::holds_alternative<MethodSuccess>(decoded.value())) {
            state.SkipWithError("the event did not decode");
            break;
        }
        benchmark::DoNotOptimize(decoded.value());
    }
}
BENCHMARK(statisticsEventFramed);

// The calling side waits in a nested event loop, as a GUI caller's event loop would be spinning anyway; the
// serving channel lives on a thread of its own like Runner's host services.
void methodCallRoundTrip(benchmark::State& state) {
    const QString name = QStringLiteral("kestrow/bench");
    LocalMessengerLink link;

    QThread host;
    // The handler runs on the serving channel's thread, so it must be there before calls can arrive.
    auto* served = new MethodChannel(link.hostSide(), name);
    served->moveToThread(&host);
    served->setMethodCallHandler(
        [](const MethodCall& call, const MethodResult& result) { result.success(call.arguments); });
    QObject::connect(&host, &QThread::finished, served, &QObject::deleteLater);
    host.start();

    MethodChannel calling(link.appSide(), name);
    const QVariantMap arguments{{QStringLiteral("sequence"), qint64(1)},
                                {QStringLiteral("sentAt"), qint64(1700000000000)}};
    QEventLoop loop;
    for (auto _ : state) {
        bool answered = false;
        calling.invokeMethod(QStringLiteral("ping"), arguments, [&](const MethodResponse& response) {
            answered = std::holds_alternative<MethodSuccess>(response);
            loop.quit();
        });
        loop.exec();
        if (!answered) {
            state.SkipWithError("the call was not answered with success");
            break;
        }
    }

    host.quit();
    host.wait();
}
// The main thread mostly waits here, so its CPU time would say little; wall time is what a caller sees.
BENCHMARK(methodCallRoundTrip)->UseRealTime();

} // namespace

KESTROW_BENCHMARK_MAIN()
