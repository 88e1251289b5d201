// Benchmarks of the backend client: what signing costs per request with a 1 KB body, next to what the
// whole request costs against a server on loopback, signing included.
#include "Await.h"
#include "BenchmarkMain.h"
#include "TestHttpServer.h"
#include "core/network/HttpClient.h"
#include "core/network/PinningTransport.h"
#include "core/network/interceptors/SigningInterceptor.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

using namespace kestrow;
using json = nlohmann::ordered_json;

namespace {

const QString kSecret = QString("0123456789abcdef").repeated(8);

// About 1 KB once encoded, shaped like a connect request.
json kilobyteBody() {
    json body = {{"deviceId", "6F1C2D3E-4B5A-4C6D-8E9F-0A1B2C3D4E5F"}, {"deviceOs", "linux"}};
    json apps = json::array();
    for (int i = 0; i < 40; ++i)
        apps.push_back("org.example.application" + std::to_string(i));
    body["excludedApps"] = apps;
    return body;
}

void signRequest(benchmark::State& state) {
    PinningTransport transport({});
    HttpClient client(transport, {"https://vpn.example.com/api/v1", {}, {}, {}});
    const HttpRequest request = client.prepare("POST", "/connections/connect", kilobyteBody());
    SigningInterceptor signing(kSecret);
    state.counters["bodyBytes"] = double(request.body->size());
    for (auto _ : state) {
        auto step = testing::await(signing.onRequest(request));
        benchmark::DoNotOptimize(step);
    }
}
BENCHMARK(signRequest);

void loopbackRequest(benchmark::State& state) {
    testing::TestHttpServer server;
    server.route("POST", "/api/v1/connections/connect", testing::CannedResponse{200, R"({"id":"c-1"})"});
    PinningTransport transport({});
    HttpClient client(transport, {server.baseUrl().toString() + "/api/v1", {}, {}, {}});
    client.addInterceptor(std::make_shared<SigningInterceptor>(kSecret));
    const json body = kilobyteBody();
    for (auto _ : state) {
        const HttpResponse response = testing::await(client.post("/connections/connect", body));
        benchmark::DoNotOptimize(response.status);
    }
}
// The caller waits on the network, so wall time is what counts.
BENCHMARK(loopbackRequest)->UseRealTime();

} // namespace

KESTROW_BENCHMARK_MAIN()
