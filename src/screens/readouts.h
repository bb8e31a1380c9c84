// The control panel's read-outs: the cast type or the line out (22019 with
// its texts 22029, 22031, 22036), the rod or the lure depth (22020 with
// 22030, 22032), the motor caption and name (22034, 22035 on the motor
// button 22033) and the lure picture (22026). Each caches what it shows and
// rewrites its texts only when a value or the read-out mode changed.
#pragma once

#include "applib/palette.h"
#include "core/mathlib.h"
#include "platform/basetypes.h"

class GSHotspot;

namespace screens {

inline constexpr u32 kPanelCastReadoutId = 22019;
inline constexpr u32 kPanelRodReadoutId = 22020;
inline constexpr u32 kPanelLurePictureId = 22026;
inline constexpr u32 kCastLineFirstId = 22029;
inline constexpr u32 kRodCaptionId = 22030;
inline constexpr u32 kCastLineSecondId = 22031;
inline constexpr u32 kRodValueId = 22032;
inline constexpr u32 kMotorCaptionTextId = 22034;
inline constexpr u32 kMotorNameTextId = 22035;
inline constexpr u32 kCastOneLineId = 22036;

// ---- texts -----------------------------------------------------------------------------------
// Whole feet of a length in metres (x 3.2808399, toward zero), never below 0.
i32 FeetOf(f32 metres);
// "%d ft." into out (size bytes, cut to fit).
void FeetText(i32 feet, char* out, i32 size);
// The lure's depth in feet under the lake's water level; 0 while all three
// coordinates of the lure's position are below 3.0 (the lure in the hand).
i32 LureDepthFeet(f32 waterLevel, const Point3F& lure);
// A cast type's name on one line, or on two when the name is split at "!"
// (Under-/hand, Over-/hand, Two/Handed). Types outside 0..6 give no text.
struct CastTypeText {
    char oneLine[20] = {};
    char first[10] = {};
    char second[10] = {};
    bool twoLines = false;
};
CastTypeText CastTypeLines(i32 type);
// "Light", "Medium", "Heavy", "Xtra Hvy" for rod powers 0..3 ("" otherwise).
const char* RodPowerName(i32 power);
// "%d LB. Test" into out.
void LineTestText(i32 pounds, char* out, i32 size);
// "Trolling" (0) or "Outboard" (1).
const char* MotorKindName(i32 kind);

// ---- the lure picture's colours --------------------------------------------------------------
// Picture states: 0 normal, 1 hover, 2 pressed; their channel factors.
inline constexpr f32 kLureRemapFactors[3] = {1.0f, 1.3f, 0.7f};
// Entry 0 stays 0; entries 1..255 map to the entry among 10..245 nearest to
// their colour with each channel times the factor (at most 255).
void BuildLureRemap(const GSPalette& palette, f32 factor, u8* table);

// The rod's line out, metres (0 without a rod).
f32 LineOutMetres();

// Attaches the text buffers, forces a fresh cast read-out and fills the rod
// read-out, "Motor" and the motor name; called when the panel opens.
void InitialiseReadouts();
// Writes the motor name for the boat's motor kind and asks for a redraw.
void WriteMotorName();
// The texts now in the read-outs' buffers (for the tests and the keys).
const char* ReadoutText(u32 id);

// Routines the panel installs.
u32 CastReadoutEvent(GSHotspot* hotspot, u32 flags);
u32 RodReadoutEvent(GSHotspot* hotspot, u32 flags);
u32 MotorReadoutEvent(GSHotspot* hotspot, u32 flags);
u32 LurePictureEvent(GSHotspot* hotspot, u32 flags);
void DrawLurePicture(GSHotspot* hotspot);
// Repaints what lies under a text control, then draws it.
void DrawTextOverBackground(GSHotspot* hotspot);
// The lure picture's state: 0 normal, 1 hover, 2 pressed.
i32 LurePictureState();

}  // namespace screens
