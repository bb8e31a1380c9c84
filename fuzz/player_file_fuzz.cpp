// Fuzz target: the player file and the player's saved-game records. Whatever
// the bytes, a list read from them holds at most 15 waypoints with
// terminated names, the player's texts are terminated, and the list can be
// written back into the file and read again.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "career/player.h"
#include "core/stream.h"
#include "fuzz_util.h"
#include "platform/win/kernel.h"
#include "world/lakedata.h"

namespace {

void CheckList(const career::WaypointList& list) {
    if (list.count > career::kMaxWaypoints) __builtin_trap();
    for (const career::Waypoint& w : list.points) {
        if (std::memchr(w.name, 0, sizeof w.name) == nullptr) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::EnterWorkDir();
    win::CreateDirectoryA("SaveGames", nullptr);
    fuzz::WriteFile("SaveGames/fuzz.PLA", data, size);
    static LakeData lake;
    // The first chunk's lake id, when there is one, so that a match is found.
    lake.lakeId = size >= 14 ? static_cast<u32>(data[10] | (data[11] << 8) | (data[12] << 16) | (data[13] << 24)) : 1;
    SetCurrentLakeData(&lake);

    career::Player player;
    std::strcpy(player.facts->name, "fuzz");
    player.named = 1;
    const bool found = player.LoadWaypoints();
    CheckList(player.waypoints);
    if (player.waypoints.lakeId != lake.lakeId) __builtin_trap();
    const career::WaypointList loaded = player.waypoints;
    if (!player.SaveWaypoints("fuzz.PLA")) __builtin_trap();
    if (!player.LoadWaypoints()) __builtin_trap();
    if (player.waypoints.count != loaded.count) __builtin_trap();
    (void)found;

    // The same bytes as the two saved-game records.
    std::vector<std::uint8_t> bytes = fuzz::Copy(data, size);
    MemRWStream info(static_cast<u32>(bytes.size()), bytes.data());
    career::Player other;
    if (other.ReadInfo(&info)) {
        for (const char* text : {other.facts->name, other.city, other.state, other.country}) {
            if (std::strlen(text) >= 32) __builtin_trap();
        }
        if (other.facts->skillLevel > 2) __builtin_trap();
    }
    MemRWStream list(static_cast<u32>(bytes.size()), bytes.data());
    if (other.ReadWaypointList(&list)) CheckList(other.waypoints);
    SetCurrentLakeData(nullptr);
    return 0;
}
