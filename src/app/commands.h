// The command dispatcher: menu, keyboard and joystick commands.
#pragma once

#include "platform/basetypes.h"

// Carries out a command: its id in the low word, its origin in the high word
// (0x8000 from the menu).
void ExecuteCommand(u32 command);
