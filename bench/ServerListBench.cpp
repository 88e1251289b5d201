// What one keystroke in the location screen's search costs with 5,000 nodes: the controller takes the
// new search text and the screen asks for the filtered list. Typing a country name letter by letter, and
// clearing the field, which shows every node again.
#include "BenchmarkMain.h"
#include "features/vpn/application/ServerListCubit.h"
#include "features/vpn/domain/VpnRepository.h"

#include <benchmark/benchmark.h>

using namespace kestrow;

namespace {

constexpr int kNodes = 5000;

struct Place {
    const char* country;
    const char* countryName;
    const char* city;
};

const Place kPlaces[] = {
    {"DE", "Germany", "Frankfurt"},     {"NL", "Netherlands", "Amsterdam"},
    {"GB", "United Kingdom", "London"}, {"US", "United States", "New York"},
    {"FR", "France", "Paris"},          {"JP", "Japan", "Tokyo"},
    {"BR", "Brazil", "Sao Paulo"},      {"AU", "Australia", "Sydney"},
    {"CH", "Switzerland", "Zurich"},    {"SG", "Singapore", "Singapore"},
    {"TR", "Türkiye", "İstanbul"},      {"SE", "Sweden", "Stockholm"},
};

// A catalogue that answers at once, without probe addresses, so loading probes nothing.
class CatalogueOf5000 : public VpnRepository {
public:
    QCoro::Task<Either<Failure, QList<VpnNode>>> getNodes() override {
        QList<VpnNode> nodes;
        nodes.reserve(kNodes);
        for (int i = 0; i < kNodes; ++i) {
            const Place& place = kPlaces[i % std::size(kPlaces)];
            const QString countryName = QString::fromUtf8(place.countryName);
            // Every fifth node has no city, as some backend entries do not.
            const std::optional<QString> city =
                i % 5 == 0 ? std::nullopt : std::optional<QString>(QString::fromUtf8(place.city));
            nodes << VpnNode({.id = QStringLiteral("node-%1").arg(i),
                              .name = QStringLiteral("%1 %2").arg(city.value_or(countryName)).arg(i / 12 + 1),
                              .country = QString::fromLatin1(place.country),
                              .countryName = countryName,
                              .city = city,
                              .protocol = QString::fromLatin1(i % 2 ? "nembra" : "vless_reality")});
        }
        co_return right(nodes);
    }
    QCoro::Task<Either<Failure, VpnNode>> getRecommendedNode() override {
        co_return left(Failure(NetworkFailure()));
    }
    QCoro::Task<Either<Failure, QList<VpnNode>>> getDedicatedNodes() override {
        co_return right(QList<VpnNode>());
    }
    QCoro::Task<Either<Failure, QList<VpnNode>>> getRecentNodes() override {
        co_return right(QList<VpnNode>());
    }
    QCoro::Task<Either<Failure, QStringList>> getFavoriteNodeIds() override {
        co_return right(QStringList());
    }
    QCoro::Task<Either<Failure, std::monostate>> toggleFavorite(QString) override {
        co_return right(std::monostate());
    }
    QCoro::Task<Either<Failure, std::monostate>> saveRecent(VpnNode) override {
        co_return right(std::monostate());
    }
};

std::unique_ptr<ServerListCubit> loadedCubit(benchmark::State& state) {
    auto cubit = std::make_unique<ServerListCubit>(std::make_shared<CatalogueOf5000>());
    // Nothing in the stand-in catalogue waits, so loading is over when load() returns.
    auto loading = cubit->load();
    if (cubit->state().nodes.size() != kNodes)
        state.SkipWithError("the catalogue did not load");
    return cubit;
}

// The search field's text after each keystroke of typing a word, then cleared.
QStringList keystrokes(const QString& word) {
    QStringList texts;
    for (qsizetype length = 1; length <= word.size(); ++length)
        texts << word.left(length);
    return texts;
}

void runKeystrokes(benchmark::State& state, const QStringList& texts) {
    const auto cubit = loadedCubit(state);
    qsizetype next = 0;
    qsizetype matched = 0;
    for (auto _ : state) {
        cubit->search(texts[next]);
        const QList<VpnNode> shown = cubit->filtered();
        matched += shown.size();
        benchmark::DoNotOptimize(shown.constData());
        next = (next + 1) % texts.size();
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
    state.counters["shownPerKeystroke"] = double(matched) / double(state.iterations());
}

void typeCountryName(benchmark::State& state) {
    runKeystrokes(state, keystrokes(QStringLiteral("united kingdom")));
}

void typeWithCapitals(benchmark::State& state) {
    runKeystrokes(state, keystrokes(QStringLiteral("İSTANBUL")));
}

// Alternating between a one-letter search and an empty field, the most and the fewest matches.
void clearAndRetype(benchmark::State& state) {
    runKeystrokes(state, {QStringLiteral("a"), QString()});
}

} // namespace

BENCHMARK(typeCountryName);
BENCHMARK(typeWithCapitals);
BENCHMARK(clearAndRetype);

KESTROW_BENCHMARK_MAIN()
