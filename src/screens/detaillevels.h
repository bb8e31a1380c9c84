// The graphics detail-level dialog: three toggles, the water-animation choice
// and two sliders editing the detail options of the current kind of
// rendering (software or hardware).
#pragma once

#include "platform/basetypes.h"

inline constexpr u32 kDetailFrameId = 28000;
inline constexpr u32 kDetailWaterTransId = 28001;
inline constexpr u32 kDetailRainId = 28002;
inline constexpr u32 kDetailWallsId = 28003;
inline constexpr u32 kDetailWaterAnimFirstId = 28004;  // 28004..28006: WaterAnim 0..2
inline constexpr u32 kDetailCullingId = 28007;
inline constexpr u32 kDetailVisibleDistId = 28008;
inline constexpr u32 kDetailEnterId = 28009;   // the dialog's Enter and Escape buttons
inline constexpr u32 kDetailEscapeId = 28010;
// The knob's offset runs over this range; value = (offset + 180) / 170.
inline constexpr i32 kKnobMin = -180;
inline constexpr i32 kKnobMax = -10;

void OpenDetailLevels();

// The knob offset while it is dragged: the mouse x plus (the offset the
// interface file gave the first slider - that slider's x) - 10, clamped to
// kKnobMin..kKnobMax.
i32 DetailKnobOffsetForMouse(i32 mouseX, i32 fileKnobOffset, i32 sliderX);
// A slider's value for a knob offset, and the offset for a value.
f32 DetailValueForKnob(i32 offset);
i32 DetailKnobForValue(f32 value);
