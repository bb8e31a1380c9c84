// The player of the screens' movies: the game's own plays a KovraMovie; a
// test hands its own to the screen that plays one.
#pragma once

#include "platform/basetypes.h"
#include "platform/win/types.h"

class MoviePlayer {
public:
    virtual ~MoviePlayer() = default;
    // Plays the movie file in the window (MovieFlag bits); true when played.
    virtual bool Play(win::HWND window, const char* file, i32 x, i32 y, i32 width, i32 height, u32 flags) const;
};
const MoviePlayer& GameMoviePlayer();
