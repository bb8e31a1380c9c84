// The water object: its per-frame step (mode, frame set, ripple emitters,
// wave phase), the textures it loads and the frame colour remap, the surface
// height at a point, and the plane drawn as hardware quads or software rings.
#include "world/water.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "app/mainwindow.h"
#include "base/random.h"
#include "base/runtimerand.h"
#include "core/resmanager.h"
#include "engine3d/buffer3d.h"
#include "engine3d/camera.h"
#include "engine3d/face3d.h"
#include "gfx/gfxbitmap.h"
#include "gfx/gfxpalette.h"
#include "gfx/opengl/oglsurface.h"
#include "gfx/rastertable.h"
#include "gfx/surface.h"
#include "world/detailoptions.h"
#include "world/lake.h"
#include "world/lakeview.h"
#include "world/mainbuffer.h"
#include "world/waveywater.h"
#include "world/weather.h"

namespace world {

Water* gWater = nullptr;

namespace {

constexpr f32 kTwoPi = 6.28318530717958647692f;
constexpr f32 kHalfAmplitude = Water::kWaveAmplitude * 0.5f;
constexpr f32 kNearRaise = 64.0f;      // corners nearer than this (each axis) bob
constexpr f32 kHeightReach = 80.0f;    // beyond this the height is the level
constexpr f32 kFinestBelowCell = 4.0f;  // the smallest cell of the surface seen from below
constexpr i32 kRaindropStrength = 50;
constexpr i32 kRainRipples = 7;
constexpr u32 kLookChanged = Weather::kClarityChanged | Weather::kTypeSetAtOnce;
constexpr i32 kWorkSides[3] = {256, 256, 128};
constexpr i32 kWorkLevels[3] = {1, 2, 4};
// The side of the ring cells the last work bitmap's tiles cover.
constexpr i32 kLastWorkCell = 128;

const char* const kFrameSetNames[Water::kFrameSetCount] = {"LWnd", "MWnd", "HWnd", "Rain"};
const char* const kClaritySuffixes[5] = {"C", "PS", "S", "PM", "M"};
constexpr char kSkyLetters[3] = {'S', 'C', 'R'};

struct WaterState {
    f32 phase = 0;
    f32 phaseSin = 0;
    f32 phaseStep = kTwoPi / 100.0f;
    i32 raindropRate = 1;    // a second
    i32 windRippleRate = 1;  // a second
    std::vector<u8> stillPixels;  // the still picture as loaded, width x height
    i32 stillWidth = 0, stillHeight = 0;
    GFXBitmap* work[3] = {nullptr, nullptr, nullptr};
    f32 originX = 0, originY = 0;
    std::string lastStillName;
    u32 framesSinceLoad = 0;
    bool cameraAbove = true;
    f32 level = 0;
    RippleParameters ripple;
};
WaterState gState;

ResourceManager* Manager() { return GetResourceManager(); }

void Unlock(ResourceObject* entry) {
    if (entry != nullptr && entry->manager != nullptr) entry->manager->Unlock(entry);
}

GFXBitmap* BitmapOf(ResourceObject* entry) {
    return entry != nullptr ? static_cast<GFXBitmap*>(entry->object) : nullptr;
}

// A locked resource with a loaded object, or null (nothing held).
ResourceObject* LockLoaded(const char* name) {
    ResourceManager* m = Manager();
    ResourceObject* entry = m != nullptr ? m->Lock(name) : nullptr;
    if (entry != nullptr && entry->object == nullptr) {
        m->Unlock(entry);
        return nullptr;
    }
    return entry;
}

CameraFrame Camera(const LakeView& view) {
    CameraFrame c{};
    if (!view.GetCameraFrame(&c)) c = CameraFrame{};
    return c;
}

u32 ColourDistance(const u8* a, const u8* b) {
    const i32 dr = static_cast<i32>(static_cast<f32>(static_cast<i32>(a[0]) - b[0]) * 1.18f);
    const i32 dg = static_cast<i32>(static_cast<f32>(static_cast<i32>(a[1]) - b[1]) * 0.75f);
    const i32 db = static_cast<i32>(static_cast<f32>(static_cast<i32>(a[2]) - b[2]) * 0.75f);
    return static_cast<u32>(dr * dr) + static_cast<u32>(dg * dg) + static_cast<u32>(db * db);
}

void RefreshTexture(GFXBitmap* bitmap) {
    GS3DBuffer* buffer = Main3DBuffer();
    GFXSurface* s = buffer != nullptr ? buffer->Surface() : nullptr;
    if (s != nullptr && s->rasterTable != nullptr && s->rasterTable->RefreshBitmapTexture != nullptr)
        s->rasterTable->RefreshBitmapTexture(s, bitmap, 1);
}

// The source's every 2^level-th pixel of every 2^level-th row, tiled over the work bitmap.
void TileReduced(const GFXBitmap* source, i32 level, GFXBitmap* work) {
    if (source == nullptr || work == nullptr || source->pixels == nullptr || source->depth != 8) return;
    const i32 step = 1 << level;
    const i32 rw = std::max(1, source->width >> level), rh = std::max(1, source->height >> level);
    for (i32 y = 0; y < work->height; ++y) {
        const u8* from = source->pixels + static_cast<std::size_t>((y % rh) * step) * source->stride;
        u8* to = work->pixels + static_cast<std::size_t>(y) * work->stride;
        for (i32 x = 0; x < work->width; ++x) to[x] = from[(x % rw) * step];
    }
    RefreshTexture(work);
}

}  // namespace

// ---- names and tables ----------------------------------------------------------------------

std::string Water::StillPictureName(i32 skyClass, i32 clarity) {
    skyClass = std::clamp(skyClass, 0, 2);
    clarity = std::clamp(clarity, 0, 4);
    const char letter = skyClass != 0 && clarity != 0 ? 'S' : kSkyLetters[skyClass];
    char name[32];
    std::snprintf(name, sizeof name, "%cWtr%s.bmp", letter, kClaritySuffixes[clarity]);
    return name;
}

i32 Water::ChooseFrameSet(i32 weatherType, i32 windType) {
    if (weatherType == 5 || weatherType == 6) return 3;
    switch (windType) {
    case 2: return 1;
    case 3: return 2;
    case 4: return 1;
    default: return 0;
    }
}

void Water::BuildFrameRemap(const GFXPalette& animation, const u8* referenceColours, const u8* refIndices,
                            const u8* stillPixels, i32 count, u8 table[256]) {
    for (i32 i = 0; i < 256; ++i) table[i] = static_cast<u8>(i);
    bool marked[256] = {};
    i32 lastPixel[256];
    std::fill(std::begin(lastPixel), std::end(lastPixel), -1);
    bool any = false;
    for (i32 p = 0; p < count; ++p) {
        marked[refIndices[p]] = true;
        lastPixel[refIndices[p]] = p;
        any = true;
    }
    if (!any) return;
    for (i32 i = 0; i < 256; ++i) {
        const GFXPaletteEntry& e = animation.sets[0].colors[i];
        const u8 colour[3] = {e.red, e.green, e.blue};
        i32 nearest = -1;
        u32 best = 0;
        for (i32 k = 0; k < 256; ++k) {
            if (!marked[k]) continue;
            const u32 d = ColourDistance(colour, referenceColours + 3 * k);
            if (nearest < 0 || d < best) {
                nearest = k;
                best = d;
            }
        }
        // The last pixel of that reference colour wins, as a walk over every
        // pixel that overwrote earlier matches would leave it.
        table[i] = stillPixels[lastPixel[nearest]];
    }
}

// ---- the object ----------------------------------------------------------------------------

Water::Water(const LakeView& lakeView) : Object(nullptr, lakeView) {
    priority = kPriority;
    objectFlags |= kWaterFlag;
    gWater = this;
}

Water::~Water() {
    FreeFrames();
    FreeTextures();
    // The ripple layer outlives the water; the 3D buffer it drew through may
    // not, and the next water's first texture would be shaded through it.
    Ripples().SetContext(nullptr, false);
    if (gWater == this) gWater = nullptr;
}

GFXBitmap* Water::StillPicture() const { return BitmapOf(still); }

void Water::FreeTextures() {
    Ripples().Release();
    Unlock(still);
    still = nullptr;
    for (GFXBitmap*& w : gState.work) {
        GFXBitmap::Destroy(w);
        w = nullptr;
    }
    gState.stillPixels.clear();
    gState.stillWidth = gState.stillHeight = 0;
}

void Water::LoadTextures() {
    FreeTextures();
    const Weather* weather = gWeather;
    const std::string name = StillPictureName(weather != nullptr ? WeatherTypeToSkyClass(weather->type) : 0,
                                              weather != nullptr ? weather->waterClarity : 0);
    still = LockLoaded(name.c_str());
    GFXBitmap* picture = StillPicture();
    if (picture != nullptr && picture->pixels != nullptr && picture->depth == 8) {
        gState.stillWidth = picture->width;
        gState.stillHeight = picture->height;
        gState.stillPixels.resize(static_cast<std::size_t>(picture->width) * static_cast<std::size_t>(picture->height));
        for (i32 r = 0; r < picture->height; ++r)
            std::memcpy(&gState.stillPixels[static_cast<std::size_t>(r) * picture->width],
                        picture->pixels + static_cast<std::size_t>(r) * picture->stride, static_cast<std::size_t>(picture->width));
        for (i32 k = 0; k < 3; ++k) {
            gState.work[k] = GFXBitmap::Create(kWorkSides[k], kWorkSides[k], 8);
            if (gState.work[k] != nullptr) gState.work[k]->paletteIndex = picture->paletteIndex;
        }
        // The ripples' buffer may have gone since the last lake (a new main
        // buffer): the new texture is not announced through it.
        Ripples().SetContext(nullptr, false);
        Ripples().SetTexture(picture);
        Ripples().SetContext(Main3DBuffer(), true);
        if (name != gState.lastStillName) {
            if (currentSet >= 0) {
                const i32 set = currentSet;
                currentSet = -1;
                LoadFrameSet(set);
            }
            gState.lastStillName = name;
        }
    }
    gState.framesSinceLoad = 0;
}

void Water::FreeFrames() {
    for (ResourceObject* f : frames) Unlock(f);
    frames.clear();
    currentSet = -1;
}

i32 Water::LoadFrameSet(i32 set) {
    if (set < 0 || set >= kFrameSetCount) return 0;
    FreeFrames();
    ResourceManager* m = Manager();
    i32 i = 0;
    for (;; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "%s%03d.bmp", kFrameSetNames[set], i);
        // A frame still in memory was remapped in place: load it afresh.
        if (ResourceObject* old = m != nullptr ? m->Find(name) : nullptr;
            old != nullptr && old->object != nullptr && old->locks == 0 && old->locFile != nullptr)
            m->Unload(old);
        ResourceObject* entry = LockLoaded(name);
        if (entry == nullptr) break;
        if (BitmapOf(entry)->depth != 8 || BitmapOf(entry)->pixels == nullptr) {
            Unlock(entry);
            break;
        }
        frames.push_back(entry);
    }
    if (!frames.empty()) {
        RemapFrames();
        currentSet = set;
        currentFrame = static_cast<u32>(GetRandom()) % static_cast<u32>(frames.size());
        mode = kModeFrames;
    } else if (mode == kModeFrames) {
        mode = kModeRipples;
    }
    return i;
}

void Water::RemapFrames() {
    GFXBitmap* picture = StillPicture();
    ResourceObject* animation = LockLoaded("WaterAnim.pal");
    ResourceObject* reference = LockLoaded("AnimRef.bmp");
    ResourceObject* referencePalette = LockLoaded("AnimRef.ppl");
    const GFXBitmap* ref = BitmapOf(reference);
    if (picture != nullptr && animation != nullptr && ref != nullptr && referencePalette != nullptr &&
        ref->depth == 8 && ref->pixels != nullptr && !gState.stillPixels.empty()) {
        const GFXPalette* refPal = static_cast<const GFXPalette*>(referencePalette->object);
        const GFXPaletteSet* set = &refPal->sets[0];
        for (u32 s = 0; s < refPal->setCount && s < static_cast<u32>(GFXPalette::kMaxSets); ++s) {
            if (refPal->sets[s].id == 13) {
                set = &refPal->sets[s];
                break;
            }
        }
        u8 colours[256 * 3];
        for (i32 k = 0; k < 256; ++k) {
            colours[3 * k] = set->colors[k].red;
            colours[3 * k + 1] = set->colors[k].green;
            colours[3 * k + 2] = set->colors[k].blue;
        }
        // The reference and the still picture correspond pixel for pixel; only
        // the part both cover counts when their sizes differ.
        const i32 w = std::min(ref->width, gState.stillWidth), h = std::min(ref->height, gState.stillHeight);
        std::vector<u8> refPixels, stillPixels;
        refPixels.reserve(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        stillPixels.reserve(refPixels.capacity());
        for (i32 y = 0; y < h; ++y) {
            for (i32 x = 0; x < w; ++x) {
                refPixels.push_back(ref->pixels[static_cast<std::size_t>(y) * ref->stride + x]);
                stillPixels.push_back(gState.stillPixels[static_cast<std::size_t>(y) * gState.stillWidth + x]);
            }
        }
        u8 table[256];
        BuildFrameRemap(*static_cast<const GFXPalette*>(animation->object), colours, refPixels.data(), stillPixels.data(),
                        static_cast<i32>(refPixels.size()), table);
        for (ResourceObject* f : frames) {
            GFXBitmap* frame = BitmapOf(f);
            for (i32 y = 0; y < frame->height; ++y) {
                u8* row = frame->pixels + static_cast<std::size_t>(y) * frame->stride;
                for (i32 x = 0; x < frame->width; ++x) row[x] = table[row[x]];
            }
            if (frame->palette != nullptr && picture->palette != nullptr) frame->palette->SetEntries(picture->palette->sets[0].colors);
            frame->paletteIndex = picture->paletteIndex;
            RefreshTexture(frame);
        }
    }
    Unlock(animation);
    Unlock(reference);
    Unlock(referencePalette);
}

bool PaletteSetSeeThrough(const GFXPalette* palette, i32 paletteIndex) {
    if (palette == nullptr || palette->setCount == 0) return true;
    const GFXPaletteSet* set = &palette->sets[0];
    for (u32 i = 0; i < palette->setCount && i < static_cast<u32>(GFXPalette::kMaxSets); ++i) {
        if (paletteIndex != -1 && palette->sets[i].id == paletteIndex) {
            set = &palette->sets[i];
            break;
        }
    }
    if (set->type != GFXPAL_TYPE_TRANSLUCENT && set->type != GFXPAL_TYPE_TRANSLUCENT_6 &&
        set->type != GFXPAL_TYPE_TRANSLUCENT_8)
        return false;
    return std::any_of(std::begin(set->colors), std::end(set->colors),
                       [](const GFXPaletteEntry& e) { return e.flags != 0xFF; });
}

bool Water::SeeThrough(const GFXSurface* surface) {
    const GFXBitmap* picture = CurrentTexture();
    if (picture == nullptr || surface == nullptr || surface->palette == nullptr) return true;
    return PaletteSetSeeThrough(surface->palette, picture->paletteIndex);
}

GFXBitmap* Water::CurrentTexture() {
    if (mode == kModeFrames && !frames.empty()) return BitmapOf(frames[currentFrame % frames.size()]);
    WaveyWater& w = Ripples();
    if (w.Ready() && w.Enabled() && w.active) return w.Texture();
    return StillPicture();
}

void Water::RebuildWorkBitmaps(GFXBitmap* source) {
    for (i32 k = 0; k < 3; ++k) TileReduced(source, kWorkLevels[k], gState.work[k]);
}

void Water::Update() {
    gState.level = lakeView.WaterLevel();
    const Weather* weather = gWeather;
    if (weather != nullptr && (weather->changeFlags & kLookChanged) != 0) LoadTextures();

    static constexpr u32 kModeOfOption[3] = {kModeStill, kModeFrames, kModeRipples};
    mode = kModeOfOption[std::clamp(CurrentDetailOptions().waterAnim, 0, 2)];

    if (mode == kModeFrames) {
        const i32 set = ChooseFrameSet(weather != nullptr ? weather->type : 0, weather != nullptr ? weather->windType : 0);
        if (set != currentSet) LoadFrameSet(set);
    }
    if (mode == kModeStill && (previousMode_ != kModeStill || gState.framesSinceLoad < 5)) RebuildWorkBitmaps(StillPicture());
    previousMode_ = mode;

    ++frameCounter;
    if (!frames.empty()) currentFrame = (currentFrame + 1) % static_cast<u32>(frames.size());

    const u32 elapsed = stepped_ ? FrameTime - lastStepTime_ : 0;
    stepped_ = true;
    lastStepTime_ = FrameTime;

    WaveyWater& w = Ripples();
    if (mode == kModeRipples) {
        // A ring with probability elapsed / (1000 / rate), against a 16-bit draw.
        const auto fires = [elapsed](i32 rate) {
            if (rate == 0 || 1000 / rate == 0) return false;
            return static_cast<u64>(GetRandom()) < static_cast<u64>(elapsed) * 65536u / static_cast<u64>(1000 / rate);
        };
        if (fires(gState.raindropRate)) {
            const i32 x = RuntimeRand();
            const i32 y = RuntimeRand();
            w.AddRaindrop(x, y, kRaindropStrength);
        }
        if (fires(gState.windRippleRate)) {
            const i32 x = RuntimeRand() & 63;
            const i32 y = RuntimeRand() & 63;
            w.AddWindRipple(x, y, gState.ripple);
        }
    }

    w.SetContext(Main3DBuffer(), false);
    w.waterLevel = gState.level;
    const f32 windSpeed = weather != nullptr ? weather->windSpeed : 0.0f;
    if (weather != nullptr) gState.ripple.direction = weather->windDirection + weather->gustOffset + kTwoPi * 0.5f;

    gState.windRippleRate = static_cast<i32>(windSpeed * 0.5f);
    gState.raindropRate = LakeRainLevel() > 0.0f ? kRainRipples : 0;

    const f32 k = 1.0f + std::min(windSpeed, 10.0f) * 0.1f;
    gState.phaseStep = k * kTwoPi / 100.0f;
    gState.phase += gState.phaseStep;
    gState.phaseSin = std::sin(gState.phase);
}

void Water::UpdateRipples() {
    const CameraFrame camera = Camera(lakeView);
    const f32 z = camera.position.z;
    const bool above = z == 0.0f || z >= lakeView.WaterLevel();
    WaveyWater& w = Ripples();
    // The scene steps the ripples before the water's own update: a main
    // buffer replaced since the last frame (a new display mode or device)
    // must not be drawn through, so the layer takes the live one first.
    w.SetContext(Main3DBuffer(), false);
    w.BeginEdgeFrame(camera.position.x, camera.position.y);
    gState.cameraAbove = above;
    w.active = above ? mode == kModeRipples : mode != kModeStill;
    const i32 phase = static_cast<i32>(frameCounter & 3);
    const bool running = w.Ready() && w.Enabled();
    if (above && mode == kModeRipples && running) {
        w.Advance(phase);
        if (w.Texture() != nullptr) {
            w.Prepare(phase);
            w.RenderAbove(phase);
        }
    } else if (!above && mode != kModeStill && running) {
        w.Advance(phase);
        w.Prepare(phase);
        w.RenderBelow(phase);
    }
    previousAbove_ = above;
}

// ---- heights -------------------------------------------------------------------------------

f32 Water::GetHeightAt(f32 x, f32 y, const LakeView& view) {
    const f32 level = view.WaterLevel();
    const CameraFrame camera = Camera(view);
    const f32 dx = x - camera.position.x, dy = y - camera.position.y;
    if (std::sqrt(dx * dx + dy * dy) > kHeightReach) return level;
    const auto cell = [](f32 v) { return static_cast<i32>(static_cast<f32>(static_cast<i32>(v / kGridSpacing)) * kGridSpacing); };
    const i32 cx = cell(camera.position.x), cy = cell(camera.position.y);
    i32 qx = cell(x), qy = cell(y);
    i32 s = 16;
    if (std::abs(qx - cx) > 32 || std::abs(qy - cy) > 32) {
        qx &= ~31;
        qy &= ~31;
        s = 32;
    }
    const f32 ddx = x - static_cast<f32>(qx), ddy = y - static_cast<f32>(qy);
    const i32 rx = qx - cx, ry = qy - cy;
    const f32 raise = kHalfAmplitude * std::sin(gState.phase + gState.phaseStep);
    const auto corner = [level, raise](i32 px, i32 py) {
        return std::abs(px) < 64 && std::abs(py) < 64 && px % 16 == 0 && py % 16 == 0 ? level + raise : level;
    };
    const f32 a = corner(rx, ry), d = corner(rx + s, ry), b = corner(rx + s, ry + s), c = corner(rx, ry + s);
    const f32 fs = static_cast<f32>(s);
    if (ddx < ddy) return a + ((d - a) * ddx + (c - a) * ddy) / fs;
    return b + ((d - b) * (fs - ddy) + (c - b) * (fs - ddx)) / fs;
}

void Water::GetHeightRange(f32* low, f32* high, const LakeView& view) {
    const f32 level = view.WaterLevel();
    if (low != nullptr) *low = level - kHalfAmplitude;
    if (high != nullptr) *high = level + kHalfAmplitude;
}

// ---- drawing -------------------------------------------------------------------------------

void Water::DrawCell(GS3DBuffer* buffer, GFXBitmap* texture, f32 x, f32 y, f32 side, f32 originX, f32 originY, bool above,
                     TexturePart part) {
    const f32 level = gState.level;
    const CameraFrame camera = Camera(lakeView);
    const f32 c = std::cos(driftAngle), s = std::sin(driftAngle);
    // Grid space (turned by -drift about the origin) back to the world.
    const auto toWorld = [&](f32 gx, f32 gy, f32 z) {
        const f32 wx = gx + originX, wy = gy + originY;
        return Point3F{wx * c - wy * s, wx * s + wy * c, z};
    };
    const f32 local[4][2] = {{x, y + side}, {x + side, y + side}, {x + side, y}, {x, y}};
    Point3F world[4];
    bool visible = buffer->camera == nullptr;
    for (i32 k = 0; k < 4; ++k) {
        f32 z = level;
        if (std::fabs(local[k][0]) < kNearRaise && std::fabs(local[k][1]) < kNearRaise) z += kHalfAmplitude * gState.phaseSin;
        world[k] = toWorld(local[k][0], local[k][1], z);
        if (!visible && buffer->camera->IsSphereVisible(world[k], side * 0.5f)) visible = true;
    }
    if (!visible) return;
    static constexpr TextureCoord kTex[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    GS3DFace face;
    face.bitmap = texture;
    face.shaded = 1;
    face.cornersComplete = 1;
    for (i32 k = 0; k < 4; ++k) {
        const i32 from = above ? k : 3 - k;
        face.corners[k] = world[from];
        face.texture[k] = TextureCoord{part.u + kTex[from].u * part.side, part.v + kTex[from].v * part.side};
        const f32 dx = world[from].x - camera.position.x, dy = world[from].y - camera.position.y,
                  dz = world[from].z - camera.position.z;
        face.shading[k] = VertexColour{lakeView.FogFactor(std::sqrt(dx * dx + dy * dy + dz * dz)), 1, 1, 1, 1};
    }
    face.Draw(buffer);
}

void Water::DrawCellBelow(GS3DBuffer* buffer, GFXBitmap* texture, f32 x, f32 y, f32 side, f32 originX, f32 originY,
                          TexturePart part, const Point3F& eye) {
    // The fog is given per corner and runs straight across a face, while the
    // fog curve ends within a few tens of metres under water: on one large
    // cell the surface over the camera would keep its near corner's clear
    // look far out and break off at the visible distance. Near the camera
    // a cell is split until it is no larger than its distance, as long as
    // the fog changes across it; beyond the curve's end it stays whole.
    const f32 nearX = std::clamp(eye.x, x, x + side) - eye.x, nearY = std::clamp(eye.y, y, y + side) - eye.y;
    const f32 farX = std::max(std::fabs(eye.x - x), std::fabs(eye.x - x - side));
    const f32 farY = std::max(std::fabs(eye.y - y), std::fabs(eye.y - y - side));
    const f32 nearest = std::sqrt(nearX * nearX + nearY * nearY + eye.z * eye.z);
    const f32 farthest = std::sqrt(farX * farX + farY * farY + eye.z * eye.z);
    if (side <= kFinestBelowCell || side <= nearest || lakeView.FogFactor(nearest) == lakeView.FogFactor(farthest)) {
        DrawCell(buffer, texture, x, y, side, originX, originY, false, part);
        return;
    }
    const f32 half = side * 0.5f, halfPart = part.side * 0.5f;
    for (i32 j = 0; j < 2; ++j) {
        for (i32 i = 0; i < 2; ++i)
            DrawCellBelow(buffer, texture, x + static_cast<f32>(i) * half, y + static_cast<f32>(j) * half, half, originX,
                          originY, TexturePart{part.u + static_cast<f32>(i) * halfPart, part.v + static_cast<f32>(j) * halfPart, halfPart},
                          eye);
    }
}

void Water::DrawRings(GS3DBuffer* buffer, GFXBitmap* texture, f32 originX, f32 originY, bool above) {
    for (i32 side = 256; side >= 16; side /= 2) {
        GFXBitmap* t = side == 16 ? texture : side == 32 ? gState.work[0] : side == 64 ? gState.work[1] : gState.work[2];
        // Each work bitmap tiles the picture over as many units as the
        // ring's cells it was made for (the last over 128): the outer ring's
        // cells are drawn as quads of that side, or their waves would be
        // twice as large as the next ring's and its cells would stand out as
        // a square of other water where the rings meet in view (the
        // navigation map's rings are centred up to 256 units from the camera).
        const i32 quad = t != nullptr ? std::min(side, kLastWorkCell) : side;
        if (t == nullptr) t = texture;
        const f32 fs = static_cast<f32>(side), fq = static_cast<f32>(quad);
        for (i32 j = 0; j < 4; ++j) {
            for (i32 i = 0; i < 4; ++i) {
                if (side > 16 && (i == 1 || i == 2) && (j == 1 || j == 2)) continue;
                const f32 x = -2.0f * fs + static_cast<f32>(i) * fs, y = -2.0f * fs + static_cast<f32>(j) * fs;
                for (i32 b = 0; b < side / quad; ++b)
                    for (i32 a = 0; a < side / quad; ++a)
                        DrawCell(buffer, t, x + static_cast<f32>(a) * fq, y + static_cast<f32>(b) * fq, fq, originX,
                                 originY, above);
            }
        }
    }
}

void Water::Render(GS3DBuffer* buffer) {
    if (buffer == nullptr || StillPicture() == nullptr) return;
    ++gState.framesSinceLoad;
    const CameraFrame camera = Camera(lakeView);
    const bool below = camera.position.z != 0.0f && camera.position.z < gState.level;
    WaveyWater& w = Ripples();
    if (below && w.Ready() && w.Enabled() && w.active && belowWaterRipples != 0 && mode != kModeStill)
        w.DrawUnderwaterOverlay(buffer, lakeView);

    const bool navigationMap = lakeView.NavigationMapUp();
    const Weather* weather = gWeather;
    driftAngle = mode == kModeFrames && !navigationMap && weather != nullptr ? weather->windDirection : 0.0f;
    const f32 c = std::cos(-driftAngle), s = std::sin(-driftAngle);
    const f32 rx = camera.position.x * c - camera.position.y * s;
    const f32 ry = camera.position.x * s + camera.position.y * c;
    const f32 snap = navigationMap ? 256.0f : kGridSpacing;
    gState.originX = static_cast<f32>(static_cast<i32>(rx / snap)) * snap;
    gState.originY = static_cast<f32>(static_cast<i32>(ry / snap)) * snap;

    // The pass sets its whole state: the cells are textured,
    // perspective-correct faces, unlit (the day's light lies in the lake's
    // palette) and hazed by each corner's distance. Nothing the passes before
    // left behind (a light level, one haze amount for all) reaches them, or
    // the water's shade would change with whatever was drawn last. A resend
    // a shape left pending stays: its faces set the device's shade and light
    // behind the flags (a lit shade at the day's light), and the water drawn
    // through that lit shade would be lit twice, its palette already lit.
    const u32 saved = buffer->renderFlags;
    buffer->ClearRenderFlags(RenderFlag::kAll & ~(RenderFlag::kFrameMarker | RenderFlag::kResend), false);
    u32 passFlags = RenderFlag::kTextured | RenderFlag::kPerspective | RenderFlag::kHazeVertex;
    if (IsWaterTransparencyOn() && !below) passFlags |= RenderFlag::kTranslucent;
    buffer->SetRenderFlags(passFlags, true);
    GFXBitmap* texture = CurrentTexture();
    GFXSurface* surface = buffer->Surface();
    if (!below && gMainWindow.IsHardwareRendering()) {
        constexpr i32 n = static_cast<i32>(256.0f / kGridSpacing * 1.5f);
        // The grid goes round the cell under the camera. Laid round the
        // origin it would end as little as 128 units beyond the camera on
        // one side while the navigation map rounds the origin to 256: the
        // overhead view then lacks the water along two of its edges.
        const i32 ci = static_cast<i32>((rx - gState.originX) / kGridSpacing);
        const i32 cj = static_cast<i32>((ry - gState.originY) / kGridSpacing);
        for (i32 j = cj - n; j < cj + n; ++j) {
            for (i32 i = ci - n; i < ci + n; ++i)
                DrawCell(buffer, texture, static_cast<f32>(i) * kGridSpacing, static_cast<f32>(j) * kGridSpacing, kGridSpacing,
                         gState.originX, gState.originY, true);
        }
        if (surface != nullptr && surface->kind == GFXSurface::kKindOpenGL)
            static_cast<OpenGL::Surface*>(surface)->FlushTranslucentPolys();
    } else if (!below) {
        if (mode != kModeStill) RebuildWorkBitmaps(texture);
        DrawRings(buffer, texture, gState.originX, gState.originY, true);
    } else {
        if (mode != kModeStill) TileReduced(texture, 2, gState.work[1]);
        GFXBitmap* tile = gState.work[1] != nullptr ? gState.work[1] : texture;
        const Point3F eye{rx - gState.originX, ry - gState.originY, gState.level - camera.position.z};
        for (i32 j = -2; j <= 2; ++j) {
            for (i32 i = -2; i <= 2; ++i)
                DrawCellBelow(buffer, tile, static_cast<f32>(i) * 256.0f, static_cast<f32>(j) * 256.0f, 256.0f,
                              gState.originX, gState.originY, TexturePart{}, eye);
        }
    }
    buffer->ClearRenderFlags(RenderFlag::kAll & ~RenderFlag::kFrameMarker, false);
    buffer->SetRenderFlags((saved & ~RenderFlag::kFrameMarker) | RenderFlag::kResend, true);
}

// ---- the single object -----------------------------------------------------------------------

Water* CreateWater(const LakeView& lakeView) {
    if (gWater == nullptr) {
        new Water(lakeView);
        Ripples().active = 1;
    }
    gWater->LoadTextures();
    gWater->InsertInList(&GameObjectList);
    gWater->frameCounter = 0;
    return gWater;
}

void DestroyWater() { delete gWater; }

f32 WaterWavePhase() { return gState.phase; }
bool WaterCameraAbove() { return gState.cameraAbove; }

void ResetWaterStateForTesting() {
    for (GFXBitmap*& w : gState.work) GFXBitmap::Destroy(w);
    gState = WaterState{};
}

}  // namespace world
