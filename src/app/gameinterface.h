// The game's side of the library's controls: the cursor they ask for.
#pragma once

#include "platform/basetypes.h"

// A control's cursor request (kind, priority = hotspot group) made the game's
// cursor; the wiring installs it as the library's game-cursor hook.
void ForwardGameCursor(i32 kind, u32 priority);
