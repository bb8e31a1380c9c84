// The motion files, the quads their bitmaps are drawn as, the texture cache
// behind the quads and the pose-shape cache.
#include "fishing/castanim.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <strings.h>

#include "core/assertlog.h"
#include "core/mathlib.h"
#include "engine3d/buffer3d.h"
#include "engine3d/face3d.h"
#include "gfx/gfxbitmap.h"
#include "gfx/surface.h"
#include "world/object.h"

namespace fishing {

CasterAnim* gCasterAnim = nullptr;
CasterDrawState gCasterDraw;

namespace {

constexpr const char* kMotionFiles[4] = {"M3Motion.gsa", "F3Motion.gsa", "M1Motion.gsa", "F1Motion.gsa"};

// Per camera view: 0 third person, 1 first person, 2 holding a fish.
constexpr f32 kQuadScale[3] = {0.006383f, 0.000567f, 0.006383f};
constexpr Point3F kQuadOffset[3] = {{0, 0, 0}, {0, 0.40385f, 1.29449f}, {0, 0, 0}};
constexpr Point3F kQuadRotation[3] = {{0, 0, 0}, {0, 0, 0}, {0.4014257f, 3.14159265f, 0}};
// Every quad is first stood up from the screen plane: -100 degrees about x.
constexpr f32 kQuadTilt = -1.7453293f;

i32 ViewIndex(i32 view) { return view >= 0 && view <= 2 ? view : 0; }

// The file-name part of a name (after the last '\\', '/' or '|').
const char* FilePart(const char* name) {
    const char* part = name;
    for (const char* p = name; *p != '\0'; ++p)
        if (*p == '\\' || *p == '/' || *p == '|') part = p + 1;
    return part;
}

std::vector<CasterTexture> gTextures;
u32 gTextureSerial = 0;

void FreeRecord(CasterTexture* record) {
    GFXBitmap::Destroy(record->texture);
    record->texture = nullptr;
}

i32 PowerOfTwoAtLeast(i32 n) {
    i32 p = 1;
    while (p < n) p <<= 1;
    return p;
}

// A texture of the bitmap's pixels: 16-bit pixels are copied, 8-bit pixels
// with a colour table become 16-bit through it unless the indices are asked
// for, other 8-bit pixels are copied as they are. The texture's sides are
// powers of two with the bitmap in its top-left corner and zeros (the
// see-through index) around it: the hardware devices round a texture up to
// powers of two and read the whole of it over the quad's coordinates 0..1,
// so a bitmap of any other size came out shrunk toward its corner, with
// whatever the rounded-up texture held beside it. With a shrink of 2, 4 ...
// every shrink-th pixel of every shrink-th row is taken; a minimum aspect
// (0: none) pads the shorter side so that it is at least 1/aspect of the
// longer.
GFXBitmap* MakeTexture(const GSBitmap* bitmap, bool indexed, i32 shrink = 1, i32 aspect = 0) {
    const i32 w = (bitmap->width + shrink - 1) / shrink, h = (bitmap->height + shrink - 1) / shrink;
    const bool wide = bitmap->bytesPerPixel == 2;
    const bool remapped = !wide && !indexed && bitmap->remap != nullptr;
    i32 tw = PowerOfTwoAtLeast(w), th = PowerOfTwoAtLeast(h);
    if (aspect > 0) {
        tw = std::max(tw, th / aspect);
        th = std::max(th, tw / aspect);
    }
    GFXBitmap* texture = GFXBitmap::Create(tw, th, wide || remapped ? 16 : 8);
    if (texture == nullptr) return nullptr;
    // Index 0 is the motion's see-through colour: an 8-bit texture is marked
    // colour-keyed, so that the devices that key by the bitmap (OpenGL) leave
    // the quad's background out as the others do.
    if (texture->depth == 8) texture->flags |= 1;
    const i32 bytes = wide ? 2 : 1;
    for (i32 row = 0; row < h; ++row) {
        const u8* from = bitmap->pixels + static_cast<std::ptrdiff_t>(row) * shrink * bitmap->stride;
        u8* to = texture->pixels + static_cast<std::ptrdiff_t>(row) * texture->stride;
        if (remapped) {
            for (i32 x = 0; x < w; ++x) {
                const u16 colour = bitmap->remap[from[x * shrink]];
                std::memcpy(to + 2 * x, &colour, 2);
            }
        } else if (shrink == 1) {
            std::memcpy(to, from, static_cast<std::size_t>(w) * bytes);
        } else {
            for (i32 x = 0; x < w; ++x)
                std::memcpy(to + x * bytes, from + static_cast<std::ptrdiff_t>(x) * shrink * bytes,
                            static_cast<std::size_t>(bytes));
        }
    }
    return texture;
}

// The Glide board takes textures of at most 256 texels a side and of
// aspects up to 8:1: a larger motion bitmap (the angler's body is taller)
// goes to it at a half, a quarter ... of its size, else it was refused and
// the quad drew whatever texture was bound last (the water's).
constexpr i32 kGlideLargestSide = 256, kGlideWidestAspect = 8;
i32 GlideShrink(const GSBitmap* bitmap) {
    i32 shrink = 1;
    while ((bitmap->width + shrink - 1) / shrink > kGlideLargestSide ||
           (bitmap->height + shrink - 1) / shrink > kGlideLargestSide)
        shrink *= 2;
    return shrink;
}

struct ShapeEntry {
    world::Object* object = nullptr;
    f32 durationMs = 0;
};
std::array<ShapeEntry, kCasterShapeCount> gShapes{};

}  // namespace

const char* MotionFileName(i32 gender, i32 view) {
    const i32 index = gender + 2 * view;
    return kMotionFiles[index >= 0 && index < 4 ? index : 0];
}

// ---- the motion animation ------------------------------------------------------------------

void CasterAnim::DrawBitmap(const GSBitmap* bitmap, i32 x, i32 y, u32) { DrawCasterBitmap(bitmap, x, y); }

bool LoadCasterAnim(const char* name) {
    if (name == nullptr) return false;
    if (gCasterAnim != nullptr && strcasecmp(FilePart(gCasterAnim->fileName.c_str()), FilePart(name)) == 0)
        return true;
    FreeCasterAnim();
    auto* fresh = new CasterAnim();
    GSAnim* loaded = LoadAnim(name, fresh);
    if (loaded != fresh) {
        // Not taken: an animation of that name was already registered, or the
        // load failed before taking it. Only our own kind draws quads.
        fresh->Remove();
        fresh = dynamic_cast<CasterAnim*>(loaded);
        if (fresh == nullptr && loaded != nullptr) loaded->Remove();
    }
    if (fresh == nullptr) {
        assertLog.Report(AssertLog::WARNING, __FILE__, __LINE__,
                         AssertLog::Format("Unable to load caster animation (%s)", name));
        return false;
    }
    fresh->fileName = name;
    gCasterAnim = fresh;
    for (i32 base : {MotionTag::kReelFirst, MotionTag::kReelFirst + MotionTag::kCastingReel,
                     MotionTag::kReelFirst + MotionTag::kSpinningReel}) {
        for (i32 tag = base; tag < base + 15; ++tag) {
            const i32 first = fresh->GetTagFirstFrame(tag);
            if (first < 0) continue;
            fresh->LoadFrame(first);
            fresh->LockFrame(first, 1);
        }
    }
    return true;
}

void FreeCasterAnim() {
    ReleaseCasterTextures();
    if (gCasterAnim == nullptr) return;
    gCasterAnim->Remove();
    gCasterAnim = nullptr;
}

// ---- quads ---------------------------------------------------------------------------------

f32 CasterQuadScale(i32 view) { return kQuadScale[ViewIndex(view)]; }
Point3F CasterQuadOffset(i32 view) { return kQuadOffset[ViewIndex(view)]; }
Point3F CasterQuadRotation(i32 view) { return kQuadRotation[ViewIndex(view)]; }

void CasterQuadCorners(i32 view, i32 x, i32 y, i32 width, i32 height, f32 depth, Point3F out[4]) {
    const f32 s = CasterQuadScale(view);
    const f32 x0 = static_cast<f32>(x - 320) * s;
    const f32 y0 = static_cast<f32>(y - 480) * s;
    const f32 x1 = x0 + static_cast<f32>(width) * s;
    const f32 y1 = y0 + static_cast<f32>(height) * s;
    out[0] = {x0, y0, depth};
    out[1] = {x1, y0, depth};
    out[2] = {x1, y1, depth};
    out[3] = {x0, y1, depth};
}

void CasterQuadPoints(const TMat3F* place, i32 view, i32 x, i32 y, i32 width, i32 height, f32 depth, Point3F out[4]) {
    Point3F corners[4];
    CasterQuadCorners(view, x, y, width, height, depth, corners);
    TMat3F tilt{};
    const Point3F tiltAngles{kQuadTilt, 0, 0};
    SetMatrixFromEuler(&tiltAngles, &tilt);
    const Point3F turn = CasterQuadRotation(view);
    const bool turned = turn.x != 0 || turn.y != 0 || turn.z != 0;
    TMat3F viewTurn{};
    // The view's angles tip the quad about x, then turn it about the
    // vertical by the second: the holding view's half turn faces the figure
    // to the camera that looks back at the angler. (Read as a roll, the half
    // turn would hang the figure upside down under the boat.)
    const Point3F euler{turn.x, turn.z, turn.y};
    if (turned) SetMatrixFromEuler(&euler, &viewTurn);
    const Point3F offset = CasterQuadOffset(view);
    for (i32 i = 0; i < 4; ++i) {
        Point3F p{};
        RotateVector(&corners[i], &tilt, &p);
        if (turned) {
            const Point3F q = p;
            RotateVector(&q, &viewTurn, &p);
        }
        p = Point3F{p.x + offset.x, p.y + offset.y, p.z + offset.z};
        if (place != nullptr)
            TransformPoint(&p, place, &out[i]);
        else
            out[i] = p;
    }
}

void PullLayerTowardEye(Point3F corners[4], const Point3F& eye, i32 layer) {
    const f32 keep = 1.0f - kCasterLayerPull * static_cast<f32>(std::max(layer, 0));
    for (i32 i = 0; i < 4; ++i) {
        const Point3F& p = corners[i];
        corners[i] = Point3F{eye.x + (p.x - eye.x) * keep, eye.y + (p.y - eye.y) * keep, eye.z + (p.z - eye.z) * keep};
    }
}

void DrawCasterBitmap(const GSBitmap* bitmap, i32 x, i32 y) {
    CasterTexture* record = FindCasterTexture(bitmap);
    if (record == nullptr) return;
    CasterDrawState& st = gCasterDraw;
    const f32 depth = st.depth;
    st.depth += kCasterDepthStep;
    const i32 layer = st.layer++;
    GS3DBuffer* buffer = st.buffer;
    if (buffer == nullptr) return;
    // A palette frame and the hardware devices (which take 8-bit textures
    // only, read through the frame's palette) draw the motion's colour
    // indices as they are: the colour table's 16-bit texels would be read
    // as pairs of indices there (stripes), or refused (the last texture
    // drawn stayed on the quad).
    GFXSurface* surface = buffer->Surface();
    const bool indicesOnly =
        surface != nullptr && (surface->depth == 8 || surface->kind >= GFXSurface::kKindDirect3D);
    const bool glide = surface != nullptr && surface->kind == GFXSurface::kKindGlide;
    const i32 shrink = glide ? GlideShrink(bitmap) : 1;
    if (indicesOnly && bitmap->bytesPerPixel == 1 && (record->texture->depth != 8 || record->shrink != shrink)) {
        GFXBitmap* indexed = MakeTexture(bitmap, true, shrink, glide ? kGlideWidestAspect : 0);
        if (indexed == nullptr) return;
        GFXBitmap::Destroy(record->texture);
        record->texture = indexed;
        record->shrink = shrink;
    }
    if (buffer->camera == nullptr) return;

    // The quad stands at the angler, seen through the buffer's camera like
    // every other object of the scene.
    static GS3DFace face;  // one quad reused for every draw
    face.Reset();
    CasterQuadPoints(st.place, st.view, x, y, bitmap->width, bitmap->height, depth, face.corners);
    // The running depth keeps the layers apart for the software device's
    // plane sort, but a step of 1e-7 is lost in the corners' floats and in
    // any depth buffer: the layers would be coplanar there and an earlier
    // one would show through a later one in stripes. A depth-buffered device
    // gets each layer's corners moved along their lines of sight toward the
    // eye instead, so the quad covers the same pixels with the same texels
    // and lies resolvably in front of the layers drawn before it.
    if (surface != nullptr && surface->kind >= GFXSurface::kKindDirect3D) {
        const VX::PerspectiveCamera* view = buffer->camera->Camera();
        PullLayerTowardEye(face.corners, view != nullptr ? view->cameraToWorld.p : buffer->camera->position, layer);
    }
    face.cornersComplete = 1;
    // The bitmap fills only the top-left part of its power-of-two texture.
    const i32 kept = record->shrink;
    const f32 u = static_cast<f32>((bitmap->width + kept - 1) / kept) / static_cast<f32>(record->texture->width);
    const f32 v = static_cast<f32>((bitmap->height + kept - 1) / kept) / static_cast<f32>(record->texture->height);
    face.texture[0] = TextureCoord{0, 0};
    face.texture[1] = TextureCoord{u, 0};
    face.texture[2] = TextureCoord{u, v};
    face.texture[3] = TextureCoord{0, v};
    face.bitmap = record->texture;
    face.projected = 1;
    buffer->DrawFace(&face);
}

// ---- texture cache -------------------------------------------------------------------------

const std::vector<CasterTexture>& CasterTextures() { return gTextures; }

CasterTexture* FindCasterTexture(const GSBitmap* bitmap) {
    if (bitmap == nullptr || bitmap->pixels == nullptr || bitmap->width <= 0 || bitmap->height <= 0) return nullptr;
    for (CasterTexture& record : gTextures) {
        if (record.bitmap == bitmap) {
            record.used = true;
            return &record;
        }
    }
    CasterTexture record;
    record.texture = MakeTexture(bitmap, false);
    if (record.texture == nullptr) return nullptr;
    record.bitmap = bitmap;
    record.serial = ++gTextureSerial;
    record.width = static_cast<u16>(bitmap->width);
    record.height = static_cast<u16>(bitmap->height);
    record.stride = static_cast<u16>(bitmap->stride);
    record.pixelBits = bitmap->bytesPerPixel * 8;
    record.imageBytes = bitmap->height * bitmap->stride;
    record.palette = bitmap->bytesPerPixel == 1 ? bitmap->remap : nullptr;
    record.used = true;
    gTextures.push_back(record);
    return &gTextures.back();
}

void SweepCasterTextures() {
    std::size_t kept = 0;
    for (CasterTexture& record : gTextures) {
        if (!record.used) {
            FreeRecord(&record);
            continue;
        }
        record.used = false;
        gTextures[kept++] = record;
    }
    gTextures.resize(kept);
}

void ReleaseCasterTextures() {
    for (CasterTexture& record : gTextures) FreeRecord(&record);
    gTextures.clear();
}

// ---- pose shapes ---------------------------------------------------------------------------

const char* const kCasterShapeNames[kCasterShapeCount] = {
    "LFlip.qvx",   "LUnderhand.qvx", "LPitch.qvx",   "LSkip.qvx",   "LSidearm.qvx", "LOverhand.qvx",
    "LTwohand.qvx", "CFlip.qvx",     "CUnderhand.qvx", "CPitch.qvx", "CSkip.qvx",    "CSidearm.qvx",
    "COverhand.qvx", "CTwohand.qvx", "RFlip.qvx",    "RUnderhand.qvx", "RPitch.qvx", "RSkip.qvx",
    "RSidearm.qvx", "ROverhand.qvx", "RTwohand.qvx", "BL2Reel.qvx",  "BLReel.qvx",  "BCReel.qvx",
    "BRReel.qvx",  "BR2Reel.qvx",    "ML2Reel.qvx",  "MLReel.qvx",  "MCReel.qvx",   "MRReel.qvx",
    "MR2Reel.qvx", "TL2Reel.qvx",    "TLReel.qvx",   "TCReel.qvx",  "TRReel.qvx",   "TR2Reel.qvx",
    "FishPick.qvx",
};

i32 CastPoseIndex(i32 side, i32 castType) { return 7 * std::clamp(side, 0, 2) + std::clamp(castType, 0, 6); }

i32 ReelPoseIndex(i32 height, i32 sweep) {
    return kFirstReelShape + 5 * std::clamp(height, 0, 2) + std::clamp(sweep, 0, 4);
}

void FillCasterShapes() {
    for (i32 i = 0; i < kCasterShapeCount; ++i) {
        ShapeEntry& entry = gShapes[static_cast<std::size_t>(i)];
        if (entry.object != nullptr) continue;
        entry.object = new world::Object(kCasterShapeNames[i]);
        entry.object->flags |= GS3DShape::kLoop;
        const f32 frames = entry.object->SetSequence(0);
        if (i < kFirstReelShape) entry.durationMs = frames * 0.033333335f * 1000.0f;
    }
}

world::Object* CasterShape(i32 index) {
    return index >= 0 && index < kCasterShapeCount ? gShapes[static_cast<std::size_t>(index)].object : nullptr;
}

f32 CastPoseDuration(i32 index) {
    return index >= 0 && index < kFirstReelShape ? gShapes[static_cast<std::size_t>(index)].durationMs : 0.0f;
}

void ResetCasterAnimForTesting() {
    ReleaseCasterTextures();
    gTextureSerial = 0;
    gCasterDraw = CasterDrawState{};
    gCasterAnim = nullptr;
}

void FreeCasterShapesForTesting() {
    for (ShapeEntry& entry : gShapes) {
        delete entry.object;
        entry = ShapeEntry{};
    }
}

}  // namespace fishing
