// The small lake the saved-game fuzz target and its seeds enter: "Fz.gsv"
// with its record in the current directory, and a terrain that loads
// without its file.
#pragma once

#include <string>
#include <vector>

#include "gsv/gsv_writer.h"
#include "mklake/mklake_writer.h"
#include "world/lake.h"
#include "world/laketerrain.h"

namespace fuzz {

inline constexpr char kSavedGameLake[] = "Fz";

class FileFreeTerrain : public world::KovraTerrain {
public:
    bool Load(const char*) override { return true; }
};

// False when the lake could not be written.
inline bool InstallSavedGameLake() {
    gsv::Member record{std::string(kSavedGameLake) + ".LAK", {}};
    std::string name, error;
    const std::string text = std::string("name ") + kSavedGameLake + "\ndisplay Fuzz Lake\nvolume " + kSavedGameLake +
                             "\nlevel 30\nlakeid 4242\nwinter 1\nstart 100 100 0\nspecies 0 200 80 30 120\n";
    if (!mklake::BuildLake(text, &record.data, &name, &error)) return false;
    if (!gsv::WriteVolume(std::string(kSavedGameLake) + ".gsv", {record}, &error)) return false;
    world::gMakeLakeTerrain = []() -> world::KovraTerrain* { return new FileFreeTerrain(); };
    return true;
}

}  // namespace fuzz
