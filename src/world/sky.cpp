// The sky ring: its material list chosen by season and sky class, the panels,
// skirt and underwater band drawn slice by slice around the camera, and the
// sun arc.
#include "world/sky.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

#include "applib/palette.h"
#include "core/resmanager.h"
#include "engine3d/buffer3d.h"
#include "engine3d/materiallist.h"
#include "engine3d/vertexbatch.h"
#include "gfx/gfxbitmap.h"
#include "gfx/gfxpalette.h"
#include "gfx/opengl/oglsurface.h"
#include "gfx/rastertable.h"
#include "gfx/surface.h"
#include "world/lakeview.h"
#include "world/laketerrain.h"
#include "world/weather.h"

namespace world {

Sky* gSky = nullptr;

namespace {

constexpr f32 kTwoPi = 2.0f * std::numbers::pi_v<f32>;
constexpr f32 kRingInset = 15.24f;     // 50 ft inside the fog start
constexpr f32 kMinRadius = 30.48f;     // 100 ft
constexpr f32 kBaseRadius = 250.0f;    // the radius at which the panels stand on the water
constexpr f32 kBottomSlope = 0.013f;
constexpr f32 kTallSpan = 30480.0f;    // skirt and band reach, 100000 ft
constexpr f32 kSkirtFogCap = 0.25f;
constexpr f32 kFullyFogged = 0.99f;
constexpr f32 kViewWidening = 1.1f;
// The cap over the ring rises this many radii (to some 83 degrees over the
// horizon): as high as a view tilts up, short of the heights whose
// projections the rasteriser no longer edges cleanly.
constexpr f32 kCapRise = 8.0f;
constexpr i32 kUnderwaterColour = 254;
constexpr i32 kShortRows = 127;

f32 WrapToPi(f32 a) {
    a = std::fmod(a, kTwoPi);
    if (a > std::numbers::pi_v<f32>) a -= kTwoPi;
    if (a < -std::numbers::pi_v<f32>) a += kTwoPi;
    return a;
}

u32 NearestBlack(GS3DBuffer* buffer) {
    const GS3DPalette* palette = buffer->Palette();
    if (palette == nullptr) return 0;
    const u8 black[3] = {0, 0, 0};
    return static_cast<u32>(palette->library.FindNearest(black, 0, 256));
}

// One quad through the buffer's batch: corners top-left, top-right,
// bottom-right, bottom-left; textured over the whole bitmap, or flat in the
// colour; the haze value is the device fog amount.
void DrawQuad(GS3DBuffer* buffer, const Point3F corners[4], GFXBitmap* texture, u32 colour, f32 fog,
              i32 paletteId = -1) {
    GFXSurface* s = buffer->Surface();
    GFXRasterTable* rt = s->rasterTable;
    constexpr u32 kTexturedFlags = RenderFlag::kTextured | RenderFlag::kPerspective;
    if (texture != nullptr)
        buffer->SetRenderFlags(kTexturedFlags, true);
    else
        buffer->ClearRenderFlags(kTexturedFlags, true);
    rt->SetHazeValue(s, fog);
    if (texture != nullptr) {
        // The hardware back ends modulate a texture by the constant colour.
        const GFXColorF white{1.0f, 1.0f, 1.0f};
        rt->SetColour(s, &white);
        rt->SetTexture(s, texture);
        // A panel is textured once across: its left edge must not be
        // filtered with its right one, or each seam of the ring shows a
        // streak of the far side's colours. The OpenGL device keeps the mode
        // with the texture bound, the others for what is drawn next.
        rt->SetTextureRepeat(s, 0);
    } else {
        rt->SetColourIndex(s, colour, paletteId);
    }
    VertexBatch* batch = buffer->batch;
    batch->NewFrame();
    batch->AddPoints(4, corners);
    if (batch->Count() < 4) return;
    static constexpr TextureCoord kWhole[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    static constexpr BatchCorner kOrder[4] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
    batch->texCoords = kWhole;
    batch->EmitPolygon(4, kOrder, 0);
    batch->texCoords = nullptr;
}

void Band(Point3F out[4], const Point3F& a, const Point3F& b, f32 upper, f32 lower) {
    out[0] = Point3F{a.x, a.y, a.z + upper};
    out[1] = Point3F{b.x, b.y, b.z + upper};
    out[2] = Point3F{b.x, b.y, b.z + lower};
    out[3] = Point3F{a.x, a.y, a.z + lower};
}

// The colour of a panel's row (its middle texel): the top one, in which the
// cap over the ring goes on, or the bottom one, in which the skirt goes on
// down; null or not 8-bit: none (-1).
i32 RowColour(const GFXBitmap* texture, bool top) {
    if (texture == nullptr || texture->pixels == nullptr || texture->depth != 8 || texture->width <= 0 ||
        texture->height <= 0)
        return -1;
    const i32 row = top ? 0 : texture->height - 1;
    return texture->pixels[static_cast<std::ptrdiff_t>(row) * texture->stride + texture->width / 2];
}

}  // namespace

// ---- the sun arc --------------------------------------------------------------------------

void SunArc::Init(f32 a, f32 e, f32 start, f32 end) {
    yawHalfRange = a < 0 ? -a : a;
    maxElevation = e;
    startHour = start;
    endHour = end;
    startYaw = yawHalfRange + pi;
    endYaw = pi - yawHalfRange;
}

void SunArc::SetHours(f32 start, f32 end) {
    if (start != 0) startHour = start;
    if (end != 0) endHour = end;
}

Point3F SunArc::GetDirection(f32 hour, f32 length) const {
    const f32 span = endHour - startHour;
    const f32 f = span != 0.0f ? (hour - startHour) / span : 0.0f;
    const Point3F angles{std::sin(f * pi) * maxElevation, 0.0f, startYaw + (endYaw - startYaw) * f};
    TMat3F m{};
    SetMatrixFromEuler(&angles, &m);
    const Point3F ahead{0.0f, length, 0.0f};
    Point3F out{};
    RotateVector(&ahead, &m, &out);
    return out;
}

Point3F SunArc::GetLightDirection(f32 hour) const {
    const Point3F d = GetDirection(hour, 1.0f);
    return Point3F{-d.x, -d.y, -d.z};
}

// ---- the ring's numbers -------------------------------------------------------------------

SkyRingSize ComputeSkyRingSize(f32 fogStart, i32 panels, bool fullyFogged) {
    SkyRingSize size{};
    size.radius = std::max(fogStart - kRingInset, kMinRadius);
    size.bottom = -(size.radius - kBaseRadius) * kBottomSlope;
    size.top = size.bottom + (8.0f / static_cast<f32>(panels)) * (size.radius * 0.5f);
    if (fullyFogged) size.top *= 3.0f;
    return size;
}

std::string SkyMaterialListName(i32 season, i32 skyClass) {
    std::string name = "??Sky.qmt";
    name[0] = "SSFW"[std::clamp(season, 0, 3)];
    name[1] = "SCR"[std::clamp(skyClass, 0, 2)];
    return name;
}

bool ExtendSkyBitmap(GFXBitmap* bitmap) {
    if (bitmap == nullptr || bitmap->height != kShortRows || bitmap->pixels == nullptr || bitmap->stride <= 0)
        return false;
    const std::size_t stride = static_cast<std::size_t>(bitmap->stride);
    // Two spare rows around the 128, as every bitmap buffer has.
    u8* buffer = static_cast<u8*>(std::calloc(stride * (kShortRows + 3), 1));
    if (buffer == nullptr) return false;
    u8* pixels = buffer + stride;
    std::memcpy(pixels, bitmap->pixels, stride * kShortRows);
    std::memcpy(pixels + stride * kShortRows, pixels + stride * (kShortRows - 1), stride);
    if ((bitmap->flags & GFXBitmap::kOwnsPixels) != 0) std::free(bitmap->buffer);
    bitmap->buffer = buffer;
    bitmap->pixels = pixels;
    bitmap->flags |= GFXBitmap::kOwnsPixels;
    bitmap->height = kShortRows + 1;
    bitmap->imageSize = static_cast<u32>(stride * (kShortRows + 1));
    for (u8*& level : bitmap->detailLevels) level = nullptr;
    bitmap->detailLevels[0] = pixels;
    bitmap->detailLevelCount = 1;
    return true;
}

bool SkySliceVisible(i32 slice, i32 count, f32 heading, f32 halfWidth) {
    if (count <= 0) return false;
    const f32 step = kTwoPi / static_cast<f32>(count);
    const f32 centre = -(static_cast<f32>(slice) + 0.5f) * step;
    f32 view = std::fmod(heading + std::numbers::pi_v<f32> * 0.5f, kTwoPi);
    if (view > 0.0f) view -= kTwoPi;
    // A slice is wide: it shows while any part of it, not only its centre,
    // lies within the half-width.
    return std::fabs(WrapToPi(centre - view)) <= halfWidth + step * 0.5f;
}

f32 SkyViewHalfWidth(f32 halfExtentRight, f32 halfExtentUp, f32 forwardZ) {
    // Tilted up or down, the view's far edge sweeps a wider arc of the ring
    // than its middle row; tilted past the edge, it sees all the way round.
    const f32 tilt = std::asin(std::clamp(std::fabs(forwardZ), 0.0f, 1.0f));
    const f32 ahead = std::cos(tilt) - halfExtentUp * std::sin(tilt);
    if (!(ahead > 0.0f)) return std::numbers::pi_v<f32>;
    return std::min(kViewWidening * std::atan2(halfExtentRight, ahead), std::numbers::pi_v<f32>);
}

// ---- the sky object -----------------------------------------------------------------------

Sky::Sky(const LakeView& lakeView) : Object(nullptr, lakeView) { gSky = this; }

Sky::~Sky() {
    FreeMaterials();
    if (gSky == this) gSky = nullptr;
}

VX::MaterialList* Sky::Materials() const {
    return materialList != nullptr ? static_cast<VX::MaterialList*>(materialList->object) : nullptr;
}

void Sky::Update() {
    constexpr u32 kReload = Weather::kSeasonChanged | Weather::kTypeSetAtOnce;
    if (gWeather != nullptr && (gWeather->changeFlags & kReload) != 0) LoadMaterials();
}

void Sky::LoadMaterials() {
    FreeMaterials();
    ResourceManager* manager = GetResourceManager();
    if (manager == nullptr) return;
    const i32 season = gWeather != nullptr ? gWeather->season : 0;
    const i32 skyClass = gWeather != nullptr ? WeatherTypeToSkyClass(gWeather->type) : 0;
    ResourceObject* entry = manager->Lock(SkyMaterialListName(season, skyClass).c_str());
    if (entry == nullptr) return;
    if (entry->object == nullptr || entry->type != &VX::resourceTypeQMT) {
        manager->Unlock(entry);
        return;
    }
    materialList = entry;
    VX::MaterialList* list = Materials();
    list->Load(manager);
    for (i32 i = 0; i < list->Count(); ++i) ExtendSkyBitmap(list->materials[i].Texture());
}

void Sky::FreeMaterials() {
    if (materialList == nullptr) return;
    if (VX::MaterialList* list = Materials()) list->Unload();
    if (materialList->manager != nullptr) materialList->manager->Unlock(materialList);
    materialList = nullptr;
}

void Sky::Render(GS3DBuffer* buffer) {
    VX::MaterialList* list = Materials();
    // No list gives no panels to divide the ring among.
    const i32 n = list != nullptr ? list->Count() : 0;
    if (n <= 0 || buffer == nullptr) return;
    GFXSurface* s = buffer->Surface();
    if (s == nullptr || buffer->batch == nullptr || buffer->context.camera == nullptr) return;
    CameraFrame camera{};
    if (!lakeView.GetCameraFrame(&camera)) return;

    const f32 water = lakeView.WaterLevel();
    const bool above = camera.position.z > water;
    const KovraTerrain* terrain = CurrentTerrain();
    const f32 fogStart = terrain != nullptr ? terrain->renderer.fogStart : 0.0f;
    const f32 radius = ComputeSkyRingSize(fogStart, n, false).radius;
    const f32 fog = lakeView.FogFactor(radius);
    const bool fogged = fog > kFullyFogged || !above;
    const SkyRingSize size = ComputeSkyRingSize(fogStart, n, fogged);
    const u32 colour = above ? NearestBlack(buffer) : static_cast<u32>(kUnderwaterColour);
    const bool bandAbove = !above && camera.forward.z > 0.0f;
    const bool openGL = s->kind == GFXSurface::kKindOpenGL;
    const f32 halfWidth = SkyViewHalfWidth(camera.halfExtentRight, camera.halfExtentUp, camera.forward.z);

    // Unlit, with one haze amount per face; every other state comes back afterwards.
    const u32 saved = buffer->renderFlags;
    buffer->ClearRenderFlags(RenderFlag::kAll & ~(RenderFlag::kFrameMarker | RenderFlag::kResend), false);
    buffer->SetRenderFlags(RenderFlag::kHazeConstant, true);

    const Point3F centre{camera.position.x, camera.position.y, water};
    const f32 step = kTwoPi / static_cast<f32>(n);
    for (i32 i = 0; i < n; ++i) {
        // The cap reaches high over the view, where the frame's top corners
        // look further round than its middle row: every slice gets its cap.
        const bool panel = SkySliceVisible(i, n, camera.heading, halfWidth);
        if (!panel && !above) continue;
        const f32 a0 = -static_cast<f32>(i) * step, a1 = -static_cast<f32>(i + 1) * step;
        const Point3F p0{centre.x + size.radius * std::cos(a0), centre.y + size.radius * std::sin(a0), centre.z};
        const Point3F p1{centre.x + size.radius * std::cos(a1), centre.y + size.radius * std::sin(a1), centre.z};
        Point3F quad[4];
        GFXBitmap* texture = list->materials[i].Texture();
        // Above the water a view tilted up looks over the panels' top, and a
        // straight top edge dips toward the slices' seams: the cap goes on up
        // in the panel's own top colour, so that no part of the frame is left
        // to what was there before.
        if (above) {
            const i32 top = fogged ? -1 : RowColour(texture, true);
            Band(quad, p0, p1, size.top + kCapRise * size.radius, size.top);
            DrawQuad(buffer, quad, nullptr, top >= 0 ? static_cast<u32>(top) : colour, fog,
                     top >= 0 ? texture->paletteIndex : -1);
            if (!panel) {
                if (openGL) static_cast<OpenGL::Surface*>(s)->FlushTranslucentPolys();
                continue;
            }
        }
        Band(quad, p0, p1, size.top, size.bottom);
        DrawQuad(buffer, quad, fogged ? nullptr : texture, colour, fog);
        // The ring hides what lies beyond it, the far water too, and its
        // panels stand on the water only 250 m out: nearer, their foot rises
        // over the water's cut at the ring and the skirt shows between them,
        // a dark band over open water. The skirt goes on in the panel's
        // bottom colour and haze, so that the sky comes down to the water.
        const i32 bottom = fogged || !above ? -1 : RowColour(texture, false);
        Band(quad, p0, p1, size.bottom, size.bottom - kTallSpan);
        DrawQuad(buffer, quad, nullptr, bottom >= 0 ? static_cast<u32>(bottom) : colour,
                 bottom >= 0 || (fogged && above) ? fog : std::min(fog, kSkirtFogCap),
                 bottom >= 0 ? texture->paletteIndex : -1);
        if (bandAbove) {
            Band(quad, p0, p1, size.top + kTallSpan, size.top);
            DrawQuad(buffer, quad, nullptr, colour, fog);
        }
        if (openGL) static_cast<OpenGL::Surface*>(s)->FlushTranslucentPolys();
        buffer->ClearRenderFlags(RenderFlag::kResend, false);
    }

    buffer->ClearRenderFlags(RenderFlag::kAll, false);
    buffer->SetRenderFlags(saved, true);
}

Sky* CreateSky(const LakeView& lakeView) {
    Sky* sky = gSky != nullptr ? gSky : new Sky(lakeView);
    sky->LoadMaterials();
    sky->objectFlags |= ObjectFlag::kNoDraw;
    sky->InsertInList(&WetSceneryList);
    return sky;
}

void DestroySky() { delete gSky; }

void RenderSkyHook(GS3DBuffer* buffer) {
    if (gSky != nullptr) gSky->Render(buffer);
}

}  // namespace world
