// The control panel's strip: loading "SimPanel.gsi" from "SimPanel.gsv",
// placing it along the bottom of the 3D view, the per-control event and
// drawing routines (throttle slider, cast button, drag, heading needle,
// strain gauge, alarm lamp), the command handler of its buttons, the
// idle and fight control groups and the keyboard-focus rule.
#pragma once

#include "applib/buffer.h"
#include "platform/basetypes.h"

class GSHotspot;
class GSInterface;
class ProgInterface;

namespace screens {

inline constexpr u32 kPanelProTipId = 22001;
inline constexpr u32 kPanelLiveWellId = 22002;
inline constexpr u32 kPanelDepthSounderId = 22003;
inline constexpr u32 kPanelRudderLeftId = 22005;
inline constexpr u32 kPanelRudderRightId = 22006;
inline constexpr u32 kPanelLineBarId = 22009;
inline constexpr u32 kPanelDragUpId = 22011;
inline constexpr u32 kPanelDragDownId = 22012;
inline constexpr u32 kPanelDragIndicatorId = 22013;
inline constexpr u32 kPanelAimId = 22015;
inline constexpr u32 kPanelAttractantId = 22016;
inline constexpr u32 kPanelLureButtonId = 22017;
inline constexpr u32 kPanelMotorButtonId = 22033;
inline constexpr u32 kPanelMotorNameId = 22035;

// The cast marker is being placed.
bool CastMarkerPlacing();
// The rectangle of the navigation button (the needle's template) now.
GSRect PanelNavButtonRect();
// The loaded interface while the panel is open, else null.
ProgInterface* SimPanelInterface();
// The control panel's command: the panel shown or hidden (its show mode
// toggled) and the menu item checked while it shows. Its interface, or null.
GSInterface* ToggleControlPanel();
// Loads, lays out and initialises the strip (false when the interface is missing).
bool LoadSimPanelStrip();
// Takes the needle out, destroys the interface, stops the motor.
void DestroySimPanelStrip();
// (Re)makes the strip buffer for the view's size and places the controls;
// mode 2 falls back to hidden. Nothing while the panel is closed.
void LayoutSimPanelStrip();
// Shows the strip (its rows at the bottom of the view window) or hides it
// (height 0, off every window); changed: the mode differs from before.
void ShowSimPanelStrip(bool visible, bool changed);
// The strip's height on screen: 0 while hidden or closed.
i32 SimPanelVisibleHeight();
// The command handler of the strip's controls.
u32 HandleSimPanelControl(u32 id, u32 arg);
// The idle or fight control group for the angler's action.
void UpdateSimPanelControls();
// The cast button's routine while the line is reeled (true) or the casting one.
void SetSimPanelReelHandler(bool reeling);
// The line bar's drawing routine (control 22009).
void DrawLineBar(GSHotspot* hotspot);
// The pixels of the line bar drawn: the aiming percentage of its width while
// aiming, else the part of the reel's 60.96 m still on the spool (at least 1).
i32 LineBarLength(bool aiming, i32 castPower, f32 lineOutMetres, i32 width);
// The slider's event routine (the throttle control 22008).
u32 ThrottleSliderEvent(GSHotspot* hotspot, u32 flags);
// The heading needle's routines; the angle it drew last.
void DrawHeadingNeedle(GSHotspot* hotspot);
u32 HeadingNeedleEvent(GSHotspot* hotspot, u32 flags);
f32 NeedleAngleDrawn();
// The keyboard-focus rule: -1 swallows the key, 0 lets the focus move.
i32 SimPanelTabCallback(u32 key, bool fromJoystick);

}  // namespace screens
