// Rain and snow particles around the camera: spawning, moving, recycling, the
// view test and the drawing through the 3D buffer's vertex batch.
#include "world/precipitation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine3d/buffer3d.h"
#include "engine3d/camera.h"
#include "engine3d/vertexbatch.h"
#include "gfx/gfxpalette.h"
#include "gfx/rastertable.h"
#include "gfx/surface.h"
#include "world/worldconstants.h"

namespace world {

namespace {

u32 gSeed = 0;

Point3F Add(const Point3F& a, const Point3F& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3F Sub(const Point3F& a, const Point3F& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Point3F Scale(const Point3F& a, f32 s) { return {a.x * s, a.y * s, a.z * s}; }
f32 Dot(const Point3F& a, const Point3F& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Render flags that would texture, blend, haze or colour per vertex.
constexpr u32 kNotFlat = RenderFlag::kTransparentTexels | RenderFlag::kTranslucent | RenderFlag::kShadeVertex |
                         RenderFlag::kHazeConstant | RenderFlag::kHazeVertex | RenderFlag::kPerspective |
                         RenderFlag::kTextured | RenderFlag::kTextureWrap;

}  // namespace

u32 PrecipitationRandom() {
    const u32 five = gSeed * 5u;
    gSeed = five + 1u + (five >> 13);
    return gSeed;
}

void SetPrecipitationSeed(u32 seed) { gSeed = seed; }

Precipitation::Precipitation(const LakeView& lakeView) : lakeView(lakeView) { Reset(); }

void Precipitation::Reset() {
    density = 0.0f;
    enabled = 1;
    paletteColour = -1;
    if (!particles) particles = std::make_unique<PrecipitationParticle[]>(kPrecipitationParticles);
    live = 0;
    wanted = 0;
    forward = {0.0f, 1.0f, 0.0f};
    centre = {};
    drift = {};
    kind = kPrecipitationNone;
    SetKind(kPrecipitationRain);
    halfSize = kPrecipitationHalfSize;
    reachSquared = kPrecipitationReachSquared;
    nearDistance = kPrecipitationNearDistance;
    std::memset(static_cast<void*>(particles.get()), 0, sizeof(PrecipitationParticle) * kPrecipitationParticles);
}

void Precipitation::SetKind(i32 newKind) {
    if (newKind == kind || (newKind != kPrecipitationRain && newKind != kPrecipitationSnow)) return;
    kind = newKind;
    SetIntensity(0.0f, true);
    const bool rain = kind == kPrecipitationRain;
    drift.z = rain ? kRainFallSpeed : kSnowFallSpeed;
    const u8* c = rain ? kRainColour : kSnowColour;
    SetColour(c[0], c[1], c[2]);
    size = rain ? kRainSize : kSnowSize;
}

void Precipitation::SetColour(u8 r, u8 g, u8 b) {
    colour[0] = r;
    colour[1] = g;
    colour[2] = b;
    colourChanged = 1;
}

void Precipitation::SetIntensity(f32 intensity, bool adjust) {
    // The intensity may come from another player's weather record: a NaN or
    // infinity would make the count conversion undefined.
    if (!std::isfinite(intensity) || intensity < 0.0f) intensity = 0.0f;
    const f32 scaled = intensity * (kind == kPrecipitationSnow ? kSnowDensityScale : kRainDensityScale);
    density = scaled < 1.0f ? scaled : 1.0f;
    wanted = static_cast<i32>(density * static_cast<f32>(kPrecipitationParticles));
    if (!adjust || !particles) return;
    const u32 target = static_cast<u32>(wanted);
    for (u32 i = 0; i < kPrecipitationParticles && live > target; ++i) {
        if (particles[i].alive) Remove(particles[i]);
    }
    while (live < target) {
        const u32 before = live;
        Spawn();
        if (live == before) break;
    }
}

void Precipitation::SetWind(f32, f32) {
    drift.x = 0.0f;
    drift.y = 0.0f;
}

void Precipitation::Remove(PrecipitationParticle& p) {
    p.alive = 0;
    --live;
}

void Precipitation::Spawn() {
    if (!particles || static_cast<i64>(live) >= wanted) return;
    for (u32 i = 0; i < kPrecipitationParticles; ++i) {
        PrecipitationParticle& p = particles[i];
        if (p.alive) continue;
        // A fresh record: a snowflake's old jitter must not carry over into rain.
        p = PrecipitationParticle{};
        p.alive = 1;
        ++live;
        Place(p);
        return;
    }
}

void Precipitation::Place(PrecipitationParticle& p) const {
    const u32 span = static_cast<u32>(2.0f * halfSize);
    if (span == 0) {
        p.position = Point3F{centre.x - halfSize, centre.y - halfSize, AirHeight()};
        return;
    }
    p.position.x = centre.x - halfSize + static_cast<f32>(PrecipitationRandom() % span);
    p.position.y = centre.y - halfSize + static_cast<f32>(PrecipitationRandom() % span);
    p.position.z = AirHeight();
}

f32 Precipitation::AirHeight() const {
    // Only the air above the water holds drops a player can see: a drop
    // placed under the surface would sit there until recycled.
    const f32 floor = std::max(centre.z - halfSize, lakeView.WaterLevel());
    const f32 height = centre.z + halfSize - floor;
    if (!(height >= 1.0f)) return floor;
    return floor + static_cast<f32>(PrecipitationRandom() % static_cast<u32>(height));
}

void Precipitation::Update(f32 dt, const CameraFrame& camera) {
    previousCentre = centre;
    centre = camera.position;
    forward = camera.forward;
    up = camera.up;
    right = camera.right;
    const f32 target = static_cast<f32>(wanted);
    if (static_cast<i64>(live) < wanted) Spawn();
    if (static_cast<f32>(live) < 0.8f * target) {
        for (int i = 0; i < 5; ++i) Spawn();
    }
    if (static_cast<f32>(live) < 0.5f * target) {
        for (int i = 0; i < 25; ++i) Spawn();
    }
    Move(dt, camera);
}

void Precipitation::Move(f32 dt, const CameraFrame& camera) {
    if (!particles) return;
    framePhase = (framePhase + 1) % kPrecipitationPhases;
    const Point3F moved = Sub(centre, previousCentre);
    // A jump (a teleport, a new lake position) carries the field along
    // instead of letting it die out and refill in bursts. Its drops take new
    // heights in the air over the water there: carried up or down with the
    // camera they would fall in one slab (as those placed before the first
    // camera came, over the water of none), the view filling with rain and
    // emptying again each time the slab passes.
    if (Dot(moved, moved) > reachSquared * 0.25f) {
        for (u32 i = 0; i < kPrecipitationParticles; ++i) {
            PrecipitationParticle& p = particles[i];
            if (!p.alive) continue;
            p.position = Point3F{p.position.x + moved.x, p.position.y + moved.y, AirHeight()};
        }
    }
    const bool snow = kind == kPrecipitationSnow;
    const f32 waterLevel = lakeView.WaterLevel();
    const f32 reachUp = snow ? size : size * kRainStreakFactor;
    const f32 air = centre.z + halfSize - waterLevel;
    for (u32 i = 0; i < kPrecipitationParticles; ++i) {
        PrecipitationParticle& p = particles[i];
        if (!p.alive) continue;
        p.hidden = 0;
        p.position = Add(p.position, Scale(Add(p.jitter, drift), dt));
        if (snow && (PrecipitationRandom() & 15u) == 0) {
            p.jitter.x = static_cast<f32>(static_cast<i32>(PrecipitationRandom() % 3u) - 1);
            p.jitter.y = static_cast<f32>(static_cast<i32>(PrecipitationRandom() % 3u) - 1);
            p.jitter.z = static_cast<f32>(static_cast<i32>(PrecipitationRandom() % 3u) - 1);
        }
        Point3F offset = Sub(p.position, centre);
        const bool sunk = p.position.z < waterLevel;
        if (framePhase == i % kPrecipitationPhases && (sunk || Dot(offset, offset) > reachSquared)) {
            // With the whole field under the water no drop has air to fall in.
            if (static_cast<i64>(live) > wanted || (PrecipitationRandom() & 31u) == 0 || (sunk && air <= 0.0f)) {
                Remove(p);
                continue;
            }
            if (sunk) {
                // A drop that reached the water falls again from the top of
                // the field, where it left it: the air above the water stays
                // evenly filled.
                p.position.z += air;
            } else {
                // One left behind by the moving camera comes back in on the
                // side it is heading to, as near as it was pulled in.
                offset = Scale(offset, kPrecipitationPull);
                p.position = Point3F{centre.x - offset.x, centre.y - offset.y, centre.z + offset.z};
            }
            offset = Sub(p.position, centre);
        }
        p.depth = Dot(offset, forward);
        if (p.depth < nearDistance) {
            p.hidden = 1;
            continue;
        }
        const f32 a = std::fabs(Dot(offset, up));
        if ((a + reachUp) / p.depth > camera.halfExtentUp) {
            p.hidden = 1;
            continue;
        }
        const f32 b = std::fabs(Dot(offset, right));
        if ((size + b) / p.depth > camera.halfExtentRight) p.hidden = 1;
    }
}

void Precipitation::Draw(GS3DBuffer* view) {
    if (!enabled || !lakeView.RainDetailOn()) return;
    if (view == nullptr || view->Surface() == nullptr || view->batch == nullptr || view->context.camera == nullptr)
        return;
    CameraFrame camera{};
    if (!lakeView.GetCameraFrame(&camera)) return;

    // Through the buffer's flags, so that its record of what the surface was
    // last sent stays true for the drawing after this.
    const u32 saved = view->ClearRenderFlags(kNotFlat, false);
    const bool wasFlat = (view->SetRenderFlags(RenderFlag::kShadeFlat, false) & RenderFlag::kShadeFlat) != 0;
    view->ApplyRenderFlags();

    const f32 dt = static_cast<f32>(timer.Elapsed(true)) * 0.001f;
    Update(dt, camera);

    VertexBatch* batch = view->batch;
    batch->NewFrame();
    if (colourChanged) {
        if (const GFXPalette* palette = view->PaletteBank()) {
            paletteColour = palette->GetNearestColor(colour[0], colour[1], colour[2]);
            colourChanged = 0;
        }
    }
    GFXSurface* surface = view->Surface();
    const f32 pixelsPerMetre = view->context.camera->ProjectSize(1.0f, 1.0f);
    const f32 metresPerPixel = pixelsPerMetre > 0.0f ? 1.0f / pixelsPerMetre : 0.0f;
    // Without a palette there is no colour to draw in yet.
    if (paletteColour >= 0) {
        surface->rasterTable->SetColourIndex(surface, static_cast<u32>(paletteColour), -1);
        const bool snow = kind == kPrecipitationSnow;
        for (u32 i = 0; i < kPrecipitationParticles; ++i) {
            const PrecipitationParticle& p = particles[i];
            if (!p.alive || p.hidden) continue;
            const Point3F& at = p.position;
            const i32 base = batch->Count();
            if (!snow) {
                // A thin streak, taller than wide, a little wider for later
                // records; its foot at least two pixels across, so that the
                // rasterisers, which fill only the pixels whose centres a
                // polygon covers, draw it a pixel wide all the way down.
                const f32 s = static_cast<f32>(i) * 0.0000048828124f + 0.01f;
                const Point3F tall = Scale(up, kRainStreakFactor * s);
                const Point3F wide = Scale(right, std::max(0.3f * s, p.depth * metresPerPixel));
                const Point3F points[3] = {Add(at, tall), Sub(at, Sub(tall, wide)), Sub(at, Add(tall, wide))};
                batch->AddPoints(3, points);
                if (batch->Count() != base + 3) continue;
                const BatchCorner corners[3] = {{0, 0}, {1, 0}, {2, 0}};
                batch->EmitPolygon(3, corners, base);
                continue;
            }
            // A flake at least a pixel in radius, as a streak's foot.
            const f32 s = std::max(static_cast<f32>(i) * 0.000024414063f + 0.02f, p.depth * metresPerPixel);
            const Point3F half = Scale(up, 0.5f);
            const Point3F slant = Scale(right, 0.86f);
            const Point3F flake[6] = {Sub(at, Scale(up, s)),
                                      Add(at, Scale(up, s)),
                                      Sub(at, Scale(Sub(half, slant), s)),
                                      Add(at, Scale(Sub(half, slant), s)),
                                      Sub(at, Scale(Add(half, slant), s)),
                                      Add(at, Scale(Add(half, slant), s))};
            if (p.depth > kSnowFarDepth) {
                const Point3F points[3] = {flake[1], flake[2], flake[4]};
                batch->AddPoints(3, points);
                if (batch->Count() != base + 3) continue;
                const BatchCorner corners[3] = {{0, 0}, {1, 0}, {2, 0}};
                batch->EmitPolygon(3, corners, base);
                continue;
            }
            batch->AddPoints(6, flake);
            if (batch->Count() != base + 6) continue;
            if (i % 4 == 0) {
                const BatchCorner first[3] = {{1, 0}, {2, 0}, {4, 0}};
                const BatchCorner second[3] = {{0, 0}, {3, 0}, {5, 0}};
                batch->EmitPolygon(3, first, base);
                batch->EmitPolygon(3, second, base);
            } else {
                const BatchCorner hexagon[6] = {{0, 0}, {4, 0}, {3, 0}, {1, 0}, {5, 0}, {2, 0}};
                batch->EmitPolygon(6, hexagon, base);
            }
        }
    }

    // Back to the caller's flags; the surface gets them with the next apply.
    if (!wasFlat) view->ClearRenderFlags(RenderFlag::kShadeFlat, false);
    view->SetRenderFlags(saved, false);
}

}  // namespace world
