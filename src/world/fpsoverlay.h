// The frame-rate overlay: with the setting "FPS" on, the smoothed frame rate
// drawn into a 64 x 32 buffer and shown at the top left of the frame, below
// the program's menu bar.
#pragma once

#include <string>

#include "platform/basetypes.h"

class GS3DBuffer;

namespace world {

// With the setting "FPS" on: Ctrl+F switches the smoothing (value xor 3),
// the frame rate is drawn into the 64 x 32 overlay and shown.
void DrawFpsOverlay();

// The frame rate as the overlay shows it: a frame of frameMs (used only
// when 0 < frameMs < 1000) moves the previous rate a tenth of the way
// towards 1000 / frameMs, or all the way when the setting is 2.
f32 SmoothFrameRate(f32 previous, u32 frameMs, i32 setting);
// "%2d.%d": whole frames and tenths.
std::string FrameRateText(f32 fps);
// The overlay's buffer (null before the first draw) and its smoothed rate.
GS3DBuffer* FpsOverlayBuffer();
f32 FpsOverlayRate();

// Frees the overlay's buffer and font and forgets the setting read (tests;
// through ResetView3DForTesting).
void ResetFpsOverlayForTesting();

}  // namespace world
