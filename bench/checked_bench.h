// What the benchmark programs that check their work before timing share: a
// failed check skips the benchmark with its reason and marks the run, and
// such a run ends with exit code 1.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

namespace checkedbench {

inline bool gFailed = false;

inline void Fail(benchmark::State& state, const std::string& why) {
    gFailed = true;
    state.SkipWithError(why.c_str());
}

// Runs the benchmarks the command line asks for: 1 when it asked for what
// is not understood or a check failed, else 0.
inline int Run(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return gFailed ? 1 : 0;
}

}  // namespace checkedbench
