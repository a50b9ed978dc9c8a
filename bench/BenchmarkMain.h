#pragma once

#include <benchmark/benchmark.h>

// Runs the registered benchmarks as the command line asks: the body of a benchmark program's
// main() once its application object and data are set up. 1 for an option it does not know.
inline int runBenchmarks(int &argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
