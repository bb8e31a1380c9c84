// The fishing loop's frame steps, the start and end of fishing and the
// end-of-day test.
#include "fishing/fishingloop.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "app/gamehooks.h"
#include "app/mainwindow.h"
#include "app/programmenu.h"
#include "app/screens.h"
#include "applib/app.h"
#include "applib/hotspot.h"
#include "applib/input.h"
#include "applib/menu.h"
#include "applib/menupopup.h"
#include "applib/sessionfacts.h"
#include "base/hooktable.h"
#include "engine3d/buffer3d.h"
#include "fishing/boat.h"
#include "fishing/caster.h"
#include "fishing/duck.h"
#include "fishing/fish.h"
#include "fishing/fishingmedia.h"
#include "fishing/fishmanager.h"
#include "fishing/line.h"
#include "fishing/lure.h"
#include "fishing/lurecatalog.h"
#include "fishing/marker.h"
#include "fishing/mpboat.h"
#include "fishing/pole.h"
#include "fishing/strike.h"
#include "platform/win/user.h"
#include "sound/sound.h"
#include "world/gamecursor.h"
#include "world/kovracamera.h"
#include "world/lake.h"
#include "world/lakedata.h"
#include "world/lakelist.h"
#include "world/mainbuffer.h"
#include "world/object.h"
#include "world/sceneframe.h"
#include "world/sky.h"
#include "world/view3d.h"
#include "world/water.h"

namespace fishing {

// Runs fishing as a program loop: it makes and removes the lake's objects, drives the frame and
// tests for the end of the day. StartFishingWith makes this loop current and either enters a lake
// or fills in the objects of the present one; StopFishing hands control back to the main loop and
// removes what the next start makes again. In between, BeginFrame reads keys, Update advances the
// scene and Present draws it. FishingObjects stands between the start and stop steps and the
// functions that do the work, and a few flags carry requests from one step to a later frame.
FishingLoop gFishingLoop{world::GameScenePasses(), world::GameLakeParts()};
FishingLoopHooks gFishingLoopHooks;
KV_HOOK_TABLE(FishingLoopHooks, gFishingLoopHooks, OpenSimPanel, HandleSimPanelKey, ArmLakeViewHotspot,
              OpenDepthSounder, DepthSounderStep, CloseFishingScreens, CheckEndOfDay, LiveWellTick, SetGameMode);
// Set by StopFishing when the sounder was open, and used up by the next Update of the fishing
// loop.
bool ReopenDepthSounder = false;
// The key's last known position, so that holding it down counts as one press.
bool ViewKeyDown = false;
// Set after a lake is entered; the next Present then leaves out the 3D scene once.
bool SkipNextPresent = false;

// The generators return to their default state, so that a test draws the same numbers whatever ran
// before it.
void ResetFishingStateForTesting() {
    gFishRandom = RandomGenerator{};
    gDuckRandom = RandomGenerator{};
    gActiveFish = nullptr;
    gFishWatchersAllowed = 1;
    gLureSplashPoint = Point3F{0, 0, 0};
    gLureWasInWater = false;
    gPickUpWatch = GameTimer{0, GAMETIMER_NO_LIMIT};
    gFishSenses = FishSenses{};
    gFight = FightValues{};
    gFishPopulation = FishPopulation{};
    gCasterPrefs = CasterPrefs{};
    gGesture = GestureState{};
    gLureState = LureSharedState{};
    LineStopwatch() = GameTimer{0, GAMETIMER_NO_LIMIT};
    ReopenDepthSounder = false;
    ViewKeyDown = false;
    SkipNextPresent = false;
    BoatState().Reset();
    ResetCasterStateForTesting();
}

namespace {

// The N key writes these out; nothing adds to the list, so the file is empty.
std::vector<std::string> LoadedFileNames;

bool NetworkGame() { return gSession.network.inProgress; }

bool SameName(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) return false;
    // The casts are needed because tolower is undefined for a negative char. The loop stops at the
    // shorter name, and the last comparison then tells "Lake" from "Lake2".
    for (; *a != 0 && *b != 0; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

}  // namespace

// The namespace is spelled out here and below because the bare name would find the member itself
// and recurse without end.
void FishingObjects::CreateBoat() const { fishing::CreateBoat(); }
// Puts the boat level on the water; its place in x and y and its heading are kept.
void FishingObjects::PlaceBoat(f32 z) const {
    if (gBoat == nullptr) return;
    gBoat->position.z = z;
    gBoat->rotation.x = gBoat->rotation.y = 0.0f;
    gBoat->UpdateTransform();
}
void FishingObjects::ApplyLakePalette() const { world::ApplyLakePalette(); }
bool FishingObjects::CasterExists() const { return gCaster != nullptr; }
void FishingObjects::CreateCaster(i32 gender, i32 view) const { fishing::CreateCaster(gender, view); }
bool FishingObjects::PoleExists() const { return gPole != nullptr; }
void FishingObjects::CreatePole() const { fishing::CreatePole(); }
bool FishingObjects::MarkerExists() const { return gMarker != nullptr; }
void FishingObjects::CreateMarker() const { fishing::CreateMarker(); }
bool FishingObjects::LureExists() const { return gLure != nullptr; }
void FishingObjects::ReloadLureSettings() const { fishing::ReloadLureSettings(); }
void FishingObjects::CreateFishManager() const { fishing::CreateFishManager(); }
void FishingObjects::CreateFishingLine() const { fishing::CreateFishingLine(); }
void FishingObjects::CreateSky() const { world::CreateSky(); }
void FishingObjects::CreateWater() const { world::CreateWater(); }
void FishingObjects::RefreshCasterAndCamera() const {
    if (gCaster != nullptr) {
        fishing::CreateCaster(2, 2);
        // Tested again because CreateCaster may have changed the pointer. The camera is updated
        // last, after the caster has its new pose.
        if (gCaster != nullptr) gCaster->Update();
    }
    world::CurrentLakeParts().UpdateCamera();
}
void FishingObjects::ResetLureToRodTip() const {
    if (gLure != nullptr) gLure->ResetToRodTip();
}
void FishingObjects::DestroyCaster(bool freeMotion) const { fishing::DestroyCaster(freeMotion); }
void FishingObjects::UnlinkFishManager() const {
    if (gFishManager != nullptr) gFishManager->Unlink();
}
void FishingObjects::DestroyFishManager() const { fishing::DestroyFishManager(); }
void FishingObjects::DestroyPole() const { fishing::DestroyPole(); }
void FishingObjects::DestroyMarker() const { fishing::DestroyMarker(); }
void FishingObjects::DestroyFishingLine() const { fishing::DestroyFishingLine(); }
bool FishingObjects::EnterLake(const char* name) const { return fishing::EnterLake(name, true, true, *this); }

const FishingObjects& GameFishingObjects() {
    static const FishingObjects game;
    return game;
}

// ---- the lake's objects, start and stop ------------------------------------------------------

void MakeLakeObjects(LakeObjectsWhen when, const FishingObjects& o) {
    // Starting and entering differ in two places: starting selects the default lure where entering
    // reloads the saved settings, and only starting makes the water here. The caster, pole, marker
    // and lure are left alone if they exist; the other steps run each time.
    const bool starting = when == LakeObjectsWhen::kStarting;
    o.CreateBoat();
    // The boat must have been made by now, since PlaceBoat does nothing without one.
    o.PlaceBoat(world::gLake != nullptr ? world::gLake->waterLevel : 0.0f);
    o.ApplyLakePalette();
    // Gender and view kept.
    if (!o.CasterExists()) o.CreateCaster(2, 3);
    if (!o.PoleExists()) o.CreatePole();
    if (!o.MarkerExists()) o.CreateMarker();
    if (!o.LureExists()) {
        if (starting)
            gAppScreenHooks.SelectLure(kDefaultLureCommand);
        else
            o.ReloadLureSettings();
    }
    gFishingLoopHooks.OpenSimPanel();
    o.CreateFishManager();
    o.CreateFishingLine();
    o.CreateSky();
    if (starting) o.CreateWater();
}

bool EnterLake(const char* path, bool rebuild, bool randomizeDate, const FishingObjects& o) {
    // On failure nothing is made and the skip flag stays untouched.
    if (!world::EnterLake(path, rebuild, randomizeDate, o.lakeParts)) return false;
    MakeLakeObjects(LakeObjectsWhen::kEntering, o);
    world::SettleEnteredLake();
    SkipNextPresent = true;
    return true;
}

namespace {

// objectsMade: the lake is the current one and entering it has just made
// its fishing objects (a saved game read into it), so that only the control
// panel, closed as the game resumed, opens again.
void StartFishingWith(const char* lakeName, bool rebuild, const FishingObjects& o, bool objectsMade) {
    ShowInterface(nullptr, nullptr, nullptr, nullptr);
    // Set before the lake is entered, so the steps below already run with fishing as the current
    // loop.
    CurrentLoop = &gFishingLoop;
    world::Setup3DView();

    // The name comes from the caller, then from the lake already loaded, and last from the
    // default, which also forces a rebuild.
    std::string name;
    if (lakeName != nullptr) name = lakeName;
    else if (world::gLake != nullptr) name = world::gLake->name;
    else name = world::LakeToEnter(kDefaultLakeName), rebuild = true;

    // The comparison ignores case, so a name that differs only in capitals does not load the lake
    // again.
    if (world::gLake == nullptr || !SameName(world::gLake->name.c_str(), name.c_str()) || rebuild) {
        o.EnterLake(name.c_str());
    } else if (objectsMade) {
        gFishingLoopHooks.OpenSimPanel();
    } else {
        MakeLakeObjects(LakeObjectsWhen::kStarting, o);
    }
    // Comes after the lake has been dealt with, because the call does nothing while there is no
    // camera.
    SetCameraViewConstants(kViewConstants[0], kViewConstants[1], kViewConstants[2]);
    o.RefreshCasterAndCamera();
    o.media.LoadLakeSounds(true);
    ::UpdateGameMenuItems(1);
    gFishingLoopHooks.ArmLakeViewHotspot();
    RefreshFishingDisplay();
    gAppCareerHooks.MarkGameChanged();
    gAppCareerHooks.SetCurrentScreen(kFishingViewScreen);
}

}  // namespace

void StartFishing(const char* lakeName, bool rebuild, const FishingObjects& o) {
    StartFishingWith(lakeName, rebuild, o, false);
}
// A null name without rebuild keeps the loaded lake, and the last argument keeps the objects
// already made for it.
void ResumeLoadedFishing(const FishingObjects& o) { StartFishingWith(nullptr, false, o, true); }

void MakeLoadedPopulation() {
    if (gFishManager == nullptr || !gFishPopulation.rebuild) return;
    // The scenery that fish take for cover is scattered around the view's
    // camera, which a new run has not placed yet: it is made and put at the
    // boat, as the water's first frame puts it.
    world::Setup3DView();
    world::SetViewCameraPose(BoatPosition(), 0.0f, 0.0f);
    gFishManager->RestoreLoadedPopulation();
}

void StartFishingDefaultLake() {
    // Without the default lake the quick start goes to the first lake
    // installed, so that the lake fished is the one a saved game names.
    StartFishing(world::LakeToEnter(kDefaultLakeName).c_str(), true);
    world::Lake* lake = world::gLake;
    // Without a recorded start the boat stays where entering the lake put it.
    if (gBoat != nullptr && lake != nullptr && lake->record != nullptr && lake->record->startCount > 0) {
        const LakePoint& start = lake->record->starts[0];
        gBoat->position.x = static_cast<f32>(start.x);
        gBoat->position.y = static_cast<f32>(start.y);
        gBoat->rotation.z = static_cast<f32>(start.heading);
    }
    gAppCareerHooks.SetPlayerSkillLevel(0);
    if (gBoat != nullptr) gBoat->SetPosition(&gBoat->position);
    gFishingLoopHooks.SetGameMode(0);
    if (lake == nullptr) return;
    // A reference into the lake, still used after the second StartFishing below. That call names
    // no lake and asks for no rebuild, so the lake is kept and the reference stays valid.
    WorldClock& clock = lake->weather.clock;
    clock.SetToNow();
    clock.SetDate(15, 5, 0, 0);
    clock.SetTime(10, 0, 0, 0);
    lake->weather.SetSeason(4);
    world::InitLakeClock(true);
    world::PickSeasonalConditions();
    // Written after PickSeasonalConditions, so that these fixed values replace whatever it chose;
    // the seasonal lake values are updated once they are all in place.
    lake->weather.waterClarity = 0;
    lake->weather.SetType(3, false);
    lake->weather.windType = 1;
    lake->weather.waterSpare = 0;
    lake->weather.airTemperature = 60;
    lake->weather.waterTemperature = 68;
    world::UpdateSeasonalLakeValues();
    // The second start finds the lake current and goes through MakeLakeObjects with kStarting, now
    // under the conditions just set.
    StartFishing(nullptr, false);
    clock.SetRunning(true, true);
}

void StopFishing(i32 mode, const FishingObjects& o) {
    world::SetGameCursor(-5, -1);
    if (DepthSounderOpen()) ReopenDepthSounder = true;
    // Going to the menus or the standings cancels the reopening noted just above, so the order of
    // these two tests matters.
    if (mode == StopMode::kMenus || mode == StopMode::kStandings) {
        GSSound::Stop(kFightMusicSound);
        ReopenDepthSounder = false;
    }
    // A caster left in one of these actions would resume in the middle of it; it goes back to 0
    // and the panel is told.
    if (gCaster != nullptr && gCaster->action >= 4 && gCaster->action <= 11) {
        gCaster->action = 0;
        gCasterHooks.UpdateSimPanelControls();
    }
    if (mode == StopMode::kMenus) o.media.LoadLakeSounds(false);
    // Closed while the fishing loop still draws the screen under them.
    gFishingLoopHooks.CloseFishingScreens(mode);
    o.media.FFStartRampEffect();
    CurrentLoop = &gMainProgramLoop;
    // Done while the pole still exists, as it is destroyed below.
    o.ResetLureToRodTip();
    o.DestroyCaster(mode == StopMode::kMenus);
    // For the map and the full-screen view the manager is unlinked but kept, and the ambient sound
    // plays on. Other modes end both.
    if (mode == StopMode::kNavigationMap || mode == StopMode::kFullScreenView) {
        o.UnlinkFishManager();
    } else {
        GSSound::Stop(kAmbientSound);
        o.DestroyFishManager();
    }
    o.DestroyPole();
    o.DestroyMarker();
    o.DestroyFishingLine();
}

// ---- end of day ---------------------------------------------------------------------------

i32 HolesPerDay(i32 divisor) {
    // A divisor from a saved game or the network may be 0 or negative: no
    // hole count is reached then.
    if (divisor <= 0) return -1;
    // Both divisions drop the remainder: a divisor of 7 gives 68 and then 13 holes, and 4 gives
    // 24.
    return (480 / divisor) / 5;
}

bool LakeClockPastDayEnd() {
    if (world::gLake == nullptr) return false;
    const WorldClock& c = world::gLake->weather.clock;
    const world::ClockTriple& end = world::gLake->fishingEnd;
    // Compared hour first, then minute, then second, and strictly: with an end of 17:00:00 the day
    // is still on at that second and over at 17:00:01.
    return std::tie(c.hour, c.minute, c.second) > std::tie(end.hour, end.minute, end.second);
}

bool IsFishingDayOver() {
    const TournamentSettings& settings = gSession.tournamentSettings;
    const TournamentFacts& tournament = gSession.tournament;
    // On the last day of a network game by holes, the clock alone is not enough: the host must
    // also have counted the full number of moves. The -1 of HolesPerDay is ruled out before the
    // comparison.
    if (NetworkGame() && settings.format == kHolesFormat && static_cast<i32>(tournament.day) >= settings.days) {
        const i32 holes = HolesPerDay(settings.dayLength);
        return holes >= 0 && gSession.network.host && static_cast<i32>(tournament.holeMoves) == holes &&
               LakeClockPastDayEnd();
    }
    // Game mode 0 has no end of day.
    return gSession.GameMode() != 0 && LakeClockPastDayEnd();
}

// ---- the frame ----------------------------------------------------------------------------

bool MenuPopupOpen() {
    return gProgramMenu != nullptr && gProgramMenu->bar != nullptr && gProgramMenu->bar->child != nullptr;
}

void RefreshFishingDisplay() {
    if (GS3DBuffer* buffer = world::Main3DBuffer()) buffer->Clear(0);
    if (gApp.mainWindow != nullptr) win::InvalidateRect(gApp.mainWindow, nullptr, win::TRUE);
    gMainWindow.SetDisplayMode(kModeView, false);
}

// The sounder counts as open while its hotspot exists, so no separate flag has to be kept in step.
bool DepthSounderOpen() { return FindHotspot(static_cast<u32>(kDepthSounderInterface), 0) != nullptr; }

void SetCameraViewConstants(f32 nearPlane, f32 width, f32 height) {
    if (world::gKovraCamera == nullptr) return;
    world::gKovraCamera->nearPlane = nearPlane;
    world::gKovraCamera->viewWidth = width;
    world::gKovraCamera->viewHeight = height;
}

void FishingLoop::BeginFrame(i32 rate) {
    ProgramLoop::BeginFrame(rate);
    // The base step still runs under an open menu, but the keys are then left to the menu.
    if (MenuPopupOpen()) return;
    gFishingLoopHooks.HandleSimPanelKey(gInput.keyCode);
    ReadViewKey();
}

void ReadViewKey(const FishingObjects& objects) {
    if (NetworkGame() && (gInput.modifiers & 1u) == 0) return;
    // The top bit of either call means the key is down; one asks for the state at this moment, the
    // other for the state as of the last message taken from the queue.
    const bool down = (static_cast<u16>(win::GetAsyncKeyState('V')) & 0x8000u) != 0 ||
                      (static_cast<u16>(win::GetKeyState('V')) & 0x8000u) != 0;
    // Only a change matters: the press acts once, and the release is merely noted so that the next
    // press counts.
    if (down == ViewKeyDown) return;
    ViewKeyDown = down;
    if (!down) return;
    // A view turned away is first brought back; only the next press changes the view.
    if (std::abs(GetViewAngle()) < 0.1f) {
        // View 1 goes to 0, and any other view goes to 1.
        objects.CreateCaster(2, GetCameraView() == 1 ? 0 : 1);
    } else {
        SetViewAngle(0.0f);
    }
}

void FishingLoop::Update() {
    // Cleared after the call, so the sounder is opened once for each stop that found it open.
    if (ReopenDepthSounder) {
        gFishingLoopHooks.OpenDepthSounder();
        ReopenDepthSounder = false;
    }
    MainProgramLoop::Update();
    gFishingLoopHooks.DepthSounderStep();
    // The base update may have switched to another loop, for example through StopFishing, which
    // destroys the caster and pole; the rest of the frame must not run then.
    if (CurrentLoop != this) return;
    if (MenuPopupOpen()) {
        // The frame stops here under an open menu, so a reel sound already playing has to be ended
        // by hand.
        GSSound::Stop(gPoleSettings.type != 0 ? kReelSoundCasting : kReelSoundSpinning);
        return;
    }
    SetCameraViewConstants(kViewConstants[0], kViewConstants[1], kViewConstants[2]);
    // The list of files loaded so far; the frame's steps below load none.
    if (gInput.keyCode == 0x4E) {
        if (FILE* f = std::fopen("filenames.txt", "wt")) {
            for (const std::string& name : LoadedFileNames) std::fprintf(f, "%s\n", name.c_str());
            std::fclose(f);
        }
    }
    // The scene moves first, then the camera, then the water.
    world::UpdateScene(world::Main3DBuffer(), passes_);
    parts_.UpdateCamera();
    if (world::gWater != nullptr) world::gWater->Update();

    const TournamentSettings& settings = gSession.tournamentSettings;
    const TournamentFacts& tournament = gSession.tournament;
    // Outside a network game IsFishingDayOver decides. In one, this branch covers the last day by
    // holes while moves remain: with 13 holes, a count of 12 passes and 13 does not.
    if (!NetworkGame()) {
        if (IsFishingDayOver()) gFishingLoopHooks.CheckEndOfDay();
    } else if (settings.format == kHolesFormat && static_cast<i32>(tournament.day) == settings.days) {
        const i32 holes = HolesPerDay(settings.dayLength);
        if (holes >= 0 && static_cast<i32>(tournament.holeMoves) < holes && LakeClockPastDayEnd() &&
            gSession.network.host)
            gFishingLoopHooks.CheckEndOfDay();
    }
    media_.AmbientSoundUpdate();
    gFishingLoopHooks.LiveWellTick();
}

void FishingLoop::Present() {
    // The flag is cleared on this path, so the following frame draws the scene if there is a lake.
    if (world::gLake == nullptr || SkipNextPresent) {
        ProgramLoop::Present();
        SkipNextPresent = false;
        return;
    }
    GS3DBuffer* buffer = world::Main3DBuffer();
    world::UpdateLakeEnvironment();
    world::Begin3DFrame(true);
    // The base Present runs between the begin and end of the 3D frame, and the scene is drawn
    // after it.
    ProgramLoop::Present();
    world::DrawScene(buffer, passes_);
    world::End3DFrame();
}

}  // namespace fishing
