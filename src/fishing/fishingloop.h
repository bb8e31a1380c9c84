// The program loop that runs while the player is on the water: one fishing
// frame in its fixed order, starting and stopping fishing with the order the
// fishing objects are made and destroyed in, and the end-of-day test.
#pragma once

#include "app/programloop.h"
#include "base/hooktable.h"
#include "fishing/fishingmedia.h"
#include "platform/basetypes.h"
#include "world/lake.h"
#include "world/sceneframe.h"
#include "app/gamehooks.h"
#include "world/view3d.h"

namespace fishing {

// StopFishing modes.
namespace StopMode {
inline constexpr i32 kMenus = 0, kNavigationMap = 1, kFullScreenView = 2, kStandings = 4;
}

// The lure command that selects a lure when none is chosen.
inline constexpr u32 kDefaultLureCommand = 63203;
inline constexpr i32 kDepthSounderInterface = 14000;
// Sounds the loop stops: the fight music, the ambient water, the reel (casting and spinning rods).
inline constexpr i32 kFightMusicSound = 1100, kAmbientSound = 3000, kReelSoundCasting = 3104,
                     kReelSoundSpinning = 3105;
inline constexpr f32 kViewConstants[3] = {0.043456f, 0.036f, 0.027f};
inline constexpr i32 kHolesFormat = 1;
inline constexpr const char* kDefaultLakeName = "Champlain";
// The fishing view's number among the game screens (the one a saved game resumes on).
inline constexpr i32 kFishingViewScreen = 4;

// The fishing objects the loop makes and destroys, the media the loop plays
// through as fishing starts and stops, and the lake parts their lake is
// entered with. The base class makes and destroys the game's own; a test
// derives from it to log the order and hands its objects to StartFishing,
// StopFishing, ReadViewKey and the lake's entry.
class FishingObjects {
public:
    explicit FishingObjects(const FishingMedia& media = GameFishingMedia(),
                            const world::LakeParts& lakeParts = world::GameLakeParts())
        : media(media), lakeParts(lakeParts) {}
    virtual ~FishingObjects() = default;
    virtual void CreateBoat() const;
    virtual void PlaceBoat(f32 z) const;  // boat z = z, rotation about x and y = 0
    virtual void ApplyLakePalette() const;
    virtual bool CasterExists() const;
    virtual void CreateCaster(i32 gender, i32 view) const;
    virtual bool PoleExists() const;
    virtual void CreatePole() const;
    virtual bool MarkerExists() const;
    virtual void CreateMarker() const;
    virtual bool LureExists() const;
    // The lure of the player's settings (made when missing).
    virtual void ReloadLureSettings() const;
    virtual void CreateFishManager() const;
    virtual void CreateFishingLine() const;
    virtual void CreateSky() const;
    virtual void CreateWater() const;
    // The angler refreshed and updated once, the camera updated once.
    virtual void RefreshCasterAndCamera() const;
    virtual void ResetLureToRodTip() const;
    virtual void DestroyCaster(bool freeMotion) const;
    // Takes the fish manager out of its list (it and its fish stay alive).
    virtual void UnlinkFishManager() const;
    virtual void DestroyFishManager() const;
    virtual void DestroyPole() const;
    virtual void DestroyMarker() const;
    virtual void DestroyFishingLine() const;
    // Enters the lake (rebuild, random date) with these objects; false when
    // its files fail.
    virtual bool EnterLake(const char* name) const;

    // The lake sounds loaded and unloaded, the rod's force feedback ramped.
    const FishingMedia& media;
    // The parts EnterLake enters the lake with (its terrain among them).
    const world::LakeParts& lakeParts;
};
// The game's fishing objects (on the game's media and lake parts).
const FishingObjects& GameFishingObjects();

// When the lake's fishing objects are made: on entering the lake (the water
// is the lake's own; a missing lure comes from the player's settings), or
// as fishing starts on the lake already entered (the water is made again;
// a missing lure is the default one).
enum class LakeObjectsWhen { kEntering, kStarting };

// Makes the current lake's fishing objects in their order: the boat on the
// water, the lake palette, the angler, rod, marker and lure when missing,
// the control panel, the fish manager, the line and the sky (and the
// water when starting).
void MakeLakeObjects(LakeObjectsWhen when, const FishingObjects& objects = GameFishingObjects());

// Enters the lake (world::EnterLake), makes its fishing objects, takes the
// lake's first step and hides the next frame. False when the lake's files
// fail; no fishing object is made then.
bool EnterLake(const char* path, bool rebuild, bool randomizeDate,
               const FishingObjects& objects = GameFishingObjects());

// What the loop asks of the screens, panels, tournament and network that
// the shell's hooks do not carry, filled by the program's wiring. Until then
// each entry reports itself by name when called and answers 0 or false.
struct FishingLoopHooks {
    void (*OpenSimPanel)() = KV_HOOK_REQUIRED(FishingLoopHooks, OpenSimPanel);
    void (*HandleSimPanelKey)(u32 key) = KV_HOOK_REQUIRED(FishingLoopHooks, HandleSimPanelKey);
    void (*ArmLakeViewHotspot)() = KV_HOOK_REQUIRED(FishingLoopHooks, ArmLakeViewHotspot);
    void (*OpenDepthSounder)() = KV_HOOK_REQUIRED(FishingLoopHooks, OpenDepthSounder);
    void (*DepthSounderStep)() = KV_HOOK_REQUIRED(FishingLoopHooks, DepthSounderStep);
    // Everything on the screen that belongs to the water, closed as fishing
    // stops in the mode: for the menus and the standings also the clock, the
    // conditions, the tackle box, the live well and the typed chat line
    // (sent); always the depth sounder, the fishing dialogs, the hall of
    // fame, the navigation map and the control panel.
    void (*CloseFishingScreens)(i32 mode) = KV_HOOK_REQUIRED(FishingLoopHooks, CloseFishingScreens);
    // The tournament's end-of-day check.
    void (*CheckEndOfDay)() = KV_HOOK_REQUIRED(FishingLoopHooks, CheckEndOfDay);
    void (*LiveWellTick)() = KV_HOOK_REQUIRED(FishingLoopHooks, LiveWellTick);
    void (*SetGameMode)(i32 mode) = KV_HOOK_REQUIRED(FishingLoopHooks, SetGameMode);
};
extern FishingLoopHooks gFishingLoopHooks;

// The loop of a trip on the water; each frame runs the scene passes and the
// camera of the lake parts it was made with, the ambient timers of its
// media and the music and joystick of its shell media (the program's loop
// the game's own, a test's loop its stand-ins).
class FishingLoop : public MainProgramLoop {
public:
    FishingLoop(const world::ScenePasses& passes, const world::LakeParts& parts,
                const FishingMedia& media = GameFishingMedia(), const ShellMedia& shell = GameShellMedia())
        : MainProgramLoop(shell), passes_(passes), parts_(parts), media_(media) {}
    void BeginFrame(i32 rate) override;
    void Update() override;
    void Present() override;

private:
    const world::ScenePasses& passes_;
    const world::LakeParts& parts_;
    const FishingMedia& media_;
};
extern FishingLoop gFishingLoop;

// A drop-down of the program menu is open (the bar alone is none).
bool MenuPopupOpen();
// The fishing view shown afresh: the 3D buffer cleared, the main window
// invalidated, the view's display mode applied again.
void RefreshFishingDisplay();
// The depth sounder's control is on the screen.
bool DepthSounderOpen();
// The game camera's near distance and view size (nothing without one).
void SetCameraViewConstants(f32 nearPlane, f32 width, f32 height);

// The V key step of the frame start: one press toggles the angler's view
// once (or first turns a turned view back to straight ahead).
void ReadViewKey(const FishingObjects& objects = GameFishingObjects());

extern bool ReopenDepthSounder;
extern bool ViewKeyDown;
extern bool SkipNextPresent;

// Puts the fishing's process-wide state back as a fresh process has it: the
// generators, the angler's preferences and gesture, the shared senses and
// fight values, the lure's per-update record, the population, the
// lure-splash and pick-up records, the line's stopwatch, the loop's
// flags, and the angler's motion volumes and animation (see
// ResetCasterStateForTesting). Hooks are left alone. For tests, so that no test sees what an
// earlier one left; call it while not fishing.
void ResetFishingStateForTesting();

// Starts fishing on the lake (null: the current one, or the default lake
// when none is loaded); rebuild enters the lake afresh.
void StartFishing(const char* lakeName, bool rebuild, const FishingObjects& objects = GameFishingObjects());
void StartFishingDefaultLake();
// Fishing on the current lake, into which a saved game has just been read:
// entering it made the fishing objects and the game's records filled them,
// so they are not made again; only the control panel opens.
void ResumeLoadedFishing(const FishingObjects& objects = GameFishingObjects());
// The fish and the ducks of a population a saved game has just been read
// into, made now around the boat. The fishing view's first frame makes them
// itself; a game opened on a screen that keeps the water's fishing objects
// (the navigation screen, the lake map) makes them here, so that they are
// there as they were when it was saved, for the view, the depth sounder and
// the next save.
void MakeLoadedPopulation();
void StopFishing(i32 mode, const FishingObjects& objects = GameFishingObjects());
// The day has ended (tournament or career: past the end of fishing; network
// Holes games: also the last hole on the host).
bool IsFishingDayOver();
// The lake clock's time of day is past the end of fishing (field by field).
bool LakeClockPastDayEnd();
// Holes per day for a day-length divisor: (480 / divisor) / 5; -1 for a
// divisor at or below 0, which no day can reach.
i32 HolesPerDay(i32 divisor);

}  // namespace fishing
