// Faces in screen space or through the camera, and the 3D buffer's 2D layers
// drawn as faces, one per tile.
#include "engine3d/face3d.h"

#include <cmath>

#include "engine3d/buffer3d.h"
#include "engine3d/vertexbatch.h"
#include "gfx/gfxbitmap.h"
#include "gfx/rastertable.h"
#include "gfx/surface.h"

namespace {

// Squaring drops the sign, so the limit 1e-12 lets each axis differ by just under 1e-6. Draw uses
// this to see whether corners 1 and 3 already sit where it would put them.
bool SamePoint(const Point3F& a, const Point3F& b) {
    const f32 dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx < 1e-12f && dy * dy < 1e-12f && dz * dz < 1e-12f;
}

// Goes by x alone and by exact comparison: a corner is missing once its x is kUnset, whatever y
// and z hold.
bool Given(const Point3F& p) { return !GS3DFace::IsUnset(p.x); }

}  // namespace

void GS3DFace::Reset() {
    cornersComplete = 0;
    for (int i = 0; i < 4; ++i) {
        corners[i] = Point3F{0, 0, 0};
        texture[i] = TextureCoord{kUnset, kUnset};
        shading[i] = VertexColour{0, 0, 0, 0, 0};
    }
    corners[1] = corners[3] = Point3F{kUnset, kUnset, kUnset};
    bitmap = nullptr;
    unused = 0;
    scaleU = scaleV = 0.0f;
    shaded = 0;
    projected = 1;
    drawCount = 0;
}

// With corners 1 and 3 both unset, as after Reset, the face is a rectangle spanned by corners 0
// and 2, not a triangle.
bool GS3DFace::IsTriangle() const { return !Given(corners[3]) && Given(corners[1]); }

void GS3DFace::Draw(GS3DBuffer* buffer) {
    if (buffer == nullptr) return;
    const bool triangle = IsTriangle();
    const i32 n = triangle ? 3 : 4;
    const f32 su = scaleU != 0.0f ? scaleU : 1.0f;
    const f32 sv = scaleV != 0.0f ? scaleV : 1.0f;

    // A pair with either half unset is replaced whole. The filled pairs stay in the face, so a
    // scale changed after the first textured draw no longer alters them.
    if (bitmap != nullptr && drawCount == 0) {
        // With su = 2 and sv = 1 a quadrilateral gets (0,0), (2,0), (2,1), (0,1), and a triangle
        // (0,0), (2,1), (0,1).
        const TextureCoord defaults[4] = {
            {0, 0}, triangle ? TextureCoord{su, sv} : TextureCoord{su, 0},
            triangle ? TextureCoord{0, sv} : TextureCoord{su, sv}, {0, sv}};
        for (i32 i = 0; i < n; ++i) {
            if (IsUnset(texture[i].u) || IsUnset(texture[i].v)) texture[i] = defaults[i];
        }
    }

    // A quadrilateral's missing corners make the axis-aligned rectangle of
    // corners 0 and 2; they are put back afterwards unless they were already right.
    const Point3F held1 = corners[1], held3 = corners[3];
    bool restore = false;
    // Corners 0 = (10,20,0) and 2 = (50,60,4) give corner 1 = (50,20,2) and corner 3 = (10,60,2).
    // Once cornersComplete is 1, later draws skip this step and take corners 1 and 3 as stored.
    if (!triangle && cornersComplete == 0) {
        const f32 z = (corners[0].z + corners[2].z) * 0.5f;
        corners[1] = Point3F{corners[2].x, corners[0].y, z};
        corners[3] = Point3F{corners[0].x, corners[2].y, z};
        if (SamePoint(corners[1], held1) && SamePoint(corners[3], held3))
            cornersComplete = 1;
        else
            restore = true;
    }

    // Starting with all three flags off keeps the settings of whatever was drawn before from
    // reaching this face. The returned value goes back in at the end.
    const u32 saved = buffer->ClearRenderFlags(RenderFlag::kPerspective | RenderFlag::kTextured | RenderFlag::kTextureWrap, false);
    if (bitmap != nullptr) {
        u32 set = RenderFlag::kTextured;
        if (su > 1.0f || sv > 1.0f) set |= RenderFlag::kTextureWrap;
        if (projected != 0) set |= RenderFlag::kPerspective;
        buffer->SetRenderFlags(set, false);
    }

    GFXSurface* s = buffer->Surface();
    if (s != nullptr) {
        GFXRasterTable* rt = s->rasterTable;
        if (bitmap != nullptr)
            rt->SetTexture(s, bitmap);
        else
            rt->SetColourIndex(s, 0xFFFFFFFFu, -1);
        // Screen pixels bypass the batch and the camera. The shading is handed over here whatever
        // shaded says; that field matters just for the batch path.
        if (projected == 0) {
            for (i32 i = 0; i < n; ++i) {
                const ProjectedVertex v{corners[i].x, corners[i].y, corners[i].z};
                rt->AddVertexTexColour(s, &v, &texture[i], &shading[i], 0);
            }
            rt->EmitPolygon(s);
        } else if (VertexBatch* batch = buffer->batch; batch != nullptr && buffer->context.camera != nullptr) {
            batch->NewFrame();
            // All four corners go in even for a triangle, so that vertex numbers match corner
            // numbers; EmitPolygon then uses the first n.
            batch->AddPoints(4, corners);
            // Vertex(0) to Vertex(3) are touched below, so the batch must really hold four points.
            if (batch->Count() >= 4) {
                if (shaded != 0) {
                    for (i32 i = 0; i < 4; ++i) batch->Vertex(i).shade = shading[i];
                }
                batch->texCoords = texture;
                const BatchCorner order[4] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
                batch->EmitPolygon(n, order, 0);
                // The batch only borrows the face's texture array for this polygon; the pointer
                // must not outlast the face.
                batch->texCoords = nullptr;
            }
        }
    }

    // Clearing before setting the saved flags drops those this face turned on that were off
    // before.
    buffer->ClearRenderFlags(RenderFlag::kPerspective | RenderFlag::kTextured | RenderFlag::kTextureWrap, false);
    buffer->SetRenderFlags(saved, false);
    // With the held values back, the next draw derives the rectangle afresh, so it follows corners
    // 0 and 2 when they move.
    if (restore) {
        corners[1] = held1;
        corners[3] = held3;
    }
    // Flat draws are not counted, so a face given a bitmap later still gets its default texture
    // pairs.
    if (bitmap != nullptr) ++drawCount;
}

void GS3DBuffer::DrawFace(GS3DFace* face) {
    if (face != nullptr) face->Draw(this);
}

// DrawTiles draws into the layer's host, so this buffer stands in as host for the call and the
// previous one is put back after.
void GS3DBuffer::Draw2DBuffer(GS3DBuffer* layer, const Point3F& scale) {
    if (layer == nullptr) return;
    GS3DBuffer* previous = layer->host;
    layer->host = this;
    layer->DrawTiles(scale);
    layer->host = previous;
}

// Scale (1, 1) draws in screen pixels, shifted by the layer's origin; any other scale draws 3D
// points through the host's camera. scale.z is not a factor but the depth given to every corner.
void GS3DBuffer::DrawTiles(const Point3F& scale) {
    if (tiles == nullptr || host == nullptr) return;
    const bool unit = scale.x == 1.0f && scale.y == 1.0f;
    // Depth 0 would lie on the near plane of the hardware depth buffers.
    const f32 depth = unit && scale.z == 0.0f ? 0.0001f : scale.z;
    const bool scaled = !unit;

    const f32 sizeX = static_cast<f32>(tileWidth) * scale.x;
    const f32 sizeY = static_cast<f32>(tileHeight) * scale.y;
    // The last column and row may be partly used, and their faces shrink to match. A width of 300
    // with tiles of 128 leaves 44, so lastU = 44 / 128 = 0.34375. The tile sizes must not be 0.
    const i32 restX = width % tileWidth, restY = height % tileHeight;
    const f32 lastU = restX == 0 ? 1.0f : static_cast<f32>(restX) / static_cast<f32>(tileWidth);
    const f32 lastV = restY == 0 ? 1.0f : static_cast<f32>(restY) / static_cast<f32>(tileHeight);
    // A scaled layer is centred on 0: width 300 at scale 2 runs from -300 to 300. At unit scale an
    // originX of 40 starts it at -40.
    const f32 startX = scaled ? -static_cast<f32>(width) * scale.x * 0.5f : static_cast<f32>(-originX);
    const f32 startY = scaled ? -static_cast<f32>(height) * scale.y * 0.5f : static_cast<f32>(-originY);

    static GS3DFace face;  // kept for the whole program, as every layer reuses it
    for (Point3F& c : face.corners) c = Point3F{0, 0, depth};
    face.projected = scaled ? 1 : 0;

    host->Prepare(0);
    GFXSurface* target = host->Surface();
    for (i32 row = 0; row < tilesDown; ++row) {
        for (i32 column = 0; column < tilesAcross; ++column) {
            const i32 index = row * tilesAcross + column;
            GFXBitmap* tile = tiles[index];
            tile->paletteIndex = paletteTag;
            i32& changes = tileChanges[static_cast<size_t>(index)];
            // The value 1 marks a tile whose texture is up to date; any other value causes one
            // refresh before the tile is drawn.
            if (changes != 1) {
                changes = 1;
                if (target != nullptr) target->rasterTable->RefreshBitmapTexture(target, tile, 1);
            }
            const f32 u = column == tilesAcross - 1 ? lastU : 1.0f;
            const f32 v = row == tilesDown - 1 ? lastV : 1.0f;
            const f32 x0 = startX + static_cast<f32>(column) * sizeX;
            const f32 y0 = startY + static_cast<f32>(row) * sizeY;
            const f32 x1 = x0 + sizeX * u;
            const f32 y1 = y0 + sizeY * v;
            face.bitmap = tile;
            face.corners[0] = Point3F{x0, y0, depth};
            face.corners[1] = Point3F{x1, y0, depth};
            face.corners[2] = Point3F{x1, y1, depth};
            face.corners[3] = Point3F{x0, y1, depth};
            face.texture[0] = TextureCoord{0, 0};
            face.texture[1] = TextureCoord{u, 0};
            face.texture[2] = TextureCoord{u, v};
            face.texture[3] = TextureCoord{0, v};
            host->DrawFace(&face);
        }
    }
    host->Unprepare(0);
}
