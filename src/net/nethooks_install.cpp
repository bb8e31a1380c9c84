#include "net/nethooks_install.h"

#include <algorithm>
#include <cstring>

#include "career/tournament.h"
#include "net/netsession.h"
#include "screens/lakeconditions.h"
#include "screens/lakeselect.h"
#include "screens/lakeselect_screen.h"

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

}  // namespace

void InstallNetHooks() {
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
