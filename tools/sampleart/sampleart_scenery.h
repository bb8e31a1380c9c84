// The sample scenery's textures, drawn in code in the sample colours: 64 x 64
// 8-bit Windows BMPs. The reeds' picture keeps colour 0 round its blades, for
// a keyed material that lets the view show through.
#pragma once

#include "mkdata/mkdata.h"

namespace mkdata {

Bytes FirBarkTexture();     // dark tan bark in vertical furrows
Bytes FirNeedlesTexture();  // green needle strokes
Bytes RockTexture();        // mottled grey with cracks
Bytes PlankTexture();       // tan planks along v with dark seams
Bytes ReedTexture();        // green blades and tan seed heads on colour 0
Bytes LilyPadTexture();     // a green pad with veins from the middle

}  // namespace mkdata
