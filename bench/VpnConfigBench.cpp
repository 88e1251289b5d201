// Benchmarks of the configuration text on its way to the tunnel engine: what the application pays to
// build it from a connection grant on every connect and switch, with and without the ad-block rule, and
// what the host then pays to put its system tunnel into that text.
#include "features/vpn/domain/VpnConfigBuilder.h"
#include "vpn/EngineConfiguration.h"

#include <benchmark/benchmark.h>

namespace {

using json = nlohmann::ordered_json;

// Shaped like the backend's answer to POST /connections/connect, ignored fields included.
json realisticGrant() {
    return json::parse(R"({
        "connectionId": "c-7f3a91",
        "deviceConnectUuid": "4f1c2b7e-98d1-4c55-a0a4-1f1e0b7d9c3a",
        "protocol": "vless_reality",
        "serverAddress": "de-fra-03.kestrow.net",
        "serverPort": 443,
        "uuid": "b831381d-6324-4d53-ad4f-8cda48b30811",
        "flow": "xtls-rprx-vision",
        "sni": "www.microsoft.com",
        "publicKey": "jNXHt1yRo0vDuchQlIP6Z0ZvjT3KtzVI-T4E7RoLJS0",
        "shortId": "6ba85179e30d4fc2",
        "node": {"id": 1042, "country": "DE", "city": "Frankfurt", "load": 37},
        "expiresAt": "2025-06-01T12:00:00Z"
    })");
}

void buildXrayConfig(benchmark::State& state) {
    const json grant = realisticGrant();
    const bool adBlocking = state.range(0) != 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(kestrow::VpnConfigBuilder::buildXrayConfig(grant, adBlocking));
}
BENCHMARK(buildXrayConfig)->ArgName("adBlocking")->Arg(0)->Arg(1);

void injectMacosTunConfig(benchmark::State& state) {
    const std::string config =
        kestrow::VpnConfigBuilder::buildXrayConfig(realisticGrant(), true).toStdString();
    const std::vector<std::string> excludedApps{"firefox-esr", "steam", "zoom"};
    for (auto _ : state)
        benchmark::DoNotOptimize(kestrow::runner::injectMacosTunConfig(config, "203.0.113.7", excludedApps));
}
BENCHMARK(injectMacosTunConfig);

} // namespace

BENCHMARK_MAIN();
