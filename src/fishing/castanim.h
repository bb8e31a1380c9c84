// The angler's cast animation: the motion files (frame animations whose
// bitmaps are drawn as flat textured quads in front of the 3D camera), the
// texture cache behind those quads, and the cache of the small pose shapes
// that carry the rod's attachment boxes.
#pragma once

#include <string>
#include <vector>

#include "applib/anim.h"
#include "core/mathlib.h"
#include "core/vector.h"
#include "platform/basetypes.h"

class GS3DBuffer;
struct GFXBitmap;
struct GSBitmap;

namespace world {
class Object;
}

namespace fishing {

// ---- motion files -------------------------------------------------------------------------
inline constexpr char kMotionVolume[] = "Motion.vol";
inline constexpr char kMotionLibraryVolume[] = "Motion.gsv";
// The motion file of gender (0 male, 1 female) and view (0 third person, 1
// first person): index gender + 2 x view; out-of-range values count as 0.
const char* MotionFileName(i32 gender, i32 view);

// Tags of a motion file.
namespace MotionTag {
inline constexpr i32 kBaseLayer = 1;      // drawn under the reel poses (third person)
inline constexpr i32 kHeadTurn = 2;       // head, left to right
inline constexpr i32 kReelFirst = 100;    // + 5 x rod height + sweep
inline constexpr i32 kIdle = 107;         // middle height, centre sweep
inline constexpr i32 kCentreCast = 200;   // + cast type
inline constexpr i32 kLeftCast = 300;
inline constexpr i32 kRightCast = 400;
inline constexpr i32 kHoldFish = 600;
inline constexpr i32 kCastingReel = 1000;  // reel-variant frames: + the motion's tag
inline constexpr i32 kSpinningReel = 2000;
}  // namespace MotionTag

// The shared motion animation: a frame animation whose bitmaps become quads.
class CasterAnim : public GSAnim {
public:
    // Draws the bitmap as a quad at the running depth (see DrawCasterBitmap).
    void DrawBitmap(const GSBitmap* bitmap, i32 x, i32 y, u32 orientation) override;

    std::string fileName;  // the name it was loaded under
};

// The one motion animation every angler shares; null until loaded or when
// the last load failed.
extern CasterAnim* gCasterAnim;

// Loads the motion file unless the shared animation already comes from a file
// of that name (file-name part compared without case). A new load empties the
// texture cache and frees the old animation first; then the first frame of
// each reel pose (tags 100..114 and their reel variants) is loaded and locked.
// False, with "Unable to load caster animation (%s)" in the error report,
// when the file does not load (no animation is left then).
bool LoadCasterAnim(const char* name);
// Empties the texture cache and frees the shared animation.
void FreeCasterAnim();

// ---- drawing ------------------------------------------------------------------------------
// Quad scale, offset and rotation of a camera view (0 third person, 1 first
// person, 2 holding a fish); other values count as 0.
f32 CasterQuadScale(i32 view);
Point3F CasterQuadOffset(i32 view);
Point3F CasterQuadRotation(i32 view);

// The four corners of a bitmap's quad before it is turned and placed: the
// screen position (x, y) of the bitmap's top-left pixel in a 640 x 480 frame
// whose bottom centre is the origin, scaled by the view's quad scale, at the
// given depth. Corner order: (x0, y0), (x1, y0), (x1, y1), (x0, y1).
void CasterQuadCorners(i32 view, i32 x, i32 y, i32 width, i32 height, f32 depth, Point3F out[4]);

// The four corners of a bitmap's quad in the world: the corners above stood
// up from the screen plane (turned -100 degrees about x), turned by the
// view's rotation, moved by the view's offset, then carried by the angler's
// placement (its own-to-world transform; null leaves them in the angler's
// own space). The bottom centre of the frame lies at the angler's feet.
void CasterQuadPoints(const TMat3F* place, i32 view, i32 x, i32 y, i32 width, i32 height, f32 depth, Point3F out[4]);

// The state of one draw of the angler: the target buffer (null: quads are
// only cached, not drawn), the camera view, the running depth and the
// angler's placement (see CasterQuadPoints).
struct CasterDrawState {
    GS3DBuffer* buffer = nullptr;
    i32 view = 0;
    f32 depth = 0;  // raised by kCasterDepthStep for every quad
    const TMat3F* place = nullptr;
    i32 layer = 0;  // quads drawn so far in this draw of the angler
};
inline constexpr f32 kCasterDepthStep = 0.0000001f;
// On the depth-buffered devices each later quad is pulled toward the eye by
// this share of its distance per quad drawn before it (see DrawCasterBitmap).
inline constexpr f32 kCasterLayerPull = 0.004f;
// Moves the quad's corners along their lines of sight toward the eye by the
// pull of the layer (0: the first quad, left where it is): the quad covers
// the same pixels with the same texels and lies in front of earlier layers.
void PullLayerTowardEye(Point3F corners[4], const Point3F& eye, i32 layer);
extern CasterDrawState gCasterDraw;

// Draws one bitmap as a quad with gCasterDraw: finds or makes its texture
// record (marked used), works out the corners, raises the running depth, and
// draws the quad at the angler through the buffer's camera when a buffer is
// set.
void DrawCasterBitmap(const GSBitmap* bitmap, i32 x, i32 y);

// ---- texture cache ------------------------------------------------------------------------
// One texture made from a motion bitmap.
struct CasterTexture {
    const GSBitmap* bitmap = nullptr;  // the key
    GFXBitmap* texture = nullptr;      // owned
    u32 serial = 0;                    // from a process-wide counter
    u16 width = 0, height = 0, stride = 0;
    i32 pixelBits = 0;                 // bytes per pixel x 8
    i32 imageBytes = 0;                // height x stride
    const u16* palette = nullptr;      // the bitmap's colour table, null for 16-bit pixels
    bool used = false;                 // drawn since the last sweep
    i32 shrink = 1;                    // the texture keeps every shrink-th pixel (Glide's size limit)
};

// The records (tests read them).
const std::vector<CasterTexture>& CasterTextures();
// The record of the bitmap, made when missing; null for a null or unloaded
// bitmap or when its texture cannot be made.
CasterTexture* FindCasterTexture(const GSBitmap* bitmap);
// Releases every record not used since the last sweep; clears the used flag
// of the others.
void SweepCasterTextures();
// Releases every record.
void ReleaseCasterTextures();

// ---- pose shapes --------------------------------------------------------------------------
inline constexpr i32 kCasterShapeCount = 37;
inline constexpr i32 kFirstReelShape = 21;
inline constexpr i32 kFishPickShape = 36;
inline constexpr i32 kNoRodShape = 27;  // "MLReel.qvx": the reel pose when there is no rod
// The shape file of each entry.
extern const char* const kCasterShapeNames[kCasterShapeCount];
// Entry of a cast pose (side 0 left, 1 centre, 2 right; cast type 0..6) and
// of a reel pose (rod height 0..2, sweep 0..4); out-of-range values are clamped.
i32 CastPoseIndex(i32 side, i32 castType);
i32 ReelPoseIndex(i32 height, i32 sweep);

// Makes the entries' objects (each on its shape, looping, sequence 0; in no
// render list) that do not exist yet, and records each cast pose's duration.
// An entry whose shape does not load keeps an object without a shape.
void FillCasterShapes();
// The entry's object (null before FillCasterShapes or out of range).
world::Object* CasterShape(i32 index);
// Milliseconds of cast pose 0..20: the shape's sequence duration (frames at
// 30 a second) x 0.033333335 x 1000; 0 out of range or without a shape.
f32 CastPoseDuration(i32 index);
// Deletes the entries' objects (tests; the game keeps them for the process).
void FreeCasterShapesForTesting();

// Forgets the angler's drawing state: the texture cache is emptied, the
// drawing record cleared and the shared animation dropped without being
// freed (the resource manager that holds it may already be gone: it frees
// the animation itself). For tests whose resources are reset between them;
// the pose shapes stay (see above).
void ResetCasterAnimForTesting();

}  // namespace fishing
