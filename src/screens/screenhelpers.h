// Helpers every game screen shares: repainting what lies under a control
// before its picture or text changes, radio-like rows of toggle buttons, and
// the tab buttons' rollover event with its sounds.
#pragma once

#include "platform/basetypes.h"

class GSHotspot;

// The sound a tab plays when the pointer enters it (3006 at start; a screen
// may change it) and the sound of a tab pressed.
extern i32 gTabRolloverSound;
inline constexpr i32 kTabPressSound = 3001;

// Repaints, into the control's buffer and clipped to the control's rectangle,
// the hotspots drawn before it (from the list's tail up to the control) that
// lie in its group or in otherGroup, share its buffer and overlap it. Nothing
// when the control is missing, has no buffer or lies outside the clip.
void RepaintControlBackground(u32 controlId, u32 otherGroup);

// Sets each listed toggle button on when its id is the selected one, off
// otherwise.
void SetTabButtons(const u32* ids, i32 count, u32 selectedId);

// Makes RolloverTabEvent the event callback of each listed button that exists.
void SetRolloverCallbacks(const u32* ids, i32 count);

// The tabs' event callback (button, event flags): 0 while the angler is busy;
// takes the mouse (0x100) while the tab is the active hotspot, and asks for
// the click notification (0x300) when a press lands on a tab not yet pressed.
// Shows the tab's base frame, + 1 hovered, + 2 pressed (its on state),
// playing kTabPressSound on the change to pressed and gTabRolloverSound once
// per tab entered.
u32 RolloverTabEvent(GSHotspot* button, u32 flags);

// Bit of the latched any-input flag and of the button words: the joystick
// made the input (its stick's arrow keys, its select and cancel buttons).
inline constexpr u32 kInputByJoystick = 0x20;
// Whether the latched input of the frame came from the joystick.
bool InputFromJoystick();

// Back to the state at program start (tests).
void ResetScreenHelpersForTesting();
