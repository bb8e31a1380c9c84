#include "net/nethooks_install.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/gamehooks.h"
#include "app/mainwindow.h"
#include "app/programloop.h"
#include "app/startup.h"
#include "applib/app.h"
#include "applib/hotspot.h"
#include "applib/settings.h"
#include "base/random.h"
#include "career/careerscreen_flow.h"
#include "career/careerscreens.h"
#include "career/player.h"
#include "career/tournament.h"
#include "career/weighin.h"
#include "fishing/boat.h"
#include "fishing/caster.h"
#include "fishing/fishingloop.h"
#include "fishing/mpboat.h"
#include "net/gslobnet_score.h"
#include "net/netsession.h"
#include "platform/win/kernel.h"
#include "platform/win/user.h"
#include "screens/fishcaught_dialog.h"
#include "screens/lakeconditions.h"
#include "screens/lakeselect.h"
#include "screens/lakeselect_screen.h"
#include "screens/livewell.h"
#include "screens/messagebox.h"
#include "sound/sound.h"
#include "world/lake.h"
#include "world/lakeconditions_state.h"
#include "world/lakedata.h"
#include "world/weather.h"

namespace net {
namespace {

// The female computer anglers of a network tournament's field.
constexpr i32 kNetworkFemaleCount = 49;

// Only the first 50 entries of the local list take part in the lake checks.
constexpr i32 kCheckedLakes = 50;

i32 CheckedCount() { return std::min(lakeselect::TheLakeList().count, kCheckedLakes); }

u32 LocalLakeIds(u32* out, u32 max) {
    const lakeselect::LakeList& list = lakeselect::TheLakeList();
    u32 n = 0;
    for (i32 i = 0; i < CheckedCount() && n < max; ++i) out[n++] = list.entries[i].lakeId;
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
        if (list.entries[i].lakeId == id) return list.entries[i].name;
    return std::string();
}

void SetLocalLakeAvailable(u32 index, bool available) {
    if (index < static_cast<u32>(CheckedCount())) lakeselect::TheLakeList().entries[index].available = available;
}

// The lake clock is the current lake's weather clock; without a lake there
// is none to read or set.
WorldClock* LakeClock() { return world::gLake ? &world::gLake->weather.clock : nullptr; }

// The local boat's position and state words and the angler's action (idle
// when there is no angler); zeros without a boat.
BoatStateMsg LocalBoat() {
    BoatStateMsg s;
    if (const fishing::Boat* boat = fishing::gBoat) {
        s.x = boat->position.x;
        s.y = boat->position.y;
        s.word2 = boat->stateWords[0];
        s.word3 = boat->stateWords[1];
    }
    s.action = static_cast<u32>(fishing::gCaster ? fishing::gCaster->action : fishing::CasterAction::kIdle);
    return s;
}

void* NewOpponentBoat(u32) {
    auto* boat = new fishing::MPBoat();
    boat->Init();
    boat->colourIndex = static_cast<i32>(static_cast<u32>(GetRandom()) % fishing::kOpponentColourCount);
    return boat;
}

void SetOpponent(void* opponent, const BoatStateMsg& s) {
    auto* boat = static_cast<fishing::MPBoat*>(opponent);
    boat->position.x = s.x;
    boat->position.y = s.y;
    boat->stateWords[0] = s.word2;
    boat->stateWords[1] = s.word3;
    boat->LoadStateWords();
    boat->anglerAction = static_cast<i32>(s.action);
    // The other angler's action picks the marker drawn ahead of the boat:
    // idle and action 1 show their images, anything else none.
    boat->markerKind = static_cast<i32>(s.action);
}

// The filled rows of the player table as the tournament's human anglers:
// the name and the information text (the player's home).
u32 TournamentNetPlayers(career::NetPlayerRow* out, u32 max) {
    if (!gNet.players) return 0;
    u32 n = 0;
    for (const NetPlayerEntry& e : *gNet.players) {
        if (e.id == 0 || n >= max) break;
        out[n++] = career::NetPlayerRow{e.name, e.info, e.id};
    }
    return n;
}

LiveWellReplyMsg LocalLiveWell() {
    const career::LiveWellSummary s = career::GetLiveWellSummary();
    return LiveWellReplyMsg{{s.count, s.total, s.biggest, s.species, s.dead}};
}

bool RemoteLiveWell(u32 netId, career::LiveWellSummary* out) {
    LiveWellReplyMsg m;
    const bool answered = QueryPlayerLiveWell(netId, &m);
    *out = career::LiveWellSummary{m.values[0], m.values[1], m.values[2], m.values[3], m.values[4]};
    return answered;
}

// The profile the players share: the skill level and the 18 bytes after it
// in the player record (the eight experience values and the low half of
// the ninth).
constexpr u32 kProfileExperienceBytes = 18;

void GetProfile(u32* skill, u8 experience[kProfileExperienceBytes]) {
    const career::Player& p = career::gPlayer;
    *skill = p.skillLevel;
    for (u32 i = 0; i < career::kExperienceValues; ++i) {
        experience[2 * i] = static_cast<u8>(p.experience[i]);
        experience[2 * i + 1] = static_cast<u8>(p.experience[i] >> 8);
    }
    experience[16] = static_cast<u8>(p.experienceTotal);
    experience[17] = static_cast<u8>(p.experienceTotal >> 8);
}

void SetProfile(u32 skill, const u8 experience[kProfileExperienceBytes]) {
    career::Player& p = career::gPlayer;
    p.SetSkillLevel(static_cast<i32>(skill), false);
    for (u32 i = 0; i < career::kExperienceValues; ++i)
        p.experience[i] = static_cast<u16>(experience[2 * i] | (experience[2 * i + 1] << 8));
    p.experienceTotal = (p.experienceTotal & 0xFFFF0000u) | experience[16] | (static_cast<u32>(experience[17]) << 8);
}

// The control ids the session looks for: the lake-conditions screen and the
// tournament status screen's Continue button.
constexpr u32 kConditionsScreenId = 26200;
constexpr u32 kStatusContinueId = 25654;
// The ambient sound the day's end stops.
constexpr i32 kAmbientSoundId = 3000;

// The name fields of the player record: the name, and "city, state" as the
// information text the other players see.
std::string LocalPlayerName() { return career::gPlayer.name; }
std::string LocalPlayerInfo() {
    return std::string(career::gPlayer.city) + ", " + career::gPlayer.state;
}
// The name fields back from the provider (a null field is kept).
void SetLocalPlayerNames(const char* name, const char* city, const char* state) {
    auto copy = [](char* to, size_t size, const char* from) {
        if (from) std::snprintf(to, size, "%s", from);
    };
    copy(career::gPlayer.name, sizeof career::gPlayer.name, name);
    copy(career::gPlayer.city, sizeof career::gPlayer.city, city);
    copy(career::gPlayer.state, sizeof career::gPlayer.state, state);
}

// The day is over: the fish-caught dialog, the live well and the message
// box go away and the ambient sound stops.
void DismissDayDialogs() {
    screens::CloseFishCaught();
    screens::ToggleLiveWell(0);
    CloseGenericMessage();
    GSSound::Stop(kAmbientSoundId);
}

// The lake's day timers start over with a tournament day.
void RestartDayTimers() {
    if (world::Lake* lake = world::gLake) {
        lake->conditionsTimer.Elapsed(true);
        lake->dayTimer.Start(GAMETIMER_NO_LIMIT);
        lake->dayTimer.Elapsed(true);
    }
}

// A tournament day starts: the open box closes, the lake's day timers start
// over, and the rules (first day) or the day summary open.
void ShowDayStart(u32 day) {
    CloseGenericMessage();
    RestartDayTimers();
    if (day == 1) career::ShowTournamentRules();
    else career::ShowLaunchWeighIn();
}

// A host alone starts the day from the master list with the day summary.
void ShowDaySummary() {
    RestartDayTimers();
    career::ShowLaunchWeighIn();
}

// The room's first record sets the skill level and, when its species
// group, days and format are all in range, the tournament's settings; the
// tournament becomes a network one.
void SetupRoomTournament(const RoomConditions& r) {
    career::gPlayer.SetSkillLevel(r.skill, false);
    if (r.species <= 6 && r.days >= 1 && r.days <= 4 && r.format <= career::kFormatElimination) {
        career::TournamentSettings& s = career::gTournamentSettings;
        if (s.species != r.species || s.days != r.days || s.format != r.format) career::gTournamentSettingsChanged = true;
        s.species = r.species;
        s.days = r.days;
        s.format = r.format;
    }
    if (career::gTournament.networkFlag == 0) career::gTournament.networkFlag = 1;
}

// One day's record: the lake clock's date and time (the day's fishing
// starts then), the season and day lengths from the date, the seasonal
// conditions, then the record's clarity, weather type and wind over them.
void ApplyRoomConditions(const RoomConditions& r) {
    world::Lake* lake = world::gLake;
    if (!lake) return;
    WorldClock& clock = lake->weather.clock;
    clock.SetDate(r.day, r.month, r.year, 0);
    clock.SetTime(r.hour, r.minute, 0, 0);
    lake->fishingStart = world::ClockTriple{clock.hour, clock.minute, 0, 0};
    Weather& w = lake->weather;
    w.SetSeason(4);
    world::InitLakeClock(true);
    world::PickSeasonalConditions();
    w.SetWaterClarity(r.clarity);
    w.SetType(r.weatherType, false);
    w.SetWind(std::min<i32>(r.windSpeed, 30) / 10 + 1);
    w.SetWindDirection(static_cast<f32>(r.windDirection), static_cast<f32>(r.windSpeed));
    world::UpdateSeasonalLakeValues();
}

// Presses the tournament status screen's Continue when the screen is open.
bool PressTournamentContinue() {
    if (!FindHotspot(kStatusContinueId, 0)) return false;
    career::TournamentStatusContinue();
    return true;
}

// The lake-conditions screen's Back button can no longer be used.
void DisableConditionsBack() {
    if (!FindHotspot(lakeconditions::kBack, 0)) return;
    SetHotspotFlags(GSHS_HIDDEN | GSHS_DISABLED, lakeconditions::kBack, 0);
    SetHotspotRedraw(1, lakeconditions::kBack, 0);
    DrawHotspots(lakeconditions::kBack, 0);
}

// The lake-view pop-up shows one frame of the current loop before the lake
// starts loading.
void RunOneFrame() {
    if (CurrentLoop == nullptr) return;
    CurrentLoop->DrawHotspots();
    CurrentLoop->Present();
    CurrentLoop->BeginFrame(20);
}

std::string FullPath(const char* path) {
    char buffer[win::MAX_PATH] = {};
    const win::DWORD n = win::GetFullPathNameA(path, sizeof buffer, buffer, nullptr);
    return n > 0 && n < sizeof buffer ? std::string(buffer) : std::string(path);
}

}  // namespace

void InstallNetHooks() {
    // Waiting for an answer pumps the window's messages, which also polls
    // the provider (the online service's messages arrive only then).
    gNetHooks.PumpWindowMessages = [] { PumpMessages(0, false); };
    // The lake and its clock, weather and day.
    gNetHooks.LakeLoaded = [] { return world::gLake != nullptr; };
    gNetHooks.LakeName = [] { return world::gLake ? world::gLake->name : std::string(); };
    gNetHooks.LakeDisplayName = [] {
        const LakeData* record = world::gLake ? world::gLake->record : nullptr;
        if (record && record->displayName[0]) return std::string(record->displayName);
        return world::gLake ? world::gLake->name : std::string();
    };
    gNetHooks.LakeId = [] {
        const LakeData* record = world::gLake ? world::gLake->record : nullptr;
        return record ? record->lakeId : 0u;
    };
    gNetHooks.GetLakeConditions = [](LakeConditions* c) { return world::CaptureLakeConditions(c); };
    gNetHooks.ApplyLakeConditions = [](const LakeConditions& c) { world::ApplyLakeConditions(c); };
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
    // The boats: the local one's state out, the other players' boats in.
    gNetHooks.LocalBoatState = LocalBoat;
    gNetHooks.CreateOpponentBoat = NewOpponentBoat;
    gNetHooks.DestroyOpponentBoat = [](void* boat) { delete static_cast<fishing::MPBoat*>(boat); };
    gNetHooks.SetOpponentBoat = SetOpponent;
    // The tournament's set-up (a network field: computer anglers of both
    // groups), standings and hole moves.
    gNetHooks.TournamentSetup = [] { career::gTournament.Setup(kNetworkFemaleCount); };
    gNetHooks.SetStandings = [](const std::vector<u32>& words) {
        return words.size() == career::kStandingsWords && career::gTournament.SetStandings(words.data());
    };
    gNetHooks.HoleCount = [] { return career::kHoleCount; };
    gNetHooks.MoveToHole = [](i32 hole) { career::gTournament.MoveToHole(hole); };
    gNetHooks.LakeListIds = LocalLakeIds;
    gNetHooks.LakeInList = LocalLakeInList;
    gNetHooks.LakeNameById = LocalLakeName;
    gNetHooks.SetLakeAvailable = SetLocalLakeAvailable;
    gNetHooks.BuildLakeList = [] { lakeselect::BuildLakeList(&lakeselect::TheLakeList()); };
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
    // What the tournament and the shell ask of the network game: whether one
    // runs and this machine hosts it, its players, and the standings out.
    ::gAppNetHooks.NetworkGameInProgress = [] { return gNet.networkGame; };
    ::gAppNetHooks.IsGameHost = [] { return IsGameHost(); };
    ::gAppNetHooks.PumpNetworkGame = [] { PumpNetworkGame(); };
    ::gAppNetHooks.LeaveNetworkGame = [](bool tellOthers) { LeaveNetworkGame(tellOthers); };
    ::gAppNetHooks.NetworkGameStarted = [] { return gNet.onlineSession; };
    ::gAppNetHooks.SendPlayerProfile = [] { SendPlayerProfile(0); };
    // The live well: the local summary (weighed in and emptied) for a
    // query or the score, a remote one asked for at the weigh-in.
    gNetHooks.LiveWellSummary = LocalLiveWell;
    gNetHooks.GetPlayerProfile = GetProfile;
    gNetHooks.SetPlayerProfile = SetProfile;
    career::gTournamentHooks.SendHoleSignal = [](u32 netId, i32 hole) {
        SendTournamentSignal(netId, static_cast<u32>(hole));
    };
    career::gTournamentHooks.QueryLiveWell = RemoteLiveWell;
    career::gTournamentHooks.UploadOwnScore = [] { UploadOwnScore(); };
    career::gTournamentHooks.NetPlayers = TournamentNetPlayers;
    career::gTournamentHooks.LocalNetId = [] { return gNet.localId; };
    career::gTournamentHooks.BroadcastStandings = [](const u32* words, u32 bytes) {
        BroadcastTournamentRecord(words, bytes);
    };
    // The local player, the shell's screens and commands, the day's
    // dialogs and the room's conditions.
    gNetHooks.PlayerName = LocalPlayerName;
    gNetHooks.PlayerInfo = LocalPlayerInfo;
    gNetHooks.SetPlayerNames = SetLocalPlayerNames;
    gNetHooks.PostCommand = [](u32 command) {
        if (gApp.mainWindow) win::PostMessageA(gApp.mainWindow, win::WM_COMMAND, command, 0);
    };
    gNetHooks.OpenMainMenu = [] { ::gScreenHooks.OpenMainMenu(); };
    gNetHooks.DismissDayDialogs = DismissDayDialogs;
    gNetHooks.ShowDayStart = ShowDayStart;
    gNetHooks.ShowDaySummary = ShowDaySummary;
    gNetHooks.ClearTournamentNetworkFlag = [] { career::gTournament.networkFlag = 0; };
    gNetHooks.LiveWellClear = [] { screens::LiveWellClear(); };
    gNetHooks.StopFishing = [] { fishing::StopFishing(fishing::StopMode::kMenus); };
    gNetHooks.FreeCurrentLake = [] { world::FreeCurrentLake(); };
    gNetHooks.SetupRoomTournament = SetupRoomTournament;
    gNetHooks.ApplyRoomConditions = ApplyRoomConditions;
    gNetHooks.LakeConditionsOpen = [] { return FindHotspot(kConditionsScreenId, 0) != nullptr; };
    gNetHooks.DisableConditionsBack = DisableConditionsBack;
    gNetHooks.PressTournamentContinue = PressTournamentContinue;
    // The main window, the cursor, the launch place and the dialogs.
    gNetHooks.MinimizeMainWindow = [] { gMainWindow.Minimize(3); };
    gNetHooks.RestoreMainWindow = [] {
        if (gApp.mainWindow) win::ShowWindow(gApp.mainWindow, win::SW_RESTORE);
    };
    gNetHooks.UpdateMainWindow = [] {
        if (gApp.mainWindow) win::UpdateWindow(gApp.mainWindow);
    };
    gNetHooks.MainWindowToFront = [] {
        if (gApp.mainWindow) win::SetForegroundWindow(gApp.mainWindow);
    };
    gNetHooks.SetGameCursor = [] { ::gWorldHooks.SetGameCursor(0, 0); };
    gNetHooks.RunPath = [] { return std::string(GetIniString(nullptr, "RunPath", "", nullptr)); };
    gNetHooks.FullPath = FullPath;
    gNetHooks.ModelessDialogOpen = [] { return gApp.dialogWindow != nullptr; };
    gNetHooks.DayScale = [] { return static_cast<u32>(career::ClampDayLength(career::gTournamentSettings.dayLength)); };
    gNetHooks.SetDayScale = [](u32 scale) { career::gTournamentSettings.dayLength = static_cast<i32>(scale); };
    // Entering a lake: the lake-view pop-up over one frame, the pop-up's
    // hotspot, and the control panel closed.
    gNetHooks.OpenLakeView = [] { ::gScreenHooks.OpenVirtualLake(); };
    gNetHooks.RunOneFrame = RunOneFrame;
    gNetHooks.ArmLakeView = [] { fishing::gFishingLoopHooks.ArmLakeViewHotspot(); };
    gNetHooks.CloseControlPanel = [] { fishing::gFishingLoopHooks.CloseSimPanel(); };
    gNetHooks.RefreshScreen = [] { ::RefreshScreen(); };
}

}  // namespace net
