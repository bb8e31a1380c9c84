// The control panel's strip: loading "SimPanel.gsi" from "SimPanel.gsv",
// placing it along the bottom of the 3D view, the per-control event and
// drawing routines (throttle slider, cast button, drag, heading needle,
// strain gauge, alarm lamp), the command handler of its buttons, the
// idle and fight control groups and the keyboard-focus rule.
#pragma once

#include "platform/basetypes.h"

class GSHotspot;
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
inline constexpr u32 kNavScreenCommand = 50517;
inline constexpr u32 kTrollingMenuItem = 55034;

// What the strip asks of the game beyond the keyboard's needs; tests install fakes.
struct SimPanelStripEnv {
    // The boat's heading (radians).
    f32 (*BoatHeading)() = [] { return 0.0f; };
    // The cast of the cast button (no angler, or an idle one): action 3 and the aim at the marker.
    void (*StartCast)() = [] {};
    // The rod's gauge values, reel state, no-smoothing word and alarm word.
    void (*GaugeInputs)(f32* a, f32* b, i32* s, i32* noSmoothing) = [](f32* a, f32* b, i32* s, i32* n) {
        *a = *b = 0;
        *s = 1;
        *n = 0;
    };
    i32* (*RodAlarmWord)() = []() -> i32* { return nullptr; };
    // The angler's aiming percentage (0..100), the line bar's length while aiming.
    i32 (*CastPower)() = [] { return 0; };
    // The joystick's cursor: its stick as a point (x x 320, y x 240).
    void (*JoystickCursor)(i32* x, i32* y) = [](i32* x, i32* y) { *x = *y = 0; };
    // The joystick moves the mouse cursor.
    void (*JoystickMoveCursor)() = [] {};
    // Stops the boat motor's running sound and zeroes its throttle and rudder fields.
    void (*StopMotor)() = [] {};
    // The width and height of the view the strip lies under (0: the interface's own).
    i32 (*TargetWidth)() = [] { return 0; };
    i32 (*TargetHeight)() = [] { return 0; };
    // Puts the strip onto the 3D view (or takes it off when visible is false).
    void (*ShowStrip)(void* buffer, bool visible) = [](void*, bool) {};
    // The cast marker is being placed.
    bool (*MarkerPlacing)() = [] { return false; };
    // The aim button's click: the marker shown and put into placing mode, the
    // mouse pointer on it and the main window's child windows hidden; false
    // when there is no marker.
    bool (*PlaceMarker)() = [] { return false; };
};
extern SimPanelStripEnv gSimPanelStripEnv;

// The loaded interface while the panel is open, else null.
ProgInterface* SimPanelInterface();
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
