// The main function of a benchmark executable that needs Qt's event loop: the application object lives
// on the thread the benchmarks run on.
#pragma once

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#define KESTROW_BENCHMARK_MAIN()                                                                             \
    int main(int argc, char** argv) {                                                                        \
        benchmark::Initialize(&argc, argv);                                                                  \
        if (benchmark::ReportUnrecognizedArguments(argc, argv))                                              \
            return 1;                                                                                        \
        QCoreApplication app(argc, argv);                                                                    \
        benchmark::RunSpecifiedBenchmarks();                                                                 \
        benchmark::Shutdown();                                                                               \
        return 0;                                                                                            \
    }
