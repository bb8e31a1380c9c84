// The game's own cursor: the kind asked for with its priority, its image
// (from "Cursors.gsb") drawn into a 32 x 32 buffer, and that buffer
// composed into the frame at the mouse position.
#pragma once

#include "platform/basetypes.h"

class GS3DBuffer;

namespace world {

// Asks for a cursor kind with a priority: a priority below the one held is
// refused (-1 takes the kind and drops the priority to 0). Kind 32513 (the
// system's arrow) sets the system cursor too, refused or not.
void SetGameCursor(i32 kind, i32 priority);
// Draws the game cursor's buffer into the frame at the mouse position less
// its hot spot; nothing before a cursor image was drawn.
void DrawGameCursor();

// The cursor kind last asked for (0 at start) and the cursor image in use
// (-2: none); the cursor priority.
i32 GameCursorKind();
i32 GameCursorImage();
i32 GameCursorPriority();
// The 32 x 32 buffer the cursor image is drawn into (null before the first image).
GS3DBuffer* GameCursorBuffer();

// Frees the cursor table and buffer and forgets the cursor (tests; through
// ResetView3DForTesting).
void ResetGameCursorForTesting();

}  // namespace world
