#include "net/nethooks_install.h"

#include <algorithm>
#include <cstring>

#include "career/tournament.h"
#include "fishing/fishingloop.h"
#include "net/netsession.h"
#include "screens/lakeconditions.h"
#include "screens/lakeselect.h"
#include "screens/lakeselect_screen.h"
#include "world/lake.h"
#include "world/weather.h"

namespace net {
namespace {

// Only the first 50 entries of the local list take part in the lake checks.
constexpr i32 kCheckedLakes = 50;

i32 CheckedCount() { return std::min(lakeselect::TheLakeList().count, kCheckedLakes); }

u32 LocalLakeIds(u32* out, u32 max) {
    const lakeselect::LakeList& list = lakeselect::TheLakeList();
    u32 n = 0;
    for (i32 i = 0; i < CheckedCount() && n < max; ++i) out[n++] = static_cast<u32>(list.entries[i].sortKey);
    if (n < max) out[n] = 0;
    return n;
}

bool LocalLakeInList(const char* name) {
    const lakeselect::LakeList& list = lakeselect::TheLakeList();
    for (i32 i = 0; i < CheckedCount(); ++i)
        if (strcasecmp(list.entries[i].name, name) == 0) return true;
    return false;
}

std::string LocalLakeName(u32 id) {
    const lakeselect::LakeList& list = lakeselect::TheLakeList();
    for (i32 i = 0; i < CheckedCount(); ++i)
        if (static_cast<u32>(list.entries[i].sortKey) == id) return list.entries[i].name;
    return std::string();
}

void SetLocalLakeAvailable(u32 index, bool available) {
    if (index < static_cast<u32>(CheckedCount())) lakeselect::TheLakeList().entries[index].available = available;
}

// The lake clock is the current lake's weather clock; without a lake there
// is none to read or set.
WorldClock* LakeClock() { return world::gLake ? &world::gLake->weather.clock : nullptr; }

}  // namespace

void InstallNetHooks() {
    // The lake and its clock, weather and day.
    gNetHooks.LakeLoaded = [] { return world::gLake != nullptr; };
    gNetHooks.LakeName = [] { return world::gLake ? world::gLake->name : std::string(); };
    gNetHooks.EnterLake = [](const char* name) {
        fishing::StartFishing(name, true);
        return world::gLake && strcasecmp(world::gLake->name.c_str(), name) == 0;
    };
    gNetHooks.ClockAdvance = [] {
        if (WorldClock* c = LakeClock()) c->Advance(true);
    };
    gNetHooks.ClockSet = [](const ClockSyncMsg& t) {
        if (WorldClock* c = LakeClock())
            c->SetTime(static_cast<i32>(t.hour), static_cast<i32>(t.minute), static_cast<i32>(t.second),
                       static_cast<i32>(t.millisecond));
    };
    gNetHooks.ClockGet = [](ClockSyncMsg* t) {
        const WorldClock* c = LakeClock();
        if (!c) return false;
        *t = ClockSyncMsg{static_cast<u32>(c->hour), static_cast<u32>(c->minute), static_cast<u32>(c->second),
                          static_cast<u32>(c->millisecond)};
        return true;
    };
    gNetHooks.StartLakeClock = [] {
        if (WorldClock* c = LakeClock()) c->SetRunning(true, true);
    };
    gNetHooks.SetTimeScale = [](f32 scale) {
        if (WorldClock* c = LakeClock()) c->scale = scale;
    };
    gNetHooks.TimeScale = [] {
        const WorldClock* c = LakeClock();
        return c ? c->scale : 1.0f;
    };
    gNetHooks.FishingDayOver = [] { return fishing::IsFishingDayOver(); };
    gNetHooks.ApplyWeather = [](const u8* data, u32 size) {
        if (world::gLake) world::gLake->weather.ApplyNetRecords(data, size);
    };
    gNetHooks.TakeWeather = [] {
        u32 size = 0;
        const u8* records = world::gLake ? world::gLake->weather.TakePendingNetRecords(&size) : nullptr;
        return records ? std::vector<u8>(records, records + size) : std::vector<u8>();
    };
    // The tournament's standings and hole moves.
    gNetHooks.SetStandings = [](const std::vector<u32>& words) {
        return words.size() == career::kStandingsWords && career::gTournament.SetStandings(words.data());
    };
    gNetHooks.HoleCount = [] { return career::kHoleCount; };
    gNetHooks.MoveToHole = [](i32 hole) { career::gTournament.MoveToHole(hole); };
    gNetHooks.LakeListIds = LocalLakeIds;
    gNetHooks.LakeInList = LocalLakeInList;
    gNetHooks.LakeNameById = LocalLakeName;
    gNetHooks.SetLakeAvailable = SetLocalLakeAvailable;
    gNetHooks.OpenLakeSelect = [](u32 context) { lakeselect::OpenLakeSelect(static_cast<i32>(context)); };
    gNetHooks.OpenLakeConditions = [](u32 context) { lakeconditions::OpenLakeConditions(static_cast<i32>(context)); };
    gNetHooks.TournamentDay = [] { return career::gTournament.day; };
    gNetHooks.TournamentDays = [] { return static_cast<u32>(std::max(career::gTournamentSettings.days, 0)); };
    gNetHooks.GetStatus = [](u32 words[16]) {
        const career::TournamentStatus s = career::gTournament.GetStatus();
        std::memcpy(words, s.words, sizeof s.words);
        return true;
    };
    gNetHooks.SetStatus = [](const u32 words[16]) {
        career::TournamentStatus s;
        std::memcpy(s.words, words, sizeof s.words);
        return career::gTournament.SetStatus(s);
    };
    gLakeScreenHooks.MarkPlayerReady = [] { MarkPlayerReady(); };
    gLakeScreenHooks.BroadcastLakeConditions = [](const LakeConditions& c) {
        if (IsGameHost()) BroadcastLakeConditions(&c, sizeof c);
    };
}

}  // namespace net
