// The two small modal dialogs that frame a movie clip: "Video.gsi" for the
// pro-tip clips and "Video2.gsi" for the lessons, both in "Video.gsv".
#pragma once

#include "platform/basetypes.h"
#include "screens/movieplayer.h"

inline constexpr u32 kVideoFrameId = 27500;
// The movie stands this far inside the frame control.
inline constexpr i32 kVideoInsetX = 33;
inline constexpr i32 kVideoInsetY = 41;

// Plays the clip in "Video.gsi" (or, with soundOnly, its sound track alone,
// without a window) on the player; whether it played.
bool PlayProTipVideo(const char* file, bool soundOnly, const MoviePlayer& movies = GameMoviePlayer());
// Plays the lesson in "Video2.gsi" on the player; whether it played.
bool PlayLessonMovie(const char* file, const MoviePlayer& movies = GameMoviePlayer());
