// The shell's half of start-up and shutdown: the program-wide exits (quit
// request, orderly shutdown, fatal error box) with the exit codes a run ends
// with, and the start-up routines that read settings. The game's main
// function is the game's (game/startup.h).
#pragma once

#include "platform/basetypes.h"

// Exit codes: 0 for a normal quit.
inline constexpr i32 kExitDataCorrupted = 1;  // the corrupted-data watch ended the run
inline constexpr i32 kExitDisplayFailed = 2;  // no usable display could be set up
inline constexpr i32 kExitFatalError = 3;     // the fatal error box

// Sent to the main window: with wParam 0 it posts the corrupted-data quit
// (once); any message answers whether that quit was posted.
inline constexpr u32 kDataCorruptedMessage = 0x0400 + 124;  // WM_USER + 124, as the lake record posts it

// The main window's title, and the title a copy waiting to start shows.
inline constexpr char kGameTitle[] = "Kovra 3D";
inline constexpr char kGameWaitTitle[] = "Kovra 3D Wait";
// The first id of the program file's own string table.
inline constexpr u32 kProgramTextFirstId = 60000;
// The first id of the game's string table "Kovra3D.gst".
inline constexpr u32 kGameTextFirstId = 1000000;

// Read at start-up (milliseconds). Start-up also sets the buttons' and list
// boxes' RolloverSoundId (applib/ibutton.h) from "RolloverSound" (0..3006,
// default 3006).
extern i32 CritterSoundsSpread;  // "CritterSounds", 0..60000, default 35000
extern i32 SpecialSoundsSpread;  // "SpecialSounds", 0..60000, default 30000

// Says on stderr that another copy of the program holds the instance lock
// of that name on this game directory (naming the directory and the copy's
// process), so this one ends: the other copy's window is brought forward
// only when it belongs to this process.
void SayAnotherCopyRuns(const char* lockName, const char* program);
// The user or the system asked to quit (code: the exit code to keep); may
// return when the user declines or cancels the save query.
void RequestQuit(i32 code);
// Orderly exit: leaves a network game, saves the preferences, sets the quit
// flag, releases the display and ends the process with gApp.exitCode.
[[noreturn]] void ShutdownGame();
// Sets the quit flag, shuts sound down, shows "Fatal Error" and ends the
// process abnormally (kExitFatalError).
[[noreturn]] void FatalErrorBox();

// Reads "CritterSounds", "SpecialSounds" and "RolloverSound" (clamped) into
// their program-wide values.
void ReadSoundSettings();
// The sound system, "Interfaces.gsv" and every volume listed in [Volumes]
// (key: file name, value: priority), in the file's order.
void InitSoundAndVolumes();
// The display half of the shutdown: frees the menu bar, empties the program
// palette, closes the sound devices and releases the main window's devices.
void ReleaseDisplay();
// Hides the program menu's spare entries (the second "&Options" menu and the
// lure menu's entries at positions 6 to 13).
void HideSpareMenuItems();
// An integer setting (null section: the program's own); clamped into
// [min, max] unless min equals max, which reads it unclamped.
i32 ReadIniIntClamped(const char* section, const char* key, i32 defaultValue, i32 min, i32 max);

// The file name the program's own module goes by: the executable's name,
// with ".exe" added when it has no extension (as the game names itself).
const char* ProgramFileName();

// The least first screen: the wallpaper drawn into the main buffer (what
// the executable shows until the screens are built).
void ShowWallpaperScreen();
