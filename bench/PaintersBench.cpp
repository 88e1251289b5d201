// What one frame of the home screen's moving painters costs the processor: the dial's gauge with every
// layer showing, the neon network at the dial's size and at a full window, and the statistics row's wave
// at full height, painted into an image as the software renderer does.
#include "PaintingThreads.h"
#include "features/vpn/presentation/painters/DialGauge.h"
#include "features/vpn/presentation/painters/NeonNetwork.h"
#include "features/vpn/presentation/painters/StatisticsWave.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

template <typename Item>
void paintFrames(benchmark::State& state, Item& item) {
    const QSize size(int(state.range(0)), int(state.range(1)));
    item.setSize(size);
    QImage frame(size, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        frame.fill(Qt::transparent);
        QPainter painter(&frame);
        item.paint(&painter);
        painter.end();
        benchmark::DoNotOptimize(frame.constBits());
    }
}

void dialGaugeFrame(benchmark::State& state) {
    kestrow::DialGauge gauge;
    gauge.setColor(QColor::fromRgba(0xFF00FF87));
    gauge.setFill(1);
    gauge.setSweepSpeed(0.4);
    gauge.setPulsing(true);
    paintFrames(state, gauge);
}
BENCHMARK(dialGaugeFrame)
    ->ArgNames({"width", "height"})
    ->Args({320, 320})
    ->Args({1280, 800})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);

void neonNetworkFrame(benchmark::State& state) {
    kestrow::NeonNetwork network;
    paintFrames(state, network);
}
BENCHMARK(neonNetworkFrame)
    ->ArgNames({"width", "height"})
    ->Args({320, 320})
    ->Args({1280, 800})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);

void statisticsWaveFrame(benchmark::State& state) {
    kestrow::StatisticsWave wave;
    wave.setAmplitude(1);
    paintFrames(state, wave);
}
BENCHMARK(statisticsWaveFrame)
    ->ArgNames({"width", "height"})
    ->Args({520, 40})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Painting needs a GUI application but no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // As the client paints.
    kestrow::runner::limitPaintingThreads();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
