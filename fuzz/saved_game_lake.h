// The small lake the saved-game fuzz target and its seeds enter: "Fz.gsv"
// with its record in the current directory, and lake parts whose terrain
// loads without its file.
#pragma once

#include <string>
#include <vector>

#include "career/savedgame.h"
#include "gsv/gsv_writer.h"
#include "mklake/mklake_writer.h"
#include "world/lake.h"
#include "world/laketerrain.h"

namespace fuzz {

inline constexpr char kSavedGameLake[] = "Fz";

// The other owners' records left out of the file (each has a target of its
// own), so that the reader's own fields are what the bytes reach.
class NoOwnerRecords : public career::SavedGameParts {
public:
    bool SaveCastType(StreamIO*) const override { return true; }
    bool LoadCastType(StreamIO*) const override { return true; }
    bool SaveRodSelection(StreamIO*) const override { return true; }
    bool LoadRodSelection(StreamIO*) const override { return true; }
    bool SaveFishPopulation(StreamIO*) const override { return true; }
    bool LoadFishPopulation(StreamIO*) const override { return true; }
    bool SaveLiveWell(StreamIO*) const override { return true; }
    bool LoadLiveWell(StreamIO*) const override { return true; }
    bool SaveTournament(StreamIO*) const override { return true; }
    bool LoadTournament(StreamIO*) const override { return true; }
    void SetGameKind(i32) const override {}
    // No box in a fuzz run: the saved waypoints are kept.
    i32 Ask(i32, i32, i32) const override { return 2; }
};

class FileFreeTerrain : public world::KovraTerrain {
public:
    bool Load(const char*) override { return true; }
};
// The lake's own parts on that terrain; the lake is entered with them.
class FileFreeParts : public world::LakeParts {
public:
    world::KovraTerrain* MakeTerrain() const override { return new FileFreeTerrain(); }
};
inline const FileFreeParts kSavedGameLakeParts{};

// False when the lake could not be written.
inline bool InstallSavedGameLake() {
    gsv::Member record{std::string(kSavedGameLake) + ".LAK", {}};
    std::string name, error;
    const std::string text = std::string("name ") + kSavedGameLake + "\ndisplay Fuzz Lake\nvolume " + kSavedGameLake +
                             "\nlevel 30\nlakeid 4242\nwinter 1\nstart 100 100 0\nspecies 0 200 80 30 120\n";
    if (!mklake::BuildLake(text, &record.data, &name, &error)) return false;
    if (!gsv::WriteVolume(std::string(kSavedGameLake) + ".gsv", {record}, &error)) return false;
    return true;
}

}  // namespace fuzz
