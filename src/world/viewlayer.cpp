// A 2D buffer drawn as a layer into the 3D frame.
#include "world/viewlayer.h"

#include "applib/buffer.h"
#include "applib/palette.h"
#include "engine3d/buffer3d.h"
#include "gfx/gfxpalette.h"

namespace world {

const GSPalette* PaletteOf(GS3DBuffer* buffer) {
    if (buffer == nullptr) return nullptr;
    if (buffer->Palette() != nullptr) return &buffer->Palette()->library;
    return buffer->palette;
}

bool EnsureTiles(GS3DBuffer* layer) {
    if (layer->tiles != nullptr) return true;
    if (!layer->AllocateTiles(64, 64)) return false;
    const GSRect whole{0, 0, layer->width, layer->height};
    layer->Update(&whole);
    return true;
}

void DrawLayer(GS3DBuffer* frame, GS3DBuffer* layer, i32 x, i32 y, bool blend, f32 depth) {
    if (!EnsureTiles(layer)) return;
    const i32 ox = layer->originX, oy = layer->originY;
    layer->originX = -x;
    layer->originY = -y;
    const u32 was = blend ? frame->SetRenderFlags(RenderFlag::kTranslucent, true)
                          : frame->ClearRenderFlags(RenderFlag::kTranslucent, true);
    // A face sets its textured flag without sending it to the surface; the
    // software rasteriser samples a texture only in texture mode, so the
    // layer's tiles are drawn with the mode sent (else each tile is a box of
    // one colour).
    const u32 textured = frame->SetRenderFlags(RenderFlag::kTextured, true);
    frame->Draw2DBuffer(layer, Point3F{1.0f, 1.0f, depth});
    if (textured == 0) frame->ClearRenderFlags(RenderFlag::kTextured, true);
    if (blend && was == 0) frame->ClearRenderFlags(RenderFlag::kTranslucent, true);
    if (!blend && was != 0) frame->SetRenderFlags(RenderFlag::kTranslucent, true);
    layer->originX = ox;
    layer->originY = oy;
}

}  // namespace world
