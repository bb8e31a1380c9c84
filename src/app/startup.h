// Program-wide exits of the game shell: the quit request, the orderly shutdown
// and the fatal error box, and the exit codes a run ends with.
#pragma once

#include "platform/basetypes.h"

// Exit codes: 0 for a normal quit.
inline constexpr i32 kExitDataCorrupted = 1;  // the corrupted-data watch ended the run
inline constexpr i32 kExitDisplayFailed = 2;  // no usable display could be set up
inline constexpr i32 kExitFatalError = 3;     // the fatal error box

// The user or the system asked to quit (code: the exit code to keep); may
// return when the user declines.
void RequestQuit(i32 code);
// Orderly exit: leaves a network game, saves the preferences, sets the quit
// flag, releases the display and ends the process with gApp.exitCode.
[[noreturn]] void ShutdownGame();
// Sets the quit flag, shuts sound down, shows "Fatal Error" and ends the
// process abnormally (kExitFatalError).
[[noreturn]] void FatalErrorBox();
// Presents the current loop's frame and begins the next one at rate 0 (while
// a screen rebuilds itself, or before a dialog opens over an open menu).
void RefreshScreen();
