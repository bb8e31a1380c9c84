// The command dispatcher: menu, keyboard and joystick commands, and the
// little state it keeps of its own (reel speed, the lure camera's check mark).
#pragma once

#include "applib/commandids.h"
#include "platform/basetypes.h"

// Carries out a command. Unknown ids do nothing.
void ExecuteCommand(CommandId id);
// Carries out a command message's word: the id in the low word, its origin in
// the high word (non-zero, 0x8000, from the menu, which was drawn over what
// the command opens).
void ExecuteCommandMessage(u32 word);

// The dispatcher's own part of the view commands: the check marks, what it
// keeps and the profile entries, for the layer that makes the rest of the
// change (the rod's reel speed, the player's gender, a saved game's
// settings). The reel speed item's index
// (0..8) gives the speed for the rod; the view is 1 for the angler's, the
// motor 0 for the trolling motor.
f32 NoteReelSpeed(i32 index);
void NoteGender(i32 gender);
void NoteCameraView(i32 view);
void NoteBoatMotor(i32 motor);

// What the dispatcher keeps between commands.
struct CommandState {
    i32 reelSpeedIndex = 4;    // 0..8: the reel speed is (index + 1) x 0.2
    CommandId reelSpeedItem = CommandId::kFirstReelSpeed + 4;  // the checked reel-speed item
    CommandId lureCamItem{};  // the checked lure-camera item (kLureCamOff .. kLureCamFar); 0 none yet
};
extern CommandState gCommandState;

// Back to the state at program start (tests).
void ResetCommandState();
