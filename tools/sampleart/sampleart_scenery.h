// The sample scenery's textures, drawn in code in the sample colours: 64 x 64
// 8-bit Windows BMPs. The reeds' picture keeps colour 0 round its blades, for
// a keyed material that lets the view show through: it is the engine's own
// bitmap, flagged transparent.
#pragma once

#include <functional>

#include "mkdata/mkdata.h"

namespace mkdata {

// A side x side texture of the palette index of each texel, as the engine's
// own bitmap flagged transparent: colour 0 is not drawn on any device (the
// OpenGL device keys only a flagged bitmap; a Windows BMP has no place for
// the flag). Empty when it cannot be made.
Bytes KeyedTexture(i32 side, const std::function<u8(i32 x, i32 y)>& texel);

Bytes FirBarkTexture();     // dark tan bark in vertical furrows
Bytes FirNeedlesTexture();  // green needle strokes
Bytes RockTexture();        // mottled grey with cracks
Bytes PlankTexture();       // tan planks along v with dark seams
Bytes ReedTexture();        // green blades and tan seed heads on colour 0 (a bitmap flagged transparent)
Bytes LilyPadTexture();     // a green pad with veins from the middle

}  // namespace mkdata
