// The settings file with 200,000 sections: what the profile calls of a start
// and an exit cost (the file read once, the program's settings read, some
// written, the file written once at the end), and one read and one written
// setting on the kept file. Each run checks what it read and what reached
// the disk.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/win/profile.h"
#include "platform/win/win_layer.h"

namespace {

using namespace win;

constexpr int kSections = 200000;
// Profile calls of one start of the game on the sample data to its main menu
// and its exit: reads of its settings and the preferences, and the writes.
constexpr int kStartReads = 80;
constexpr int kExitWrites = 91;
constexpr int kSettings = kExitWrites;

struct LargeFile {
    std::string path;
    std::size_t size = 0;
};

// The file: the program's section, then the many sections others left.
const LargeFile& TheFile() {
    static const LargeFile file = [] {
        LargeFile made;
        const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kovra3d_bench_profile";
        std::filesystem::create_directories(dir);
        made.path = (dir / "Kovra3D.ini").string();
        std::ofstream out(made.path, std::ios::binary | std::ios::trunc);
        out << "[Kovra3D]\r\n";
        for (int k = 0; k < kSettings; ++k) out << "Setting" << k << "=" << k << "\r\n";
        for (int s = 0; s < kSections; ++s) out << "[Tournament" << s << "]\r\nName=Lake " << s << "\r\nDay=" << s % 7 << "\r\n";
        out.close();
        made.size = std::filesystem::file_size(made.path);
        return made;
    }();
    return file;
}

std::string OnDisk(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A new process's view: nothing kept.
void Forget(const char* path) { WritePrivateProfileStringA(nullptr, nullptr, nullptr, path); }

// The start reads the settings, the exit writes them (each run writes other
// values, so that every run rewrites the file); the file reaches the disk
// once, at the end.
void StartAndExit(benchmark::State& state) {
    const LargeFile& file = TheFile();
    const char* path = file.path.c_str();
    static int run = 0;  // across the calls the library makes: the file stays
    const std::string tail = "[Tournament" + std::to_string(kSections - 1) + "]\r\nName=Lake " +
                             std::to_string(kSections - 1) + "\r\nDay=" + std::to_string((kSections - 1) % 7) + "\r\n";
    for (auto _ : state) {
        Forget(path);
        UINT sum = 0;
        for (int k = 0; k < kStartReads; ++k) {
            const std::string key = "Setting" + std::to_string(k);
            sum += GetPrivateProfileIntA("Kovra3D", key.c_str(), -1, path);
        }
        char name[32];
        GetPrivateProfileStringA("Tournament199999", "Name", "", name, sizeof name, path);
        ++run;
        for (int k = 0; k < kExitWrites; ++k) {
            const std::string key = "Setting" + std::to_string(k);
            WritePrivateProfileStringA("Kovra3D", key.c_str(), std::to_string(k + run % 2).c_str(), path);
        }
        layer::WriteEditedProfiles();

        state.PauseTiming();
        // Odd runs write each setting plus 1, even runs the setting itself.
        const UINT expected = static_cast<UINT>(kStartReads * (kStartReads - 1) / 2 + kStartReads * ((run - 1) % 2));
        if (sum != expected || std::strcmp(name, "Lake 199999") != 0) {
            state.SkipWithError("the settings read are not those in the file");
            break;
        }
        const std::string text = OnDisk(file.path);
        const std::string last = "Setting" + std::to_string(kExitWrites - 1) + "=" + std::to_string(kExitWrites - 1 + run % 2) + "\r\n";
        if (text.size() < file.size || text.find(last) == std::string::npos ||
            text.compare(text.size() - tail.size(), tail.size(), tail) != 0) {
            state.SkipWithError("the file on disk does not hold the settings written and all its sections");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["file_MiB"] = static_cast<double>(file.size) / (1024.0 * 1024.0);
}
BENCHMARK(StartAndExit)->Unit(benchmark::kMillisecond);

// One read from the kept file, in the last of its sections.
void ReadKept(benchmark::State& state) {
    const LargeFile& file = TheFile();
    const char* path = file.path.c_str();
    Forget(path);
    char name[32] = {};
    for (auto _ : state) {
        GetPrivateProfileStringA("tournament199998", "NAME", "", name, sizeof name, path);
        benchmark::DoNotOptimize(name);
    }
    if (std::strcmp(name, "Lake 199998") != 0) state.SkipWithError("the value read is not the file's");
}
BENCHMARK(ReadKept)->Unit(benchmark::kMicrosecond);

// One setting written to the kept file, without the file written.
void WriteKept(benchmark::State& state) {
    const LargeFile& file = TheFile();
    const char* path = file.path.c_str();
    Forget(path);
    int n = 0;
    for (auto _ : state) WritePrivateProfileStringA("Tournament100000", "Day", std::to_string(++n).c_str(), path);
    char day[16] = {};
    GetPrivateProfileStringA("Tournament100000", "Day", "", day, sizeof day, path);
    if (n == 0 || std::to_string(n) != day) state.SkipWithError("the value written is not read back");
    WritePrivateProfileStringA("Tournament100000", "Day", std::to_string(100000 % 7).c_str(), path);
    layer::WriteEditedProfiles();
}
BENCHMARK(WriteKept)->Unit(benchmark::kMicrosecond);

}  // namespace
