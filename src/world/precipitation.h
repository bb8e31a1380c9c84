// Rain and snow: a field of up to 2048 particles kept in a box around the game
// camera, spawned in bursts, recycled when below the water or too far, culled
// to the view, and drawn as flat streaks or flakes through the vertex batch.
#pragma once

#include <memory>

#include "app/gametime.h"
#include "core/mathlib.h"
#include "platform/basetypes.h"
#include "world/lakeview.h"

class GS3DBuffer;

namespace world {

// One particle: 32 bytes, 2048 of them in 65536.
struct PrecipitationParticle {
    Point3F position;  // metres, world space
    u8 alive;
    u8 hidden;         // not drawn this frame (set by the view test)
    f32 depth;         // metres along the view direction from the camera, this frame
    Point3F jitter;    // metres per second, each axis -1, 0 or 1 (snow only; 0 for rain)
};
static_assert(sizeof(PrecipitationParticle) == 32);

// The module's generator: seed = seed x 5 + 1 + ((seed x 5) >> 13), in 32-bit
// unsigned arithmetic; returns the new seed. The seed starts at 0.
u32 PrecipitationRandom();
// Sets the seed (tests; 0 is the start of the program).
void SetPrecipitationSeed(u32 seed);

class Precipitation {
public:
    // A reset field: enabled, rain, no particles, density 0; it falls to the
    // water of lakeView and is drawn around its camera.
    explicit Precipitation(const LakeView& lakeView = GameLakeView());
    Precipitation(const Precipitation&) = delete;
    Precipitation& operator=(const Precipitation&) = delete;

    // Density 0, enabled, palette colour unresolved, the particle array made
    // when missing and every record cleared, live and wanted 0, forward
    // (0, 1, 0), centre and drift 0, then rain (kind -1 first, so SetKind
    // applies rain's values), half size 60, reach squared 3600, near 10.
    void Reset();
    // kPrecipitationRain or kPrecipitationSnow; another value is ignored. A
    // change empties the field and sets the kind's fall speed, colour (marked
    // changed) and size.
    void SetKind(i32 newKind);
    // Stores the colour (0..255 each) and marks it for resolving before the
    // next draw.
    void SetColour(u8 r, u8 g, u8 b);
    // intensity 0..1 (negative, NaN or infinite count as 0): density =
    // min(1, intensity x 1.25 for rain or x 2 for snow), wanted = trunc(density
    // x 2048). With adjust the live count becomes the wanted one at once:
    // the surplus goes from the start of the array, the missing are spawned.
    void SetIntensity(f32 intensity, bool adjust);
    // The wind's direction (radians) and speed (metres per second), each
    // frame: the particles do not drift with it (the horizontal drift is set
    // to 0).
    void SetWind(f32 direction, f32 speed);
    // When fewer are alive than wanted: the first free record comes alive at
    // a whole-metre offset 0..119 from (centre - half size) across and
    // upward from the higher of (centre - half size) and the water level.
    void Spawn();
    // dt in seconds. Takes the camera frame (the centre becomes the previous
    // centre, the camera's position the new one, its axes the view axes),
    // spawns 1, then 5 more below 0.8 x wanted, then 25 more below 0.5 x
    // wanted, then moves.
    void Update(f32 dt, const CameraFrame& camera);
    // Moves, recycles and view-tests every live particle (dt in seconds; the
    // camera gives the view extents). A camera that moved more than 30 m
    // since the last frame carries the field across, each particle at a new
    // AirHeight. On its eighth frame a particle under
    // the water or out of reach is removed while more are alive than wanted
    // (else by a chance of 1 in 32); a kept one under the water rises by the
    // height of the air in the field (centre + half size - water level), one
    // out of reach comes back 0.95 of its distance on the other side across
    // (and 0.95 of its height from the centre).
    void Move(f32 dt, const CameraFrame& camera);
    // Once per frame after the scene: only while enabled, the "Rain" detail
    // option is on and the lake has a camera frame. Updates with the game
    // time since the last draw, then draws every live particle that is not
    // hidden in the palette colour through the view's vertex batch (rain: one
    // triangle; snow: one triangle beyond 30 m, else two triangles for every
    // fourth particle and a hexagon for the others). The view (not owned) must
    // have a surface, a batch and a camera; else nothing is drawn.
    void Draw(GS3DBuffer* view);

    // The lake the particles fall in (fixed when the field is made).
    const LakeView& lakeView;
    // Fields, in order.
    u32 live = 0;        // particles alive
    i32 wanted = 0;      // trunc(density x 2048)
    f32 halfSize = 0;    // metres
    f32 reachSquared = 0;  // square metres
    f32 nearDistance = 0;  // metres
    f32 size = 0;          // metres
    Point3F forward{}, up{}, right{};  // the camera's view axes
    Point3F centre{};                  // camera position this frame
    Point3F previousCentre{};          // camera position last frame
    Point3F drift{};                   // metres per second; z is the fall speed
    std::unique_ptr<PrecipitationParticle[]> particles;  // kPrecipitationParticles records, owned
    u8 colour[3] = {0, 0, 0};
    i32 paletteColour = -1;  // nearest palette index of the colour; -1 until resolved
    u8 colourChanged = 0;
    u32 framePhase = 0;  // 0..7
    u8 enabled = 0;
    f32 density = 0;     // 0..1
    i32 kind = -1;       // kPrecipitationRain, kPrecipitationSnow; kPrecipitationNone before the first choice
    GameTimer timer{0, GAMETIMER_NO_LIMIT};  // game time between draws; starts at the first draw

private:
    // A place for the record at whole-metre offsets in the box around the
    // centre: 0..119 from (centre - half size) across, and AirHeight.
    void Place(PrecipitationParticle& p) const;
    // A height in the air of the box: a whole number of metres above the
    // higher of its floor (centre - half size) and the water, below its top.
    f32 AirHeight() const;
    // Marks the record dead and counts it out.
    void Remove(PrecipitationParticle& p);
};

}  // namespace world
