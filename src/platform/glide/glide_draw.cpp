// The Glide stand-in's drawer: where primitives become pixels of the open
// window's render buffer. Nothing is drawn yet; the recorder keeps every
// primitive with its vertices, and the state passed in has all a rasteriser
// needs (render state, frame buffers, texture memory and palettes).
#include "platform/glide/glide_internal.h"

namespace win::glide {

void DrawPoint(const GrVertex&, bool, const State&) {}

void DrawLine(const GrVertex&, const GrVertex&, bool, const State&) {}

void DrawTriangle(const GrVertex&, const GrVertex&, const GrVertex&, bool, const State&) {}

}  // namespace win::glide
