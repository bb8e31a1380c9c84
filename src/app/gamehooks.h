// What the game shell calls of the subsystems built on it (lake world,
// fishing, sound and controllers, screens, careers, network): one struct of
// function pointers per subsystem, installed by those layers at start-up;
// tests install fakes. Entries are named after the routine they stand for.
#pragma once

#include "platform/basetypes.h"
#include "platform/win/types.h"

class GSBuffer;
class GSInterface;
class GSPalette;
class ProgInterface;

// Every entry starts as a no-op that answers 0, false or null, or the start
// value its comment gives; an entry is never null (assign a whole
// default-made struct to go back to the no-ops).

struct AppWorldHooks {
    // Begin and end a 3D frame on the main view (nested calls count); the
    // end composes the interface windows onto the 3D image and presents it.
    void (*Begin3DFrame)(i32 flags) = [](i32) {};
    void (*End3DFrame)() = [] {};
    // Hands a palette (not null, the caller's) to the view (null: the main
    // view); mode -1.
    void (*ApplyPaletteToView)(void* view, const GSPalette* palette, i32 mode) = [](void*, const GSPalette*,
                                                                                     i32) {};
    void (*ApplyLakePalette)() = [] {};
    void (*Setup3DView)() = [] {};
    // Draws (or hides) an interface window's buffer (not null) on the 3D
    // view at the scale x, y.
    void (*DrawInterfaceOn3DView)(GSBuffer* buffer, i32 x, i32 y) = [](GSBuffer*, i32, i32) {};
    // Sets the mouse cursor: (0, 0) the default one, (-1, -1) refreshes it;
    // returns the previous kind.
    i32 (*SetGameCursor)(i32 kind, i32 value) = [](i32, i32) { return 0; };
    // The integrity field of the current lake's record (1234321 after a
    // checksum mismatch); 0 when no lake record is loaded.
    i32 (*LakeDataIntegrity)() = [] { return 0; };
    // Clears the current lake's record pointer.
    void (*ClearLakeData)() = [] {};
    // The current lake's name; null when no lake is loaded.
    const char* (*LakeName)() = []() -> const char* { return nullptr; };
    // Whether the fishing or navigation loop is the current loop.
    bool (*SceneLoopCurrent)() = [] { return false; };
    // Starts the frame clock: accumulated time 0, start mark now, running.
    void (*StartFrameClock)() = [] {};
    // The detail settings of [HardwareOptions] and [SoftwareOptions]: read
    // into the lake world, and written back.
    void (*LoadDetailOptions)() = [] {};
    void (*SaveDetailOptions)() = [] {};
    // Whether the game camera exists.
    bool (*GameCameraExists)() = [] { return false; };
};

struct AppFishingHooks {
    // The angler's action state (non-zero while it acts).
    i32 (*CasterActionState)() = [] { return 0; };
    // Whether the cast marker exists, and putting the mouse on it (the view
    // centre when it is off view).
    bool (*CastMarkerExists)() = [] { return false; };
    void (*PlaceCursorOnMarker)() = [] {};
    // Whether the angler exists; its gender (0 man, 1 woman) and cast type
    // (0..6), meaningful only while it exists.
    bool (*CasterExists)() = [] { return false; };
    i32 (*CasterGender)() = [] { return 0; };
    i32 (*CasterCastType)() = [] { return 0; };
    // The angler's camera view: 0 boat, 1 angler.
    i32 (*GetCameraView)() = [] { return 0; };
    // Rebuilds the angler: gender 0 man, 1 woman, 2 or more keeps it; view 0
    // boat, 1 angler, 2 or more keeps it.
    void (*CreateCaster)(i32 gender, i32 view) = [](i32, i32) {};
    // Cast type 0..6 (and its menu check).
    void (*SetCastType)(i32 cast) = [](i32) {};
    // Whether the rod exists, and setting its reel speed (0.2 .. 1.8).
    bool (*RodExists)() = [] { return false; };
    void (*SetReelSpeed)(f32 speed) = [](f32) {};
    // Rod and line command 53100..53142 (saves the pole settings).
    void (*OnLineTestCommand)(u32 command) = [](u32) {};
    // Enters the lake (null: the current one) and opens the fishing view.
    void (*StartFishing)(const char* lake, i32 flag) = [](const char*, i32) {};
    // Quick start on the default lake with fixed settings.
    void (*StartFishingDefaultLake)() = [] {};
    // Leaves the fishing view and frees the fishing objects (reason 0, 2 or 4).
    void (*StopFishing)(i32 reason) = [](i32) {};
};

struct AppMediaHooks {
    // The per-frame music choice.
    void (*UpdateMusic)() = [] {};
    void (*StopMovies)() = [] {};
    // The joystick controller's per-frame poll, its reset, and the
    // milliseconds since it last saw activity.
    void (*JoystickPoll)() = [] {};
    void (*JoystickReset)() = [] {};
    u32 (*JoystickIdleMs)() = [] { return 0xFFFFFFFFu; };
    // The first call creates the sound devices and opens the music; every
    // call counts the music tracks and loads the default cues.
    void (*InitSoundSystem)() = [] {};
    // Force feedback on the main window, and its end.
    void (*FFInitSystem)(win::HWND mainWindow) = [](win::HWND) {};
    void (*FFExitSystem)() = [] {};
    // The joystick's buttons as commands, and its stick as arrow-key codes
    // (37-40) in the input state.
    void (*JoystickDispatchButtons)() = [] {};
    void (*JoystickTranslateStick)() = [] {};
    // Sets one bit of the sound options (sound/soundstate.h) on or off, with
    // its menu check and the music.
    void (*SetSoundOption)(u32 bit, bool on) = [](u32, bool) {};
    // Sets the music volume, 1..10, with its menu checks.
    void (*SetMusicVolume)(i32 volume) = [](i32) {};
    // Marks the ambient cue of the kind (0..2) for reloading and loads a new
    // random one.
    void (*PickAmbientSound)(i32 kind) = [](i32) {};
};

struct AppScreenHooks {
    // The control panel's per-frame step.
    void (*SimPanelUpdate)() = [] {};
    // Text id, buttons 1..3, check-box id (0 none); 1 first button, 0
    // second, 2 third, or'ed with 0x100000 when the box was ticked.
    i32 (*ShowGenericMessage)(i32 text, i32 button1, i32 button2, i32 button3, i32 checkBox) =
        [](i32, i32, i32, i32, i32) { return 1; };
    // The generic message box by texts (null: no such button); 1 first
    // button, 0 second, 2 third.
    i32 (*ShowGenericMessageText)(const char* text, const char* button1, const char* button2,
                                  const char* button3) = [](const char*, const char*, const char*,
                                                            const char*) { return 1; };
    void (*LayoutControlPanel)() = [] {};
    // Height in pixels of the control panel (0 when it is not loaded).
    i32 (*ControlPanelHeight)() = [] { return 0; };
    // Loads the generic message box's resources once.
    void (*LoadGenericResources)() = [] {};
    // The first screens: the publisher's splash screen, the main menu.
    void (*OpenPalmekScreen)() = [] {};
    void (*OpenMainMenu)() = [] {};
    // Whether a control (interface button) of that id exists now.
    bool (*ControlExists)(u32 id) = [](u32) { return false; };
    // Whether the control panel is loaded.
    bool (*ControlPanelLoaded)() = [] { return false; };
    // The control panel's interface (not owned); null when it is not loaded.
    // Its height is 0 while the panel is hidden.
    GSInterface* (*ControlPanelInterface)() = []() -> GSInterface* { return nullptr; };
    // Builds the generic message box's interface (id 1000998; the caller
    // owns it); null when it cannot be built.
    ProgInterface* (*BuildGenericMessageInterface)() = []() -> ProgInterface* { return nullptr; };
    // The generic message box's palette (not owned); null when none.
    const GSPalette* (*GenericPalette)() = []() -> const GSPalette* { return nullptr; };
    // Sets the skill pop-out's flag that makes the skill settings follow the
    // preset of the chosen skill level.
    void (*SetSkillFollowPreset)(bool follow) = [](bool) {};
    // Opens the help file at the topic (1..35, by screen).
    void (*ShowHelpTopic)(i32 topic) = [](i32) {};
    // The control panel's show mode (0, 1, 2; 1 at start) and setting it (-1 toggles).
    i32 (*SimPanelShowMode)() = [] { return 1; };
    void (*SimPanelSetShowMode)(i32 mode) = [](i32) {};
    // Screens, dialogs and movies the commands open or close.
    void (*OpenCredits)() = [] {};
    void (*OpenNavMap)() = [] {};
    void (*CloseNavMap)() = [] {};
    void (*FreeTopoPicture)() = [] {};
    void (*OpenTopoPhoto)(i32 code) = [](i32) {};
    void (*OpenGamePaused)() = [] {};
    void (*OpenVirtualLake)() = [] {};
    void (*OpenDetailLevels)() = [] {};
    void (*OpenPreview)(i32 flag) = [](i32) {};
    void (*PlayProTip)() = [] {};
    // Plays the movie at the path (not null) as a lesson.
    void (*PlayLessonMovie)(const char* path) = [](const char*) {};
    // 0 trolling motor, 1 outboard.
    void (*SelectBoatMotor)(i32 motor) = [](i32) {};
    // Lure part command 60000..65015: selects it in the tackle box.
    void (*SelectLure)(u32 command) = [](u32) {};
    // Skill level 0..2: the skill buttons and the matching preset.
    void (*SelectSkillLevel)(i32 level) = [](i32) {};
    void (*ApplySkillPreset)(i32 level) = [](i32) {};
    // Panels and pop-ups: 1 show, 0 hide, -1 toggle; whether shown after.
    bool (*ToggleGameClock)(i32 show) = [](i32) { return false; };
    bool (*ToggleLakeConditionsPopup)(i32 show) = [](i32) { return false; };
    bool (*ToggleLiveWell)(i32 show) = [](i32) { return false; };
    bool (*ToggleSimDepthSounder)(i32 show) = [](i32) { return false; };
    bool (*ToggleTackleBox)(i32 show) = [](i32) { return false; };
};

// The tournament settings of [TournamentInfo].
struct TournamentDefaults {
    i32 format = 0;        // 0 standard, 1 holes, 2 elimination
    i32 numberOfDays = 1;  // 1..4
    i32 species = 0;       // 0..6
    bool hideRules = false;
    i32 dayLength = 32;    // 24..96
};

struct AppCareerHooks {
    // The save-game query (ask flag); 2 when the user cancelled.
    i32 (*ShowSaveGame)(bool ask) = [](bool) { return 0; };
    // Hands the tournament defaults (the caller's) to the tournament code,
    // and reads back the current tournament settings.
    void (*StoreTournamentDefaults)(const TournamentDefaults& values) = [](const TournamentDefaults&) {};
    TournamentDefaults (*TournamentSettings)() = [] { return TournamentDefaults{}; };
    // 0 fishing trip, 1 tournament, 2 career.
    i32 (*GameMode)() = [] { return 0; };
    // The tournament's current day (1-based, 0 before set-up) and hole (0..4).
    i32 (*TournamentDay)() = [] { return 0; };
    i32 (*TournamentHole)() = [] { return 0; };
    // The career circuit's current event index (0 for the first).
    i32 (*CareerEventIndex)() = [] { return 0; };
    // The player's skill level, 0..2.
    i32 (*PlayerSkillLevel)() = [] { return 0; };
    // Closes the hall-of-fame screen when it is up.
    void (*CloseHallOfFame)() = [] {};
    // The player record's gender: 0 man ("M"), 1 woman ("F").
    i32 (*PlayerGender)() = [] { return 0; };
    // Whether the standings screen shows the final standings.
    bool (*StandingsFinal)() = [] { return false; };
    // Whether a tournament object exists and is active.
    bool (*TournamentActive)() = [] { return false; };
    // Marks the game as changed since the last save.
    void (*MarkGameChanged)() = [] {};
    // Open-game screen for the start-screen mode (1002..1004); saved-game
    // screen for the kind (0 trip, 1 tournament, 2 career).
    void (*ShowOpenGameForMode)(i32 mode) = [](i32) {};
    void (*ShowOpenGame)(i32 kind) = [](i32) {};
    // Standings (final: the weigh-in's), career standings, hall of fame,
    // player information.
    void (*ShowStandings)(bool final) = [](bool) {};
    void (*ShowCareerStandings)(i32 flag) = [](i32) {};
    void (*ShowHallOfFame)() = [] {};
    void (*OpenPlayerInfoScreen)(i32 flag) = [](i32) {};
    // Asks whether to travel to the weigh-in; true on yes.
    bool (*OfferTravelToWeighIn)() = [] { return false; };
    // Sets the player's skill level (0..2) and gender letter ('M' or 'F').
    void (*SetPlayerSkillLevel)(i32 level) = [](i32) {};
    void (*SetPlayerGender)(char letter) = [](char) {};
    // Whether a tournament object exists; clearing its active flag; moving
    // the boat to a hole (-1: the one after the current in the list of five).
    bool (*TournamentExists)() = [] { return false; };
    void (*ClearTournamentActive)() = [] {};
    void (*MoveToHole)(i32 hole) = [](i32) {};
};

struct AppNetHooks {
    // A network game is in progress (the network-game flag).
    bool (*NetworkGameInProgress)() = [] { return false; };
    // A network game was started through the lobby or set-up screens.
    bool (*NetworkGameStarted)() = [] { return false; };
    // True when not networked, or this machine hosts the game.
    bool (*IsGameHost)() = [] { return true; };
    // Leaves the network game when one runs (tell the others: true).
    void (*LeaveNetworkGame)(bool tellOthers) = [](bool) {};
    // The network game's per-frame step and the chat window's.
    void (*PumpNetworkGame)() = [] {};
    void (*UpdateMessagesWindow)() = [] {};
    // Sets the network screen's protocol buttons from the protocol choice.
    void (*NetworkScreenApplyChoice)() = [] {};
    void (*OpenMultiPlayerScreen)() = [] {};
    void (*OpenChat)() = [] {};
    // Sends the local player's profile to the others.
    void (*SendPlayerProfile)() = [] {};
    // The open chat form's control under the mouse gets its hover and cursor
    // (asked by the control panel while it holds the mouse).
    void (*ChatUpdateHover)() = [] {};
};

extern AppWorldHooks gWorldHooks;
extern AppFishingHooks gFishingHooks;
extern AppMediaHooks gMediaHooks;
extern AppScreenHooks gScreenHooks;
extern AppCareerHooks gCareerHooks;
extern AppNetHooks gNetHooks;
