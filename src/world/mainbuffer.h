// The main 3D buffer: what the view is drawn into and its overlays composed
// onto.
#pragma once

class GS3DBuffer;

namespace world {

// The main 3D buffer (the hardware one while hardware rendering is on), or null.
GS3DBuffer* Main3DBuffer();

}  // namespace world
