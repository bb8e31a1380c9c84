// The sample game directory for tests that need the whole of it. Building it
// is the slowest step of those tests (about a minute and a half under the
// sanitizers), so ctest builds it once for every binary (its "sample_game"
// fixture names the folder in KV_SAMPLE_GAME); a binary run without it builds
// its own once, into a folder that lives until the process ends. Every test
// that asks gets a fresh copy: tests may write into their copy (settings,
// saves) without reaching another or the shared folder.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "mkdata/mkdata.h"

namespace testsupport {

namespace detail {

struct SampleGameTemplate {
    std::filesystem::path dir;
    std::vector<std::string> written;  // the files the build wrote, in its order
    std::string error;  // why it could not be built; empty when it was
    bool own = false;   // built by this process, removed at its end
    SampleGameTemplate() {
        std::error_code ec;
        if (const char* shared = std::getenv("KV_SAMPLE_GAME"); shared != nullptr && *shared != '\0') {
            dir = shared;
            if (!std::filesystem::is_regular_file(dir / "Kovra3D.ini", ec)) {
                error = "the shared sample game " + dir.string() + " is missing (ctest's sample_game fixture)";
                return;
            }
            // The fixture lists what the tool wrote beside the folder.
            std::ifstream list(dir.string() + ".written");
            for (std::string line; std::getline(list, line);)
                if (!line.empty()) written.push_back(line);
            if (written.empty()) error = "the shared sample game's list " + dir.string() + ".written is missing";
            return;
        }
        own = true;
        dir = std::filesystem::temp_directory_path(ec) / ("kv_sample_game_" + std::to_string(::getpid()));
        if (ec) {
            error = "no temporary directory: " + ec.message();
            return;
        }
        std::filesystem::remove_all(dir, ec);
        if (!mkdata::BuildSampleGame(dir.string(), &written, &error) && error.empty()) error = "the sample game failed";
    }
    ~SampleGameTemplate() {
        if (!own) return;
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

inline const SampleGameTemplate& TheSampleGame() {
    static const SampleGameTemplate sample;
    return sample;
}

}  // namespace detail

// The files the sample game's build wrote, in the order it wrote them (empty
// when it could not be built: CopySampleGame says why).
inline const std::vector<std::string>& SampleGameWritten() { return detail::TheSampleGame().written; }

// Puts a copy of the sample game into hostDir (made as needed; files already
// there are replaced). False, with the reason, when the sample game could not
// be built or copied.
inline bool CopySampleGame(const std::string& hostDir, std::string* error) {
    const detail::SampleGameTemplate& sample = detail::TheSampleGame();
    if (!sample.error.empty()) {
        if (error != nullptr) *error = sample.error;
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(hostDir, ec);
    if (!ec)
        std::filesystem::copy(sample.dir, hostDir,
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
                              ec);
    if (ec) {
        if (error != nullptr) *error = "copying the sample game to " + hostDir + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace testsupport
