// What a piece of a test costs, in measures that other work on the machine
// does not change (a loaded machine stretches the wall clock, not these):
// the growth of the process's peak resident memory, the CPU time of the
// calling thread, and the times that thread waited (slept in a blocking
// call) rather than being preempted.
#pragma once

#include <time.h>

#include <cstdio>

#include <sys/resource.h>

namespace kvtest {

// Voluntary context switches of the calling thread so far: a blocking
// read, write, poll with a time-out or lock that slept counts one.
inline long ThreadWaits() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

inline double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

class CostMeter {
public:
    // The process's peak is set back to what it holds now, so that an
    // earlier test's peak (every test of a binary shares its process)
    // cannot hide this one's growth.
    CostMeter() : peakKb_((ResetPeak(), PeakKb())), cpu_(ThreadCpuSeconds()), waits_(ThreadWaits()) {}

    // Growth of the peak resident set since construction, in MiB.
    long PeakGrowthMb() const { return (PeakKb() - peakKb_) / 1024; }
    double CpuSeconds() const { return ThreadCpuSeconds() - cpu_; }
    long Waits() const { return ThreadWaits() - waits_; }

private:
    static void ResetPeak() {
        if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", f);
            std::fclose(f);
        }
    }
    // The peak resident set (VmHWM), in KiB.
    static long PeakKb() {
        long kb = 0;
        if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
            char line[256];
            while (std::fgets(line, sizeof line, f))
                if (std::sscanf(line, "VmHWM: %ld", &kb) == 1) break;
            std::fclose(f);
        }
        return kb;
    }

    long peakKb_;
    double cpu_;
    long waits_;
};

}  // namespace kvtest
