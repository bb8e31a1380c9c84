// The lure camera's choices: its distance or off, kept in the settings and
// checked in the program menu's "Lure Cam" list.
#pragma once

#include "applib/commandids.h"
#include "platform/basetypes.h"

// kLureCamOff .. kLureCamFar: that item chosen; kLureCamToggle: the camera
// off, or back on at its distance. Like the menu's command, it first closes
// the program menu's open lists.
void ChooseLureCamera(CommandId id);
// The item after the checked one. The far distances are for the easier
// skill levels (Far for 0, Medium for 0 and 1): a step to one the skill
// level does not allow, or past Far, turns the camera off.
void CycleLureCamera(i32 skillLevel);
