// What the game shell calls of the subsystems built on it (lake world,
// fishing, sound and controllers, screens, careers, network, the game's top):
// one struct of function pointers per subsystem, filled by the program's
// wiring before the game starts. Entries are named after the routine they
// stand for.
#pragma once

#include "applib/commandids.h"
#include "base/hooktable.h"
#include "platform/basetypes.h"
#include "platform/win/types.h"

class GSBuffer;
class GSInterface;
class GSPalette;
class ProgInterface;

// The program's wiring fills every entry (WireApp() in src/wiring/wiregame.cpp,
// from the pieces WireAppFrom<Layer>() of src/wiring/<layer>_answers.cpp).
// Until then an entry reports its first call in the assertion log and
// answers 0, false or null, or as its comment gives; an entry is never null
// (a default-made struct holds those starting answers).

struct AppWorldHooks {
    // Begin and end a 3D frame on the main view (nested calls count); the
    // end composes the interface windows onto the 3D image and presents it.
    void (*Begin3DFrame)(i32 flags) = KV_HOOK_REQUIRED(AppWorldHooks, Begin3DFrame);
    void (*End3DFrame)() = KV_HOOK_REQUIRED(AppWorldHooks, End3DFrame);
    // Hands a palette (not null, the caller's) to the view (null: the main
    // view); mode -1.
    void (*ApplyPaletteToView)(void* view, const GSPalette* palette, i32 mode) = KV_HOOK_REQUIRED(AppWorldHooks,
                                                                                                  ApplyPaletteToView);
    void (*ApplyLakePalette)() = KV_HOOK_REQUIRED(AppWorldHooks, ApplyLakePalette);
    void (*Setup3DView)() = KV_HOOK_REQUIRED(AppWorldHooks, Setup3DView);
    // Draws (or hides) an interface window's buffer (not null) on the 3D
    // view at the scale x, y.
    void (*DrawInterfaceOn3DView)(GSBuffer* buffer, i32 x, i32 y) = KV_HOOK_REQUIRED(AppWorldHooks,
                                                                                     DrawInterfaceOn3DView);
    // Sets the mouse cursor: (0, 0) the default one, (-1, -1) refreshes it;
    // returns the previous kind.
    i32 (*SetGameCursor)(i32 kind, i32 value) = KV_HOOK_REQUIRED(AppWorldHooks, SetGameCursor);
    // The integrity field of the current lake's record (1234321 after a
    // checksum mismatch); 0 when no lake record is loaded.
    i32 (*LakeDataIntegrity)() = KV_HOOK_REQUIRED(AppWorldHooks, LakeDataIntegrity);
    // Clears the current lake's record pointer.
    void (*ClearLakeData)() = KV_HOOK_REQUIRED(AppWorldHooks, ClearLakeData);
    // The current lake's name; null when no lake is loaded.
    const char* (*LakeName)() = KV_HOOK_REQUIRED(AppWorldHooks, LakeName);
    // Whether the fishing or navigation loop is the current loop.
    bool (*SceneLoopCurrent)() = KV_HOOK_REQUIRED(AppWorldHooks, SceneLoopCurrent);
};

struct AppFishingHooks {
    // The angler's action state (non-zero while it acts).
    i32 (*CasterActionState)() = KV_HOOK_REQUIRED(AppFishingHooks, CasterActionState);
    // Whether the cast marker exists, and putting the mouse on it (the view
    // centre when it is off view).
    bool (*CastMarkerExists)() = KV_HOOK_REQUIRED(AppFishingHooks, CastMarkerExists);
    void (*PlaceCursorOnMarker)() = KV_HOOK_REQUIRED(AppFishingHooks, PlaceCursorOnMarker);
    // Whether the angler exists, and its gender (0 man, 1 woman), meaningful
    // only while it exists.
    bool (*CasterExists)() = KV_HOOK_REQUIRED(AppFishingHooks, CasterExists);
    i32 (*CasterGender)() = KV_HOOK_REQUIRED(AppFishingHooks, CasterGender);
    // The angler's camera view: 0 boat, 1 angler.
    i32 (*GetCameraView)() = KV_HOOK_REQUIRED(AppFishingHooks, GetCameraView);
    // Rebuilds the angler: gender 0 man, 1 woman, 2 or more keeps it; view 0
    // boat, 1 angler, 2 or more keeps it.
    void (*CreateCaster)(i32 gender, i32 view) = KV_HOOK_REQUIRED(AppFishingHooks, CreateCaster);
};

// The movies and the lake's sounds, which live above the shell. The music,
// the sound set-up and options, the joystick and force feedback are the
// shell's own (app/shellmedia.h).
struct AppMediaHooks {
    // With a lake entered, loads its sounds (the sound set-up's last step).
    void (*ReloadLakeSounds)() = KV_HOOK_REQUIRED(AppMediaHooks, ReloadLakeSounds);
};

struct AppScreenHooks {
    // The control panel's per-frame step.
    void (*SimPanelUpdate)() = KV_HOOK_REQUIRED(AppScreenHooks, SimPanelUpdate);
    // Text id, buttons 1..3, check-box id (0 none); 1 first button, 0
    // second, 2 third, or'ed with 0x100000 when the box was ticked.
    i32 (*ShowGenericMessage)(i32 text, i32 button1, i32 button2, i32 button3,
                              i32 checkBox) = KV_HOOK_REQUIRED(AppScreenHooks, ShowGenericMessage,
                                                               [](i32, i32, i32, i32, i32) { return 1; });
    // The generic message box by texts (null: no such button); 1 first
    // button, 0 second, 2 third.
    i32 (*ShowGenericMessageText)(const char* text, const char* button1, const char* button2,
                                  const char* button3) = KV_HOOK_REQUIRED(AppScreenHooks, ShowGenericMessageText,
                                                                          [](const char*, const char*, const char*,
                                                                             const char*) { return 1; });
    void (*LayoutControlPanel)() = KV_HOOK_REQUIRED(AppScreenHooks, LayoutControlPanel);
    // Height in pixels of the control panel (0 when it is not loaded).
    i32 (*ControlPanelHeight)() = KV_HOOK_REQUIRED(AppScreenHooks, ControlPanelHeight);
    // Whether the control panel is loaded.
    bool (*ControlPanelLoaded)() = KV_HOOK_REQUIRED(AppScreenHooks, ControlPanelLoaded);
    // The control panel's interface (not owned); null when it is not loaded.
    // Its height is 0 while the panel is hidden.
    GSInterface* (*ControlPanelInterface)() = KV_HOOK_REQUIRED(AppScreenHooks, ControlPanelInterface);
    // Builds the generic message box's interface (id 1000998; the caller
    // owns it); null when it cannot be built.
    ProgInterface* (*BuildGenericMessageInterface)() = KV_HOOK_REQUIRED(AppScreenHooks, BuildGenericMessageInterface);
    // The generic message box's palette (not owned); null when none.
    const GSPalette* (*GenericPalette)() = KV_HOOK_REQUIRED(AppScreenHooks, GenericPalette);
    // Opens the help file at the topic (1..35, by screen).
    void (*ShowHelpTopic)(i32 topic) = KV_HOOK_REQUIRED(AppScreenHooks, ShowHelpTopic);
    // Lure part command 60000..65015: selects it in the tackle box.
    void (*SelectLure)(u32 command) = KV_HOOK_REQUIRED(AppScreenHooks, SelectLure);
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
    i32 (*ShowSaveGame)(bool ask) = KV_HOOK_REQUIRED(AppCareerHooks, ShowSaveGame);
    // The career circuit's current event index (0 for the first).
    i32 (*CareerEventIndex)() = KV_HOOK_REQUIRED(AppCareerHooks, CareerEventIndex);
    // Closes the hall-of-fame screen when it is up.
    void (*CloseHallOfFame)() = KV_HOOK_REQUIRED(AppCareerHooks, CloseHallOfFame);
    // The player record's gender: 0 man ("M"), 1 woman ("F").
    i32 (*PlayerGender)() = KV_HOOK_REQUIRED(AppCareerHooks, PlayerGender);
    // Whether the standings screen shows the final standings.
    bool (*StandingsFinal)() = KV_HOOK_REQUIRED(AppCareerHooks, StandingsFinal);
    // Marks the game as changed since the last save.
    void (*MarkGameChanged)() = KV_HOOK_REQUIRED(AppCareerHooks, MarkGameChanged);
    // The game screen now open (1 lake conditions .. 9 tournament status):
    // the screen the standings return to and, for 1..5, a saved game resumes on.
    void (*SetCurrentScreen)(i32 code) = KV_HOOK_REQUIRED(AppCareerHooks, SetCurrentScreen);
    // Open-game screen for the start-screen mode (1002..1004).
    void (*ShowOpenGameForMode)(i32 mode) = KV_HOOK_REQUIRED(AppCareerHooks, ShowOpenGameForMode);
    // The hall of fame, the player information.
    void (*ShowHallOfFame)() = KV_HOOK_REQUIRED(AppCareerHooks, ShowHallOfFame);
    void (*OpenPlayerInfoScreen)(i32 flag) = KV_HOOK_REQUIRED(AppCareerHooks, OpenPlayerInfoScreen);
    // Sets the player's skill level (0..2).
    void (*SetPlayerSkillLevel)(i32 level) = KV_HOOK_REQUIRED(AppCareerHooks, SetPlayerSkillLevel);
};

struct AppNetHooks {
    // Leaves the network game when one runs (tell the others: true).
    void (*LeaveNetworkGame)(bool tellOthers) = KV_HOOK_REQUIRED(AppNetHooks, LeaveNetworkGame);
    // The network game's per-frame step and the chat window's.
    void (*PumpNetworkGame)() = KV_HOOK_REQUIRED(AppNetHooks, PumpNetworkGame);
    void (*UpdateMessagesWindow)() = KV_HOOK_REQUIRED(AppNetHooks, UpdateMessagesWindow);
    void (*OpenMultiPlayerScreen)() = KV_HOOK_REQUIRED(AppNetHooks, OpenMultiPlayerScreen);
    // The open chat form's control under the mouse gets its hover and cursor
    // (asked by the control panel while it holds the mouse).
    void (*ChatUpdateHover)() = KV_HOOK_REQUIRED(AppNetHooks, ChatUpdateHover);
};

// The game's top (src/game), above every layer: its preferences, read when
// the main menu first opens and written at an orderly shutdown.
struct AppGameHooks {
    void (*LoadPreferences)() = KV_HOOK_REQUIRED(AppGameHooks, LoadPreferences);
    void (*SavePreferences)() = KV_HOOK_REQUIRED(AppGameHooks, SavePreferences);
};

extern AppWorldHooks gAppWorldHooks;
extern AppFishingHooks gAppFishingHooks;
extern AppMediaHooks gAppMediaHooks;
extern AppScreenHooks gAppScreenHooks;
extern AppCareerHooks gAppCareerHooks;
extern AppNetHooks gAppNetHooks;
extern AppGameHooks gAppGameHooks;
