// What the shell keeps of the commands (reel speed, the lure camera's check
// mark), the check marks a saved game sets, and the shell's way to the
// command dispatcher, which lives above every layer (game/commands.h).
#pragma once

#include "applib/commandids.h"
#include "platform/basetypes.h"

// Carries out a command through the program's command dispatcher (the
// library's executeCommand hook); nothing before the program installed it.
void ExecuteCommand(CommandId id);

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
