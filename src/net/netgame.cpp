// The game around a network session: the lake list, the lake, its clock and
// weather, the boats, the player record, the tournament and the shell's
// screens, boxes and notices, as the session reaches them.
#include "net/netgame.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "app/gamehooks.h"
#include "app/mainwindow.h"
#include "app/programloop.h"
#include "app/screens.h"
#include "app/startup.h"
#include "applib/app.h"
#include "applib/gstext.h"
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
#include "fishing/mpboat.h"
#include "net/chatscreen.h"
#include "net/masterlistscreen.h"
#include "net/messageswindow.h"
#include "net/messageswindow_screen.h"
#include "net/mpscreens.h"
#include "net/netsession.h"
#include "platform/win/kernel.h"
#include "platform/win/user.h"
#include "screens/conditionspopup_screen.h"
#include "screens/fishcaught_screen.h"
#include "screens/frontend.h"
#include "screens/lakeconditions.h"
#include "screens/lakeselect.h"
#include "screens/lakeselect_screen.h"
#include "screens/livewell.h"
#include "screens/messagebox.h"
#include "screens/simpanel.h"
#include "sound/sound.h"
#include "world/gamecursor.h"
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

// The lake clock is the current lake's weather clock; without a lake there
// is none to read or set.
WorldClock* LakeClock() { return world::gLake ? &world::gLake->weather.clock : nullptr; }

// The profile's experience bytes: the eight experience values and the low
// half of the ninth.
constexpr u32 kProfileExperienceBytes = 18;

// The control ids the session looks for: the lake-conditions screen and the
// tournament status screen's Continue button.
constexpr u32 kConditionsScreenId = 26200;
constexpr u32 kStatusContinueId = 25654;
// The ambient sound the day's end stops.
constexpr i32 kAmbientSoundId = 3000;

// The network texts are group 17; the OK text opens group 1, the consent
// and refusal buttons' texts groups 6 and 7.
constexpr u32 kNetTextGroup = 17;

i32 TextId(u32 group, u32 entry) {
    const u32 first = FindTextGroup(kGameTextFirstId, '#', static_cast<i32>(group));
    return first ? static_cast<i32>(first + entry) : 0;
}

std::string GroupText(u32 group, u32 entry) {
    const i32 id = TextId(group, entry);
    const char* text = id ? GetText(static_cast<u32>(id)) : nullptr;
    return text ? text : "";
}

// The modem's connection status notice (the last one shown) and its text.
// The pointer is only compared, never followed, since the notices may have
// been cleared since; the text keeps a later notice at the same address
// from passing for it.
const MessageNotice* gStatusNotice = nullptr;
std::string gStatusText;

// The lake's day timers start over with a tournament day.
void RestartDayTimers() {
    if (world::Lake* lake = world::gLake) {
        lake->conditionsTimer.Elapsed(true);
        lake->dayTimer.Start(GAMETIMER_NO_LIMIT);
        lake->dayTimer.Elapsed(true);
    }
}

}  // namespace

NetGame* TheNetGame() {
    static NetGame game;
    return &game;
}

// ---- the clock and the window's messages --------------------------------------------------

u32 NetGame::NowMs() {
    using namespace std::chrono;
    return static_cast<u32>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void NetGame::SleepMs(u32 ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void NetGame::PumpWindowMessages() { PumpMessages(0, false); }

void NetGame::WaitFrame() { RunWaitingFrame(); }

// ---- message boxes and notices ------------------------------------------------------------

void ShowGameTextMessage(u32 group, u32 entry) {
    ::ShowGenericMessage(TextId(group, entry), TextId(1, 0), 0, 0, 0);
}

void NetGame::ShowNetText(u32 n) { ShowGameTextMessage(kNetTextGroup, n); }

void NetGame::ShowText(const char* text) { ::ShowGenericMessageText(text, "OK", nullptr, nullptr, nullptr); }

void NetGame::ShowTextOk(const char* text) {
    const std::string ok = GroupText(1, 0);
    ::ShowGenericMessageText(text, ok.c_str(), nullptr, nullptr, nullptr);
}

bool NetGame::MessageBoxOpen() { return GenericMessageOpen(); }

std::string NetGame::NetText(u32 n) { return GroupText(kNetTextGroup, n); }

bool NetGame::AskNetText(u32 n) {
    return GenericAnsweredFirst(
        ::ShowGenericMessage(TextId(kNetTextGroup, n), TextId(6, 0), TextId(7, 0), 0, 0));
}

void NetGame::ShowNotice(const char* text, u32 ms) { QueueMessageNotice(text, ms); }

void NetGame::ClearNotices() {
    ClearMessagesWindow();
    ReleaseMessagesWindowResources();
}

std::string NetGame::FirstNoticeText() {
    const MessageNotice* first = GetFirstMessageNotice();
    return first ? first->text : std::string();
}

void NetGame::ShowStatusNotice(const char* text) {
    const NoticeRect client = NoticeClientRect();
    gStatusNotice = QueueMessageNotice(text, 0, client.x, client.y + 50);
    gStatusText = text;
}

void DropStatusNotice() {
    MessageNotice* first = GetFirstMessageNotice();
    if (!first || first != gStatusNotice || first->text != gStatusText) return;
    RemoveMessageNotice(first);
    gStatusNotice = nullptr;
    ClearMessagesWindow();
}

void NetGame::PostCommand(CommandId command) {
    if (gApp.mainWindow) win::PostMessageA(gApp.mainWindow, win::WM_COMMAND, CommandNumber(command), 0);
}

// ---- the set-up screens -------------------------------------------------------------------

void NetGame::OpenLakeSelect(u32 context) { lakeselect::OpenLakeSelect(static_cast<i32>(context)); }

void NetGame::OpenLakeConditions(u32 context) { lakeconditions::OpenLakeConditions(static_cast<i32>(context)); }

bool NetGame::LakeConditionsOpen() { return FindHotspot(kConditionsScreenId, 0) != nullptr; }

void NetGame::OpenMultiplayerScreen() { net::OpenMultiPlayerScreen(); }

void NetGame::OpenNetworkScreen() { net::OpenNetworkScreen(); }

void NetGame::OpenModemScreen() { net::OpenModemScreen(); }

void NetGame::OpenMainMenu() { ::OpenMainMenu(); }

void NetGame::OpenMasterList(const char* name, u32 id) { net::OpenMasterList(name, id); }

// The lake-conditions screen's Back button can no longer be used.
void NetGame::DisableConditionsBack() {
    if (!FindHotspot(lakeconditions::kBack, 0)) return;
    SetHotspotFlags(GSHS_HIDDEN | GSHS_DISABLED, lakeconditions::kBack, 0);
    SetHotspotRedraw(1, lakeconditions::kBack, 0);
    DrawHotspots(lakeconditions::kBack, 0);
}

bool NetGame::PressTournamentContinue() {
    if (!FindHotspot(kStatusContinueId, 0)) return false;
    career::TournamentStatusContinue();
    return true;
}

// ---- the lake and the lake list -----------------------------------------------------------

bool NetGame::LakeLoaded() { return world::gLake != nullptr; }

std::string NetGame::LakeName() { return world::gLake ? world::gLake->name : std::string(); }

std::string LakeDisplayName() {
    const LakeData* record = world::gLake ? world::gLake->record : nullptr;
    if (record && record->displayName[0]) return std::string(record->displayName);
    return world::gLake ? world::gLake->name : std::string();
}

u32 NetGame::LakeId() {
    const LakeData* record = world::gLake ? world::gLake->record : nullptr;
    return record ? record->lakeId : 0u;
}

// The lake is built with its fishing objects, but the fishing view is not
// started: the conditions, rules and launch screens come first, under the
// front end's loop, as on the host.
bool NetGame::EnterLake(const char* name) {
    fishing::EnterLake(name, true, true);
    return world::gLake && strcasecmp(world::gLake->name.c_str(), name) == 0;
}

void NetGame::ApplyLakeConditions(const LakeConditions& c) { world::ApplyLakeConditions(c); }

bool NetGame::GetLakeConditions(LakeConditions* c) { return world::CaptureLakeConditions(c); }

u32 NetGame::LakeListIds(u32* out, u32 max) {
    const lakeselect::LakeList& list = lakeselect::TheLakeList();
    u32 n = 0;
    for (i32 i = 0; i < CheckedCount() && n < max; ++i) out[n++] = list.entries[i].lakeId;
    if (n < max) out[n] = 0;
    return n;
}

void NetGame::BuildLakeList() { lakeselect::BuildLakeList(&lakeselect::TheLakeList()); }

std::string NetGame::LakeNameById(u32 id) {
    const lakeselect::LakeList& list = lakeselect::TheLakeList();
    for (i32 i = 0; i < CheckedCount(); ++i)
        if (list.entries[i].lakeId == id) return list.entries[i].name;
    return std::string();
}

bool LakeInLocalList(const char* name) {
    const lakeselect::LakeList& list = lakeselect::TheLakeList();
    for (i32 i = 0; i < CheckedCount(); ++i)
        if (strcasecmp(list.entries[i].name, name) == 0) return true;
    return false;
}

void SetLocalLakeAvailable(u32 index, bool available) {
    if (index < static_cast<u32>(CheckedCount())) lakeselect::TheLakeList().entries[index].available = available;
}

// ---- the lake clock and weather -----------------------------------------------------------

void AdvanceLakeClock() {
    if (WorldClock* c = LakeClock()) c->Advance(true);
}

void NetGame::ClockSet(const ClockSyncMsg& t) {
    if (WorldClock* c = LakeClock())
        c->SetTime(static_cast<i32>(t.hour), static_cast<i32>(t.minute), static_cast<i32>(t.second),
                   static_cast<i32>(t.millisecond));
}

bool GetLakeClock(ClockSyncMsg* t) {
    const WorldClock* c = LakeClock();
    if (!c) return false;
    *t = ClockSyncMsg{static_cast<u32>(c->hour), static_cast<u32>(c->minute), static_cast<u32>(c->second),
                      static_cast<u32>(c->millisecond)};
    return true;
}

void StartLakeClock() {
    if (WorldClock* c = LakeClock()) c->SetRunning(true, true);
}

void NetGame::SetTimeScale(f32 scale) {
    if (WorldClock* c = LakeClock()) c->scale = scale;
}

f32 NetGame::TimeScale() {
    const WorldClock* c = LakeClock();
    return c ? c->scale : 1.0f;
}

bool NetGame::FishingDayOver() { return fishing::IsFishingDayOver(); }

void NetGame::ApplyWeather(const u8* data, u32 size) {
    if (world::gLake) world::gLake->weather.ApplyNetRecords(data, size);
}

std::vector<u8> TakeLakeWeather() {
    u32 size = 0;
    const u8* records = world::gLake ? world::gLake->weather.TakePendingNetRecords(&size) : nullptr;
    return records ? std::vector<u8>(records, records + size) : std::vector<u8>();
}

// ---- the boats ----------------------------------------------------------------------------

// The local boat's position and state words and the angler's action (idle
// when there is no angler); zeros without a boat.
BoatStateMsg LocalBoatState() {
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

void* NetGame::CreateOpponentBoat(u32) {
    auto* boat = new fishing::MPBoat();
    boat->Init();
    boat->colourIndex = static_cast<i32>(static_cast<u32>(GetRandom()) % fishing::kOpponentColourCount);
    return boat;
}

void NetGame::DestroyOpponentBoat(void* boat) { delete static_cast<fishing::MPBoat*>(boat); }

void NetGame::SetOpponentBoat(void* opponent, const BoatStateMsg& s) {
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

// ---- the local player ---------------------------------------------------------------------

// The name fields of the player record: the name, and "city, state" as the
// information text the other players see.
std::string LocalPlayerName() { return career::gPlayer.facts->name; }

std::string LocalPlayerInfo() { return std::string(career::gPlayer.city) + ", " + career::gPlayer.state; }

// The name fields back from the provider (a null field is kept).
void SetLocalPlayerNames(const char* name, const char* city, const char* state) {
    auto copy = [](char* to, size_t size, const char* from) {
        if (from) std::snprintf(to, size, "%s", from);
    };
    copy(career::gPlayer.facts->name, sizeof career::gPlayer.facts->name, name);
    copy(career::gPlayer.city, sizeof career::gPlayer.city, city);
    copy(career::gPlayer.state, sizeof career::gPlayer.state, state);
}

void GetPlayerProfile(u32* skill, u8 experience[kProfileExperienceBytes]) {
    const career::Player& p = career::gPlayer;
    *skill = p.facts->skillLevel;
    for (u32 i = 0; i < career::kExperienceValues; ++i) {
        experience[2 * i] = static_cast<u8>(p.experience[i]);
        experience[2 * i + 1] = static_cast<u8>(p.experience[i] >> 8);
    }
    experience[16] = static_cast<u8>(p.experienceTotal);
    experience[17] = static_cast<u8>(p.experienceTotal >> 8);
}

void NetGame::SetPlayerProfile(u32 skill, const u8 experience[kProfileExperienceBytes]) {
    career::Player& p = career::gPlayer;
    p.SetSkillLevel(static_cast<i32>(skill), false);
    for (u32 i = 0; i < career::kExperienceValues; ++i)
        p.experience[i] = static_cast<u16>(experience[2 * i] | (experience[2 * i + 1] << 8));
    p.experienceTotal = (p.experienceTotal & 0xFFFF0000u) | experience[16] | (static_cast<u32>(experience[17]) << 8);
}

// ---- the tournament -----------------------------------------------------------------------

// A network field: computer anglers of both groups, their name and town
// pairs taken from the names table, which no screen of a network game has
// loaded before the first day.
void NetGame::TournamentSetup() {
    career::LoadNpcNames();
    career::gTournament.Setup(kNetworkFemaleCount);
}

bool NetGame::SetStandings(const std::vector<u32>& words) {
    return words.size() == career::kStandingsWords && career::gTournament.SetStandings(words.data());
}

void NetGame::MoveToHole(i32 hole) { career::gTournament.MoveToHole(hole); }

bool GetTournamentStatus(u32 words[16]) {
    const career::TournamentStatus s = career::gTournament.GetStatus();
    std::memcpy(words, s.words, sizeof s.words);
    return true;
}

bool SetTournamentStatus(const u32 words[16]) {
    career::TournamentStatus s;
    std::memcpy(s.words, words, sizeof s.words);
    return career::gTournament.SetStatus(s);
}

void ClearTournamentNetworkFlag() { career::gTournament.networkFlag = 0; }

// A tournament day starts: the open box closes, the lake's day timers start
// over, and the rules (first day) or the day summary open.
void NetGame::ShowDayStart(u32 day) {
    CloseGenericMessage();
    RestartDayTimers();
    if (day == 1) career::ShowTournamentRules();
    else career::ShowLaunchWeighIn();
}

void NetGame::ShowDaySummary() {
    RestartDayTimers();
    career::ShowLaunchWeighIn();
}

// The local summary (weighed in and emptied) for a query or the score.
LiveWellReplyMsg NetGame::LiveWellSummary() {
    const career::LiveWellSummary s = career::GetLiveWellSummary();
    return LiveWellReplyMsg{{s.count, s.total, s.biggest, s.species, s.dead}};
}

void NetGame::LiveWellClear() { screens::LiveWellClear(); }

void DismissDayDialogs() {
    screens::CloseFishCaught();
    screens::ToggleLiveWell(0);
    CloseGenericMessage();
    // The chat window would stay over the standings; its lines are kept,
    // and a letter typed opens it again.
    CloseChat();
    GSSound::Stop(kAmbientSoundId);
}

void NetGame::StopFishing() { fishing::StopFishing(fishing::StopMode::kMenus); }

void NetGame::FreeCurrentLake() { world::FreeCurrentLake(); }

// The room's first record sets the skill level and, when its species
// group, days and format are all in range, the tournament's settings; the
// tournament becomes a network one.
void NetGame::SetupRoomTournament(const RoomConditions& r) {
    career::gPlayer.SetSkillLevel(r.skill, false);
    if (r.species <= 6 && r.days >= 1 && r.days <= 4 && r.format <= career::kFormatElimination) {
        TournamentSettings& s = gSession.tournamentSettings;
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
void NetGame::ApplyRoomConditions(const RoomConditions& r) {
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

u32 NetGame::DayScale() { return static_cast<u32>(career::ClampDayLength(gSession.tournamentSettings.dayLength)); }

void NetGame::SetDayScale(u32 scale) { gSession.tournamentSettings.dayLength = static_cast<i32>(scale); }

// ---- the main window ----------------------------------------------------------------------

void NetGame::MinimizeMainWindow() { gMainWindow.Minimize(3); }

void NetGame::RestoreMainWindow() {
    if (gApp.mainWindow) win::ShowWindow(gApp.mainWindow, win::SW_RESTORE);
}

void NetGame::UpdateMainWindow() {
    if (gApp.mainWindow) win::UpdateWindow(gApp.mainWindow);
}

void NetGame::MainWindowToFront() {
    if (gApp.mainWindow) win::SetForegroundWindow(gApp.mainWindow);
}

void NetGame::SetGameCursor() { world::SetGameCursor(0, 0); }

bool NetGame::ModelessDialogOpen() { return gApp.dialogWindow != nullptr; }

void NetGame::RefreshScreen() { ::RefreshScreen(); }

std::string NetGame::RunPath() { return std::string(GetIniString(nullptr, "RunPath", "", nullptr)); }

std::string NetGame::FullPath(const char* path) {
    char buffer[win::MAX_PATH] = {};
    const win::DWORD n = win::GetFullPathNameA(path, sizeof buffer, buffer, nullptr);
    return n > 0 && n < sizeof buffer ? std::string(buffer) : std::string(path);
}

// ---- entering a lake ----------------------------------------------------------------------

void NetGame::OpenLakeView() { gameclock::OpenVirtualLake(); }

// The lake-view pop-up shows one frame of the current loop before the lake
// starts loading.
void NetGame::RunOneFrame() {
    if (CurrentLoop == nullptr) return;
    CurrentLoop->DrawHotspots();
    CurrentLoop->Present();
    CurrentLoop->BeginFrame(20);
}

void NetGame::ArmLakeView() { gameclock::InitVirtualLakeHotspot(); }

void NetGame::CloseControlPanel() { screens::SimPanel::Close(); }

}  // namespace net
