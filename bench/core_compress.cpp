// LZH encode and decode throughput on 1 MB of text and 1 MB of random bytes,
// and lookups by name in a volume of a few thousand items.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/compress.h"
#include "core/volume.h"
#include "pvol/pvol_writer.h"

namespace {

using pvol::Bytes;

constexpr std::size_t kInputSize = 1 << 20;

Bytes MakeText() {
    static const char* words[] = {"the ",   "bass ",  "struck ", "a ",      "crank ",   "bait ",  "near ",
                                  "weed ",  "beds ",  "along ",  "shallow ", "points ", "while ", "wind ",
                                  "pushed ", "the ",  "boat ",   "toward ", "rocky ",   "banks; ", "water ",
                                  "temperature ", "was ", "sixty-two ", "degrees.\n", "Anglers ", "cast ",
                                  "spinner ", "baits ", "and ", "plastic ", "worms ", "at ", "dawn, "};
    std::mt19937 rng(42);
    std::string s;
    while (s.size() < kInputSize) s += words[rng() % (sizeof words / sizeof *words)];
    s.resize(kInputSize);
    return Bytes(s.begin(), s.end());
}

Bytes MakeRandom() {
    std::mt19937 rng(43);
    Bytes b(kInputSize);
    for (auto& v : b) v = static_cast<u8>(rng());
    return b;
}

const Bytes& Input(int which) {
    static const Bytes text = MakeText();
    static const Bytes random = MakeRandom();
    return which == 0 ? text : random;
}

void BM_LzhEncode(benchmark::State& state) {
    const Bytes& input = Input(static_cast<int>(state.range(0)));
    std::size_t packed = 0;
    for (auto _ : state) {
        Bytes out = pvol::LzhEncode(input);
        packed = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<i64>(state.iterations()) * static_cast<i64>(input.size()));
    state.counters["ratio"] = static_cast<double>(packed) / static_cast<double>(input.size());
    state.SetLabel(state.range(0) == 0 ? "text" : "random");
}

void BM_LzhDecode(benchmark::State& state) {
    const Bytes& input = Input(static_cast<int>(state.range(0)));
    Bytes packed = pvol::LzhEncode(input);
    Bytes out(input.size());
    for (auto _ : state) {
        MemRWStream mem(static_cast<u32>(packed.size()), packed.data());
        LZHRStream lzh(&mem);
        lzh.Read(static_cast<u32>(out.size()), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    if (out != input) state.SkipWithError("decoded bytes differ");
    state.SetBytesProcessed(static_cast<i64>(state.iterations()) * static_cast<i64>(input.size()));
    state.SetLabel(state.range(0) == 0 ? "text" : "random");
}

BENCHMARK(BM_LzhEncode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LzhDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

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
