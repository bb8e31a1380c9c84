// What a piece of a test costs: wall time and growth of the process's peak
// resident memory, for tests that a hostile file is refused cheaply. Each
// test runs in its own process under CTest, so the peak starts low.
#pragma once

#include <chrono>

#include <sys/resource.h>

namespace kvtest {

class CostMeter {
public:
    CostMeter() : start_(std::chrono::steady_clock::now()), peakKb_(PeakKb()) {}

    double Seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }
    // Growth of the peak resident set since construction, in MiB.
    long PeakGrowthMb() const { return (PeakKb() - peakKb_) / 1024; }

private:
    static long PeakKb() {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_maxrss;
    }

    std::chrono::steady_clock::time_point start_;
    long peakKb_;
};

}  // namespace kvtest
