// Program-wide exits of the game shell.
#pragma once

#include "platform/basetypes.h"

// The user or the system asked to quit (code: the exit code to keep); may
// return when the user declines.
void RequestQuit(i32 code);
// Orderly exit; ends the process with code 0.
[[noreturn]] void ShutdownGame();
