// What the location screen pays per latency result while 5,000 nodes are probed: the server list
// controller merging each result alone, and with the screen's view model on top updating the row and the
// smart pick card. Probes answer fastest first, since a quick connect comes back first; slowest first is
// the worst case for the smart pick card, which then changes with every result.
#include "BenchmarkMain.h"
#include "FakeProbes.h"
#include "FakeVpnRepository.h"
#include "features/vpn/application/ServerListCubit.h"
#include "features/vpn/presentation/LocationViewModel.h"

#include <benchmark/benchmark.h>

using namespace kestrow;
using namespace kestrow::testing;

namespace {

constexpr int kNodes = 5000;

QString host(int node) {
    return QStringLiteral("node-%1.example.net").arg(node);
}

QList<VpnNode> catalogue() {
    QList<VpnNode> nodes;
    nodes.reserve(kNodes);
    for (int i = 0; i < kNodes; ++i)
        nodes << VpnNode({.id = QStringLiteral("node-%1").arg(i),
                          .name = QStringLiteral("Node %1").arg(i),
                          .country = "DE",
                          .countryName = "Germany",
                          .city = "Frankfurt",
                          .hostname = host(i)});
    return nodes;
}

enum class Screen { Absent, Shown };
enum class Order { FastestFirst, SlowestFirst };

// Whether the controller holds every result, names the fastest node, and the screen shows every latency:
// a figure for work left undone would flatter.
bool showsEveryResult(const ServerListCubit& cubit, LocationViewModel* viewModel, Order order) {
    const QString fastest = QStringLiteral("node-%1").arg(order == Order::FastestFirst ? 0 : kNodes - 1);
    if (cubit.state().pings.size() != kNodes || cubit.fastest()->id() != fastest)
        return false;
    if (!viewModel)
        return true;
    const NodeTileModel& rows = *viewModel->nodes();
    for (int row = 0; row < rows.rowCount(); ++row) {
        if (!rows.index(row).data(NodeTileModel::HasLatencyRole).toBool())
            return false;
    }
    return rows.rowCount() == kNodes && viewModel->smartPickShown();
}

void probeEveryNode(benchmark::State& state, Screen screen, Order order) {
    const QList<VpnNode> nodes = catalogue();
    for (auto _ : state) {
        state.PauseTiming();
        auto repository = std::make_shared<FakeVpnRepository>();
        repository->nodes = nodes;
        FakeProbes probes;
        auto cubit = std::make_shared<ServerListCubit>(repository, probes.probe());
        // Nothing in the stand-in catalogue waits: the probes are out when load() returns.
        auto loading = cubit->load();
        std::unique_ptr<LocationViewModel> viewModel;
        if (screen == Screen::Shown)
            viewModel = std::make_unique<LocationViewModel>(
                cubit, [](std::optional<QString>, std::optional<QString>, bool) {}, Navigator{});
        state.ResumeTiming();
        for (int i = 0; i < kNodes; ++i)
            probes.finish(host(i), order == Order::FastestFirst ? 10 + i : 10 + kNodes - i);
        state.PauseTiming();
        const bool shown = showsEveryResult(*cubit, viewModel.get(), order);
        state.ResumeTiming();
        if (!shown) {
            state.SkipWithError("a result is not shown");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}

} // namespace

BENCHMARK_CAPTURE(probeEveryNode, controllerAlone, Screen::Absent, Order::FastestFirst)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(probeEveryNode, screenFastestFirst, Screen::Shown, Order::FastestFirst)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(probeEveryNode, screenSlowestFirst, Screen::Shown, Order::SlowestFirst)
    ->Unit(benchmark::kMillisecond);

KESTROW_BENCHMARK_MAIN()
