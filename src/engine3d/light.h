// Lights and light sets: per-vertex lighting. Each light carries five
// routines chosen by its type, so lighting a vertex needs no type switch; a
// light set sums its lights over an ambient colour and clamps to 0..1.
#pragma once

#include "core/mathlib.h"
#include "core/vector.h"

struct BatchVertex;

class Light;

// Per object: readies the light for an object whose bounding sphere (centre
// in object space, radius) is placed by the transform (object to world).
using LightPrepare = void (*)(Light& light, const Point3F& centre, f32 radius, const TMat3F& objectToWorld);
// Adds the light's contribution at an object-space point with its unit
// normal (the normal is ignored by the add-without-normal routine) to the
// colour (red, green, blue).
using LightAdd = void (*)(const Light& light, const Point3F& point, const Point3F& normal, f32 colour[3]);

class Light {
public:
    static constexpr i32 kDirectional = 1;
    static constexpr i32 kPoint = 2;
    static constexpr i32 kDirectionalSoft = 5;  // soft falloff
    static constexpr i32 kDirectionalWrap = 6;  // wraps round to the back

    // Point modes, chosen per object by prepare.
    static constexpr i32 kOutOfReach = 0;
    static constexpr i32 kPerVertex = 1;
    static constexpr i32 kPerObject = 2;
    static constexpr i32 kPerObjectRanged = 3;

    // Type 0: every routine adds nothing.
    Light();

    // Sets the type and installs its routines (types other than 1, 2, 5 and
    // 6 light nothing).
    void SetType(i32 newType);
    void SelectFunctions();

    // Fields, in order.
    f32 nearFactor = 20.0f;  // a point light nearer than this many object radii is evaluated per vertex
    u8 prepared = 0;         // cleared at the start of each scene
    LightPrepare prepare = nullptr;
    LightAdd lightVertex = nullptr;        // with a normal
    LightAdd lightVertexMapped = nullptr;  // with a normal and the light map
    LightAdd addWithoutNormal = nullptr;
    LightAdd addMapped = nullptr;          // without a normal, with the light map
    i32 type = 0;
    f32 red = 0, green = 0, blue = 0;
    Point3F direction{0, 0, 0};  // the way the light travels (world space, unit)
    f32 objectFactor = 1.0f;     // directional types: the light-map sample at the object / 255, or 1
    i32 pointMode = kOutOfReach;
    f32 objectIntensity = 0.0f;  // point type, per object
    Point3F position{0, 0, 0};   // point type (world space)
    f32 constant = 1.0f, linear = 0.0f, quadratic = 0.0f;  // attenuation a(d) = (q d + l) d + c
    f32 range = 0.0f;
    i32 reserved = 1;
    Point3F objectDirection{0, 0, 0};  // refreshed by prepare
    Point3F objectPosition{0, 0, 0};
    // The light map: one byte per cell (null: none); cell of (x, y) is
    // ((y & mask) << shift) + (x & mask), x and y truncated. Not owned.
    const u8* lightMap = nullptr;
    u32 mapMask = 0;
    u32 mapShift = 0;
    u8 isStatic = 0;  // a static point light stays out of the terrain's dynamic lighting
};

class LightSet {
public:
    static constexpr u16 kGrowStep = 5;

    LightSet() = default;
    LightSet(const LightSet&) = delete;
    LightSet& operator=(const LightSet&) = delete;

    // Adds a light (not owned) unless it is in the set; removing moves the
    // last light into the hole.
    void Add(Light* light);
    void Remove(Light* light);
    i32 Count() const { return lights.Count(); }
    Light* At(i32 i) const { return lights[i]; }

    // Every light unprepared and the set active; the set inactive.
    void BeginLighting();
    void EndLighting();
    // When enabled, every light's prepare routine for the object.
    void PrepareLights(const Point3F& centre, f32 radius, const TMat3F& objectToWorld);
    // The ambient colour plus, when enabled, every light's contribution at the
    // point, each component clamped to [0, 1].
    void LightPoint(const Point3F& point, const Point3F& normal, f32 out[3]) const;

    // Fields, in order.
    Vector<Light*> lights{kGrowStep};
    f32 ambient[3] = {0, 0, 0};
    u8 active = 0;
    u8 enabled = 1;
};

// Lights the batch vertex once a frame: when its lit mark is clear, the set's
// colour at the point goes into the vertex colour and the mark is set. A null
// set leaves the vertex as it is.
void ApplyLightSetOnce(BatchVertex* vertex, const LightSet* lights, const Point3F& point, const Point3F& normal);
