// LZH encode and decode throughput on 1 MB of English prose (the licence texts
// every Debian machine ships) and 1 MB of random bytes, with liblhasa's decoder
// of the same format as the reference when it was found; and lookups by name in
// a volume of a few thousand items.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/compress.h"
#include "core/volume.h"
#include "pvol/pvol_writer.h"

#ifdef KV_HAVE_LHASA
extern "C" {
#include <lha_decoder.h>
}
#endif

namespace {

using pvol::Bytes;

constexpr std::size_t kInputSize = 1 << 20;
constexpr const char* kProseDir = "/usr/share/common-licenses";

// The licence texts in name order, repeated up to 1 MB (the repeats lie far
// beyond the 4 KB window, so they do not help the coder); empty when the
// folder is missing.
Bytes MakeProse() {
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(kProseDir, ec)) {
        if (entry.is_regular_file(ec)) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    Bytes all;
    for (const auto& path : files) {
        std::ifstream in(path, std::ios::binary);
        all.insert(all.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (all.empty()) return all;
    Bytes text;
    text.reserve(kInputSize);
    while (text.size() < kInputSize) {
        const std::size_t n = std::min(all.size(), kInputSize - text.size());
        text.insert(text.end(), all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n));
    }
    return text;
}

Bytes MakeRandom() {
    std::mt19937 rng(43);
    Bytes b(kInputSize);
    for (auto& v : b) v = static_cast<u8>(rng());
    return b;
}

const Bytes& Input(int which) {
    static const Bytes text = MakeProse();
    static const Bytes random = MakeRandom();
    return which == 0 ? text : random;
}

// The input of range(0), or a skip with a message when there is none.
const Bytes* InputOrSkip(benchmark::State& state) {
    const Bytes& input = Input(static_cast<int>(state.range(0)));
    state.SetLabel(state.range(0) == 0 ? "prose" : "random");
    if (input.empty()) {
        state.SkipWithError("no prose sample: /usr/share/common-licenses is missing");
        return nullptr;
    }
    return &input;
}

// CPU seconds of the whole process so far.
double ProcessCpu() {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
           static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) * 1e-6;
}

double ClockSeconds(clockid_t clock) {
    timespec ts{};
    if (clock_gettime(clock, &ts) != 0) return 0;
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// CPU seconds of each thread of this process but the calling one, by name
// (/proc/self/task/TID/comm). A thread's CPU clock is (~tid << 3) | 6 on
// Linux (the one pthread_getcpuclockid gives), readable from any thread of
// the process.
std::map<std::string, double> HelperCpu() {
    std::map<std::string, double> cpu;
    std::error_code ec;
    const std::string self = std::to_string(gettid());
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        const std::string tid = entry.path().filename().string();
        if (tid == self) continue;
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        std::getline(comm, name);
        const clockid_t clock = static_cast<clockid_t>((~std::stol(tid) << 3) | 6);
        cpu[name] += ClockSeconds(clock);
    }
    return cpu;
}

// Encoding with range(1) threads (1: step by step in one thread, the lanes
// never used), timed by the clock on the wall since the lanes run on threads.
// The counters give CPU milliseconds per MB: of the whole process, of the
// calling thread, and of the encoder's named threads (its coder, its slowest
// lane and all its lanes) where it keeps them until it is destroyed.
void BM_LzhEncode(benchmark::State& state) {
    const Bytes* input = InputOrSkip(state);
    if (!input) return;
    const u32 threads = static_cast<u32>(state.range(1));
    std::size_t packed = 0;
    double coder = 0;
    double slowestLane = 0;
    double lanes = 0;
    const double processStart = ProcessCpu();
    const double callerStart = ClockSeconds(CLOCK_THREAD_CPUTIME_ID);
    for (auto _ : state) {
        Bytes out;
        out.reserve(input->size() + input->size() / 32 + 64);
        pvol::AppendStream target(&out);
        LZHWStream lzh(&target);
        lzh.SetThreads(threads, threads > 1 ? LZHWStream::kParallelSteps : ~u32{0});
        lzh.Write(static_cast<u32>(input->size()), input->data());
        lzh.Flush();
        packed = out.size();
        benchmark::DoNotOptimize(out.data());
        double slowest = 0;
        for (const auto& [name, seconds] : HelperCpu()) {
            if (name.starts_with("lzh coder")) coder += seconds;
            if (name.starts_with("lzh lane")) {
                lanes += seconds;
                slowest = std::max(slowest, seconds);
            }
        }
        slowestLane += slowest;
    }
    const double mb = static_cast<double>(state.iterations()) * static_cast<double>(input->size()) / (1 << 20);
    state.counters["process_ms/MB"] = (ProcessCpu() - processStart) * 1e3 / mb;
    state.counters["caller_ms/MB"] = (ClockSeconds(CLOCK_THREAD_CPUTIME_ID) - callerStart) * 1e3 / mb;
    if (lanes > 0) {
        state.counters["coder_ms/MB"] = coder * 1e3 / mb;
        state.counters["lane_max_ms/MB"] = slowestLane * 1e3 / mb;
        state.counters["lanes_ms/MB"] = lanes * 1e3 / mb;
    }
    state.SetBytesProcessed(static_cast<i64>(state.iterations()) * static_cast<i64>(input->size()));
    state.counters["ratio"] = static_cast<double>(packed) / static_cast<double>(input->size());
    state.counters["threads"] = static_cast<double>(threads);
}

void BM_LzhDecode(benchmark::State& state) {
    const Bytes* input = InputOrSkip(state);
    if (!input) return;
    Bytes packed = pvol::LzhEncode(*input);
    Bytes out(input->size());
    for (auto _ : state) {
        MemRWStream mem(static_cast<u32>(packed.size()), packed.data());
        LZHRStream lzh(&mem);
        lzh.Read(static_cast<u32>(out.size()), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    if (out != *input) state.SkipWithError("decoded bytes differ");
    state.SetBytesProcessed(static_cast<i64>(state.iterations()) * static_cast<i64>(input->size()));
}

BENCHMARK(BM_LzhEncode)
    ->ArgsProduct({{0, 1}, {1, 2, 4, 6}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LzhDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

#ifdef KV_HAVE_LHASA
// The same compressed bytes through liblhasa's decoder of the format (its
// "-lh1-" method is this coder: 4 KB ring of spaces, adaptive Huffman codes,
// matches of 3 to 60 bytes).
struct LhasaSource {
    const Bytes* data;
    std::size_t at;
};

std::size_t LhasaRead(void* buf, std::size_t size, void* user) {
    auto* src = static_cast<LhasaSource*>(user);
    const std::size_t n = std::min(size, src->data->size() - src->at);
    std::memcpy(buf, src->data->data() + src->at, n);
    src->at += n;
    return n;
}

void BM_LhasaDecode(benchmark::State& state) {
    const Bytes* input = InputOrSkip(state);
    if (!input) return;
    LHADecoderType* type = lha_decoder_for_name(const_cast<char*>("-lh1-"));
    if (!type) {
        state.SkipWithError("liblhasa has no -lh1- decoder");
        return;
    }
    const Bytes packed = pvol::LzhEncode(*input);
    Bytes out(input->size());
    for (auto _ : state) {
        LhasaSource src{&packed, 0};
        LHADecoder* decoder = lha_decoder_new(type, LhasaRead, &src, out.size());
        std::size_t got = 0;
        while (got < out.size()) {
            const std::size_t n = lha_decoder_read(decoder, out.data() + got, out.size() - got);
            if (n == 0) break;
            got += n;
        }
        lha_decoder_free(decoder);
        benchmark::DoNotOptimize(out.data());
    }
    if (out != *input) state.SkipWithError("liblhasa decoded other bytes");
    state.SetBytesProcessed(static_cast<i64>(state.iterations()) * static_cast<i64>(input->size()));
}
BENCHMARK(BM_LhasaDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
#endif

// A volume of range(0) small named items in a temporary file.
class VolumeFixture : public benchmark::Fixture {
public:
    void SetUp(const benchmark::State& state) override {
        std::string pattern = (std::filesystem::temp_directory_path() / "kv-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) return;
        dir = pattern;
        const int count = static_cast<int>(state.range(0));
        pvol::VolumeWriter w;
        for (int k = 0; k < count; ++k) {
            const std::string name = "Shapes\\item" + std::to_string(k * 7919 % 100000) + ".dts";
            names.push_back(name);
            w.Add(name, Bytes(64, static_cast<u8>(k)), VOL_STORED, static_cast<u32>(k + 1));
        }
        w.Save(dir + "/bench.vol");
        volume.Open((dir + "/bench.vol").c_str());
        // Look the names up in another letter case, in a shuffled order.
        for (auto& n : names) {
            for (auto& ch : n) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        }
        std::shuffle(names.begin(), names.end(), std::mt19937(44));
    }
    void TearDown(const benchmark::State&) override {
        volume.CloseVolume();
        names.clear();
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }

    std::string dir;
    std::vector<std::string> names;
    VolumeRStream volume;
};

BENCHMARK_DEFINE_F(VolumeFixture, FindByName)(benchmark::State& state) {
    std::size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(volume.FindItem(names[k].c_str()));
        if (++k == names.size()) k = 0;
    }
    state.SetItemsProcessed(static_cast<i64>(state.iterations()));
}
BENCHMARK_REGISTER_F(VolumeFixture, FindByName)->Arg(4000);

BENCHMARK_DEFINE_F(VolumeFixture, OpenItemByName)(benchmark::State& state) {
    std::size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(volume.OpenItem(names[k].c_str(), false));
        if (++k == names.size()) k = 0;
    }
    state.SetItemsProcessed(static_cast<i64>(state.iterations()));
}
BENCHMARK_REGISTER_F(VolumeFixture, OpenItemByName)->Arg(4000);

// Opening the volume: mapping, reading the directory and sorting both indexes.
void BM_VolumeOpen(benchmark::State& state) {
    std::string pattern = (std::filesystem::temp_directory_path() / "kv-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        state.SkipWithError("no temporary directory");
        return;
    }
    pvol::VolumeWriter w;
    for (int k = 0; k < state.range(0); ++k) {
        w.Add("item" + std::to_string(k * 7919 % 100000) + ".dat", Bytes(16, 1), VOL_STORED,
              static_cast<u32>(k * 2654435761u));
    }
    const std::string path = pattern + "/open.vol";
    w.Save(path);
    for (auto _ : state) {
        VolumeRStream volume;
        benchmark::DoNotOptimize(volume.Open(path.c_str()));
    }
    std::error_code ec;
    std::filesystem::remove_all(pattern, ec);
}
BENCHMARK(BM_VolumeOpen)->Arg(4000)->Unit(benchmark::kMicrosecond);

}  // namespace
