// The small lake map of the navigation screen ("NavMap.gsi", controls
// 15000-15002): the lake's picture with the boat's blinking dot and, in a
// tournament or a career, a weigh-in button drawn on the picture. The dot's
// blink, the button's press and the search of its opaque area are shared with
// the lake photo map.
#pragma once

#include "applib/buffer.h"
#include "platform/basetypes.h"

class GSAnim;
class GSHotspot;

inline constexpr u32 kSmallMapBigMapId = 15001;
inline constexpr u32 kSmallMapPictureId = 15002;

// The boat's dot: shown 400 ms, hidden 200 ms.
inline constexpr i32 kDotShownMs = 400;
inline constexpr i32 kDotHiddenMs = 200;

struct DotBlink {
    i32 remainingMs = kDotHiddenMs;
    bool visible = false;
    // Counts elapsed ms down (a negative reading counts as all that
    // remains); true when the dot flipped.
    bool Step(i32 elapsedMs);
};

// The weigh-in button drawn on a map: its state (0 normal, 1 under the
// mouse, more while pressed), whether it holds the mouse, and the request
// that one press and release over it makes.
struct MapWeighInButton {
    i32 state = 0;
    bool capture = false;
    bool request = false;
    // One frame: the mouse inside the button, any button down, the left
    // button pressed this frame, the last pressed state. True when the state
    // changed.
    bool Step(bool inside, bool anyDown, bool pressed, i32 lastState);
};

// The boat's dot in picture pixels on a picture placed at (x, y) of size
// w x h for a lake of width W and height H.
void MapDotPosition(f32 boatX, f32 boatY, i32 x, i32 y, i32 w, i32 h, f32 lakeW, f32 lakeH, i32* outX, i32* outY);

// The largest squarish opaque area of an 8-bit picture (non-zero pixels are
// opaque), relative to the picture: false (rect unchanged) when none.
bool FindOpaqueArea(const u8* pixels, i32 width, i32 height, i32 pitch, GSRect* rect);
// The same on the first bitmap of an animation frame, moved to the frame's
// rectangle; the rectangle is unchanged when the frame has no such bitmap.
void FindOpaqueRect(GSAnim* anim, i32 frame, GSRect* rect);

// The panel's state.
struct SmallMapState {
    GSAnim* picture = nullptr;  // "LakeNavPhoto.gsa" (owned)
    GSRect button{};            // relative to the picture
    MapWeighInButton weighIn;
    DotBlink blink;
    i32 dotX = -1, dotY = -1;
    bool redraw = false;
};
extern SmallMapState gSmallMap;

// The panel's set-up (hooks 15002, loads the picture, finds the button).
void SetupSmallMap();
// Deletes the picture.
void FreeSmallMap();
// The picture's event and draw callbacks.
u32 SmallMapEvent(GSHotspot* hotspot, u32 flags);
void SmallMapDraw(GSHotspot* hotspot);
