// Throughput of the devserver: signed requests per second on loopback, from several clients at once, each
// request checked for its signature and answered with JSON.
#include "DevServerProcess.h"
#include "SignedHttp.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <memory>

using namespace kestrow::testing;

namespace {

std::unique_ptr<DevServerProcess> server;

void signedRequests(benchmark::State& state) {
    SignedHttp http(*server);
    for (auto _ : state) {
        const HttpResult result = http.get("/settings/features");
        if (result.status != 200) {
            state.SkipWithError(("the devserver answered " + std::to_string(result.status)).c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
// items_per_second is the figure: signed requests answered per second, all client threads together.
BENCHMARK(signedRequests)->Threads(4)->UseRealTime()->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QCoreApplication app(argc, argv);
    server = std::make_unique<DevServerProcess>();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    server.reset();
    return 0;
}
