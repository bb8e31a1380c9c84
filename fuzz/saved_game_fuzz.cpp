// Fuzz target: the saved game. The bytes are the file, listed and read on a
// small installed lake with every owner present. Whatever they hold, the
// listing gives at most the file's heading and game row, with texts that end
// in their fields, the reader ends with one of its three results, and what it
// applied stays within the ranges the game indexes by: the waypoint list, the
// circuit's events and current event, and the menu items its commands check.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/commands.h"
#include "career/circuit.h"
#include "career/player.h"
#include "career/savedgame.h"
#include "career/savelist.h"
#include "fishing/boat.h"
#include "fishing/fishingloop.h"
#include "fishing/lure.h"
#include "fuzz_util.h"
#include "platform/win/kernel.h"
#include "saved_game_lake.h"

namespace {

// The boat and lure are the target's own: entering the saved lake makes no
// fishing object (the lake palette and the sky are the world's), on the
// lake's file-free terrain.
class NoFishingObjects : public fishing::FishingObjects {
public:
    NoFishingObjects() : FishingObjects(fishing::GameFishingMedia(), fuzz::kSavedGameLakeParts) {}
    void CreateBoat() const override {}
    void PlaceBoat(f32) const override {}
    void CreateCaster(i32, i32) const override {}
    void CreatePole() const override {}
    void CreateMarker() const override {}
    void ReloadLureSettings() const override {}
    void CreateFishManager() const override {}
    void CreateFishingLine() const override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::EnterWorkDir();
    static bool ready = false;
    if (!ready) {
        win::CreateDirectoryA("SaveGames", nullptr);
        if (!fuzz::InstallSavedGameLake()) __builtin_trap();
        fishing::gBoat = new fishing::Boat();
        fishing::gLure = new fishing::Lure();
        ready = true;
    }
    fuzz::WriteFile("SaveGames/fuzz.CAR", data, size);
    std::vector<career::SaveListRow> rows;
    if (career::ListSavedGames(2, &rows) > 2) __builtin_trap();
    for (const career::SaveListRow& r : rows) {
        if (std::memchr(r.playerName, 0, sizeof r.playerName) == nullptr ||
            std::memchr(r.description, 0, sizeof r.description) == nullptr)
            __builtin_trap();
    }
    career::gSavedGame = career::SavedGameState{};
    career::gSavedGame.filePath = ".\\SaveGames\\fuzz.CAR";
    static const NoFishingObjects objects;
    const i32 result = career::ReadSavedGame(fuzz::NoOwnerRecords(), objects);
    if (result < 0 || result > 2) __builtin_trap();

    const career::WaypointList& list = career::gPlayer.waypoints;
    if (list.count > career::kMaxWaypoints) __builtin_trap();
    for (const career::Waypoint& w : list.points) {
        if (std::memchr(w.name, 0, sizeof w.name) == nullptr) __builtin_trap();
    }
    if (std::memchr(career::gPlayer.facts->name, 0, sizeof career::gPlayer.facts->name) == nullptr) __builtin_trap();
    const career::Circuit& c = career::gCircuit;
    if (c.currentEvent < -1 || c.currentEvent > 4) __builtin_trap();
    for (const career::CircuitEvent& e : c.events) {
        if (e.format > 2 || e.speciesGroup > 6) __builtin_trap();
        if (e.lakeFile[sizeof e.lakeFile - 1] != 0 || e.lakeName[sizeof e.lakeName - 1] != 0) __builtin_trap();
    }
    const CommandId reelSpeed = gCommandState.reelSpeedItem;
    if (reelSpeed < CommandId::kFirstReelSpeed || reelSpeed > CommandId::kLastReelSpeed) __builtin_trap();
    if (gCommandState.lureCamItem != CommandId{} &&
        (gCommandState.lureCamItem < CommandId::kLureCamOff || gCommandState.lureCamItem > CommandId::kLureCamFar))
        __builtin_trap();
    return 0;
}
