// The credits: a modal dialog whose lines of "Credits.gst" scroll up at 28
// pixels a second, whatever the frame rate, until a key or its button ends it.
#pragma once

#include <string>

#include "platform/basetypes.h"

inline constexpr u32 kCreditsFrameId = 28050;
inline constexpr u32 kCreditsScrollId = 28051;
inline constexpr u32 kCreditsFirstText = 28000;
inline constexpr i32 kCreditsPixelsPerSecond = 28;
// A line starting with this is drawn without it in palette index 64.
inline constexpr char kCreditsHeadingMark = '_';
inline constexpr u8 kCreditsHeadingColour = 64;

// Runs the credits dialog; nothing when it is up already.
void OpenCredits();

// The scroll offset in pixels after that many milliseconds.
i32 CreditsScrollOffset(u32 elapsedMs);
// The line as it is drawn: its first two "%s" become the release and the
// build texts, every other '%' stays as it is (a credits text is never a
// format); a leading '_' is dropped.
std::string CreditsLineText(const char* line);
