#include "career/careerhooks_install.h"

#include <algorithm>
#include <string>

#include "app/gamehooks.h"
#include "app/programloop.h"
#include "app/startup.h"
#include "applib/gstext.h"
#include "applib/interface.h"
#include "base/gsfile.h"
#include "career/careerscreen_flow.h"
#include "career/careerscreens.h"
#include "career/circuit.h"
#include "career/player.h"
#include "career/savedgame.h"
#include "career/savegamescreens.h"
#include "career/tournament.h"
#include "fishing/boat.h"
#include "fishing/caster.h"
#include "fishing/fish.h"
#include "fishing/fishingloop.h"
#include "fishing/fishmanager.h"
#include "fishing/pole.h"
#include "media/movie.h"
#include "screens/frontend.h"
#include "screens/lakeselect_screen.h"
#include "screens/livewell.h"
#include "sound/sound.h"
#include "world/lake.h"
#include "world/lakedata.h"

namespace career {

namespace {

constexpr u32 kMessageTextFirst = 1000000;
constexpr i32 kNetworkGroup = 17, kYesGroup = 6, kNoGroup = 7;
constexpr u32 kNetworkNextText = 16;  // "play another network game?"
constexpr u32 kAwardFrame = 28204;
constexpr i32 kBusyCursor = -5, kPointerCursor = 0;
constexpr i32 kFightMusicSound = 1000;
// The screens a saved game resumes at, and what it opens them with.
constexpr i32 kResumeLakeConditions = 1, kResumeLakeMap = 2, kResumeNavMap = 3, kResumeFishing = 4,
              kResumeStandings = 5;
constexpr i32 kTripConditionsContext = 2000, kResumeLakeMapCode = 1000;
// Angler actions from casting to holding a fish.
constexpr i32 kFirstBusyAction = 4, kLastBusyAction = 11;

// The boat at the lake record's start point and heading, on the water.
void BoatToStart() {
    const world::Lake* lake = world::gLake;
    fishing::Boat* boat = fishing::gBoat;
    if (lake == nullptr || boat == nullptr || lake->record == nullptr || lake->record->startCount == 0) return;
    const LakePoint& start = lake->record->starts[0];
    const Point3F at{static_cast<f32>(start.x), static_cast<f32>(start.y), lake->waterLevel};
    boat->rotation.z = static_cast<f32>(start.heading) * 0.017453292f;
    boat->SetPosition(&at);
}

// The status screen's way into the next day: a day on in the calendar, the
// boat back at the start (the final Holes day begins where the last day's
// hole move left it), the lake entered afresh for a new morning, the water
// clarity no more than a step from yesterday's, the day's clock window and
// the control panel closed.
void NextTournamentDay() {
    world::Lake* lake = world::gLake;
    if (lake == nullptr) return;
    gWorldHooks.SetGameCursor(kBusyCursor, -1);
    WorldClock& clock = lake->weather.clock;
    clock.SetDate(clock.day + 1, clock.month, clock.year, 0);
    // Holes on a lake without hole points is fished as Standard.
    const bool holes = gTournamentSettings.format == kFormatHoles && lake->record != nullptr && lake->record->holeCount > 0;
    const bool finalHolesDay = holes && gTournament.day == static_cast<u32>(gTournamentSettings.days);
    if (!finalHolesDay) BoatToStart();
    const i32 clarity = lake->weather.waterClarity;
    const std::string name = lake->name;
    world::EnterLake(name.c_str(), false, false);
    gWorldHooks.SetGameCursor(kPointerCursor, -1);
    if (world::gLake != nullptr) {
        Weather& weather = world::gLake->weather;
        if (weather.waterClarity > clarity + 1)
            weather.SetWaterClarity(clarity + 1);
        else if (weather.waterClarity < clarity - 1)
            weather.SetWaterClarity(clarity - 1);
    }
    gTournament.SetHoleDeadline();
    fishing::gFishingLoopHooks.CloseSimPanel();
}

// The end of a network tournament: true to play another network game.
bool AskNetworkNext() {
    const u32 first = FindTextGroup(kMessageTextFirst, '#', kNetworkGroup);
    const char* message = first != 0 ? GetText(first + kNetworkNextText) : nullptr;
    if (message == nullptr) return false;
    const u32 yes = FindTextGroup(kMessageTextFirst, '#', kYesGroup);
    const u32 no = FindTextGroup(kMessageTextFirst, '#', kNoGroup);
    return gScreenHooks.ShowGenericMessageText(message, yes != 0 ? GetText(yes) : nullptr,
                                               no != 0 ? GetText(no) : nullptr, nullptr) == 1;
}

// The award's movie in the awards screen's frame, to its end, the cursor
// hidden meanwhile.
void PlayAwardMovie(const char* name) {
    const char* path = FindFile(name);
    if (path == nullptr) return;
    win::HWND window = nullptr;
    i32 x = 0, y = 0;
    if (const GSIButton* frame = FindButton(kAwardFrame)) {
        x = frame->x;
        y = frame->y;
        if (frame->buffer != nullptr) window = frame->buffer->GetWindow();
    }
    gFrontEndHooks.PlayMovie(window, path, x, y, 0, 0, MovieFlag::kCursorHidden);
}

void InstallFlowHooks() {
    CareerScreenHooks& h = gCareerScreenHooks;
    h.NextTournamentDay = NextTournamentDay;
    h.AskNetworkNext = AskNetworkNext;
    h.PlayAwardMovie = PlayAwardMovie;
    // Around the circuit's step to its next event: the lake-view pop-up and
    // one refresh before, the lake-view hotspot armed and the control panel
    // closed after.
    h.BeforeNextEvent = [] {
        gScreenHooks.OpenVirtualLake();
        RefreshScreen();
    };
    h.AfterNextEvent = [] {
        fishing::gFishingLoopHooks.ArmLakeViewHotspot();
        fishing::gFishingLoopHooks.CloseSimPanel();
    };
    // A single tournament is set up when its first day's conditions are
    // started (a running one only renews its big-fish mark). The field takes
    // its computer anglers' name and town pairs from the names table, which
    // no screen has loaded yet on a tournament's first day.
    gLakeScreenHooks.SetupTournament = [](i32 femaleCount, const LakeConditions&) {
        LoadNpcNames();
        gTournament.Setup(femaleCount);
    };
    // A saved game read back is of its own kind from then on, and goes on
    // at the screen it was saved from, the control panel closed.
    gSavedGameHooks.SetGameKind = SetFrontEndGameType;
    gSaveScreenHooks.Resume = [](i32 screen) {
        fishing::gFishingLoopHooks.CloseSimPanel();
        switch (screen) {
            case kResumeLakeConditions: gCareerScreenHooks.OpenLakeConditions(kTripConditionsContext); break;
            case kResumeLakeMap: gScreenHooks.OpenTopoPhoto(kResumeLakeMapCode); break;
            case kResumeNavMap: gScreenHooks.OpenNavMap(); break;
            case kResumeFishing: gFishingHooks.StartFishing(nullptr, 0); break;
            case kResumeStandings: ShowStandings(false); break;
            default: break;
        }
    };
}

// What the tournament asks of the lake clock, the boat, the angler and the
// live well while a single player fishes.
void InstallTournamentHooks() {
    TournamentHooks& h = gTournamentHooks;
    h.ClockNow = [] {
        if (world::gLake == nullptr) return DayTime{};
        const WorldClock& c = world::gLake->weather.clock;
        return DayTime{c.hour, c.minute, c.second, c.millisecond};
    };
    h.SetClock = [](const DayTime& t) {
        if (world::gLake != nullptr) world::gLake->weather.clock.SetTime(t.hour, t.minute, t.second, t.millisecond);
    };
    h.SetClockScale = [](i32 scale) {
        if (world::gLake != nullptr) world::gLake->weather.clock.scale = static_cast<f32>(scale);
    };
    h.PlaceBoat = [](f32 x, f32 y, f32 heading) {
        if (fishing::gBoat == nullptr) fishing::CreateBoat();
        fishing::Boat* boat = fishing::gBoat;
        if (boat == nullptr) return;
        const Point3F at{x, y, world::gLake != nullptr ? world::gLake->waterLevel : boat->position.z};
        boat->rotation.z = heading;
        boat->SetPosition(&at);
        boat->SetThrottle(0.0f, boat->GetMotorKind());
    };
    h.LiveWellFish = [](WeighFish* out, u32 max) {
        u32 n = 0;
        for (i32 i = 0; i < screens::LiveWellCount() && n < max; ++i) {
            const fishing::Fish* fish = screens::LiveWellFish(i);
            if (fish == nullptr) break;
            out[n++] = WeighFish{static_cast<u32>(fish->species), static_cast<u32>(std::max(fish->weight, 0)),
                                 screens::LiveWellDeathChance(fish)};
        }
        return n;
    };
    h.LiveWellClear = screens::LiveWellClear;
    h.LureToRodTip = [] { fishing::GameFishingObjects().ResetLureToRodTip(); };
    // A hole move in the middle of a cast or a fight: the dialogs of a
    // network game closed, the angler idle, lure and reel reset, the fight
    // music stopped.
    h.InterruptFishing = [] {
        if (gAppNetHooks.NetworkGameInProgress()) {
            fishing::gFishingLoopHooks.CloseFishingDialogs();
            gScreenHooks.ToggleLiveWell(0);
        }
        if (fishing::gCaster != nullptr && fishing::gCaster->action >= kFirstBusyAction &&
            fishing::gCaster->action <= kLastBusyAction)
            fishing::SetCasterAction(0);
        fishing::GameFishingObjects().ResetLureToRodTip();
        if (fishing::gPole != nullptr) fishing::gPole->Reset();
        GSSound::Stop(kFightMusicSound);
    };
    // The final Holes day: each hole's time up leaves the angler idle with
    // the panel's normal controls; after the fifth the day is weighed.
    h.HoleTimeUp = [] {
        if (fishing::gCaster != nullptr) fishing::SetCasterAction(0);
        fishing::gFishingLoopHooks.RefreshSimPanelControls();
    };
    h.FinishHoles = [] {
        fishing::gFishingLoopHooks.CloseSimPanel();
        gCareerHooks.ShowStandings(true);
        CurrentLoop = &gMainProgramLoop;
    };
    // The fishing loop's questions about the tournament under way.
    fishing::FishingLoopHooks& loop = fishing::gFishingLoopHooks;
    loop.TournamentFormat = [] { return gTournamentSettings.format; };
    loop.TournamentDays = [] { return gTournamentSettings.days; };
    loop.DayLengthDivisor = [] { return gTournamentSettings.dayLength; };
    loop.CheckEndOfDay = [] { gTournament.CheckEndOfDay(); };
    // The shell's: the final day's hole counter, whether a tournament runs,
    // ending it (the main menu), and the menu's next hole.
    gCareerHooks.TournamentHole = [] { return static_cast<i32>(gTournament.holeMoves); };
    gCareerHooks.TournamentActive = [] { return gTournament.Running(); };
    gCareerHooks.TournamentExists = [] { return gTournament.Running(); };
    gCareerHooks.ClearTournamentActive = [] { gTournament.day = 0; };
    gCareerHooks.MoveToHole = [](i32 hole) { gTournament.MoveToHole(hole == -1 ? kNextHole : hole); };
}

// The unsaved-changes flag, the open screen's failure message, the final
// Holes day's weigh-in and the player's skill as the screens and the menu set it.
void InstallGameStateHooks() {
    gCareerHooks.MarkGameChanged = MarkGameChanged;
    gCareerHooks.SetCurrentScreen = SetCurrentScreen;
    screens::gLiveWellEnv.MarkGameChanged = MarkGameChanged;
    gSaveScreenHooks.HasUnsavedChanges = GameChanged;
    gSaveScreenHooks.ClearUnsavedChanges = ClearGameChanged;
    gSaveScreenHooks.ShowOpenFailure = ShowOpenFailure;
    // On the final day of a Holes tournament the weigh-in the clock and the
    // conditions show is the one saved before the hole moves began.
    gLakeScreenHooks.FinalDayWeighIn = [](i32* hour, i32* minute) {
        if (!gTournament.Running() || gTournamentSettings.format != kFormatHoles ||
            gTournament.day != static_cast<u32>(gTournamentSettings.days))
            return false;
        *hour = gSavedDeadline.hour;
        *minute = gSavedDeadline.minute;
        return true;
    };
    // The sliders' nine values: eight experience values and the ninth.
    gLakeScreenHooks.SetPlayerSkillValues = [](const i32* values) {
        for (u32 i = 0; i < kExperienceValues; ++i) gPlayer.experience[i] = static_cast<u16>(values[i]);
        gPlayer.experienceTotal = static_cast<u32>(values[kExperienceValues]);
    };
    gScreenHooks.SelectSkillLevel = lakeselect::SelectSkillButton;
    gScreenHooks.ApplySkillPreset = lakeselect::ApplySkillPreset;
}

}  // namespace

void InstallCareerHooks() {
    gSavedGameHooks.SaveCaster = [](StreamIO* stream) { return fishing::Caster::Save(stream); };
    gSavedGameHooks.LoadCaster = [](StreamIO* stream) { return fishing::Caster::Load(stream); };
    // The fish population's record lives with its manager, which the lake
    // makes: a game without one neither writes nor reads.
    gSavedGameHooks.SaveFishPopulation = [](StreamIO* stream) {
        return fishing::gFishManager != nullptr && fishing::gFishManager->Save(stream);
    };
    gSavedGameHooks.LoadFishPopulation = [](StreamIO* stream) {
        return fishing::gFishManager != nullptr && fishing::gFishManager->Load(stream);
    };
    gSavedGameHooks.SaveTournament = [](StreamIO* stream) { return gTournament.Save(stream); };
    gSavedGameHooks.LoadTournament = [](StreamIO* stream) { return gTournament.Load(stream); };

    InstallFlowHooks();
    InstallTournamentHooks();
    InstallGameStateHooks();
}

}  // namespace career
