// The command dispatcher: menu, keyboard and joystick commands, and the
// little state it keeps of its own (reel speed, the lure camera's check mark).
#pragma once

#include "platform/basetypes.h"

// Carries out a command: its id in the low word, its origin in the high word
// (non-zero, 0x8000, from the menu). Unknown ids do nothing.
void ExecuteCommand(u32 command);

// What the dispatcher keeps between commands.
struct CommandState {
    i32 reelSpeedIndex = 4;    // 0..8: the reel speed is (index + 1) x 0.2
    u32 reelSpeedItem = 51004; // the checked reel-speed item
    u32 lureCamItem = 0;       // the checked lure-camera item (55079..55082); 0 none yet
};
extern CommandState gCommandState;

// Back to the state at program start (tests).
void ResetCommandState();
