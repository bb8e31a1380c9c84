// The autorun window: the small launcher with Setup, Play and Quit that the
// program shows instead of the game when started with "-a".
#pragma once

#include "platform/basetypes.h"

// Controls of "autorun.gsi".
inline constexpr u32 kAutorunSetupId = 28101;  // runs "..\Setup.exe"
inline constexpr u32 kAutorunPlayId = 28102;   // runs the installed game
inline constexpr u32 kAutorunQuitId = 28103;
inline constexpr char kAutorunTitle[] = "Kovra 3D - Autorun";

// False when no command-line argument begins with "-a" (the game starts
// normally); true in every other case, the run then to end: another launcher
// or the game already runs, the launcher's files are missing, or the launcher
// was shown and closed (Setup, Play, Quit, its close box or the quit message).
// It needs no main window and leaves none behind.
bool RunAutorun();
