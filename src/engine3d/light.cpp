// Lights: the five routines of each light type, and the light set.
#include "engine3d/light.h"

#include <cmath>

#include "engine3d/projection.h"

namespace {

f32 Dot(const Point3F& a, const Point3F& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Adds to the running colour without clamping; LightPoint clamps once, after the last light.
void AddScaled(const Light& light, f32 factor, f32 colour[3]) {
    colour[0] += light.red * factor;
    colour[1] += light.green * factor;
    colour[2] += light.blue * factor;
}

// C++ truncation toward zero; a value out of range (or NaN) gives INT32_MIN,
// as the core's conversions do.
i32 Truncate(f64 v) {
    // The test is negated so that NaN, which fails both comparisons, also returns here before the
    // cast, whose result would be undefined.
    if (!(v > -2147483649.0 && v < 2147483648.0)) return INT32_MIN;
    return static_cast<i32>(v);
}

// The light-map byte under (x, y); 0 without a map.
u32 MapByte(const Light& light, f32 x, f32 y) {
    // The unsigned cast lets negative coordinates wrap through the mask: with mask 255, x = -1
    // becomes cell 255, so the map repeats in both directions.
    const u32 xi = static_cast<u32>(Truncate(x)) & light.mapMask;
    const u32 yi = static_cast<u32>(Truncate(y)) & light.mapMask;
    return light.lightMap[(yi << light.mapShift) + xi];
}

f32 Attenuation(const Light& light, f32 d) { return (light.quadratic * d + light.linear) * d + light.constant; }

// v x the inverse of the transform's 3x3 part (the transpose for a pure
// rotation, and for a matrix too close to singular).
Point3F InverseLinear(const Point3F& v, const TMat3F& m) {
    const f64 r[9] = {m.m[0], m.m[1], m.m[2], m.m[3], m.m[4], m.m[5], m.m[6], m.m[7], m.m[8]};
    // The transpose below inverts a pure rotation, so only a transform flagged as scaled pays for
    // the determinant.
    if ((m.flags & TMat3F::kScale) != 0) {
        const f64 det = r[0] * (r[4] * r[8] - r[5] * r[7]) - r[1] * (r[3] * r[8] - r[5] * r[6]) +
                        r[2] * (r[3] * r[7] - r[4] * r[6]);
        // Squaring the determinant accepts mirrored transforms, whose determinant is negative. A
        // uniform scale of 0.5 gives 0.125 and passes; 0.005 gives 1.25e-7 and drops to the
        // transpose.
        if (det * det >= 1e-12) {
            // adj(M) / det.
            const f64 inv[9] = {(r[4] * r[8] - r[5] * r[7]) / det, (r[2] * r[7] - r[1] * r[8]) / det,
                                (r[1] * r[5] - r[2] * r[4]) / det, (r[5] * r[6] - r[3] * r[8]) / det,
                                (r[0] * r[8] - r[2] * r[6]) / det, (r[2] * r[3] - r[0] * r[5]) / det,
                                (r[3] * r[7] - r[4] * r[6]) / det, (r[1] * r[6] - r[0] * r[7]) / det,
                                (r[0] * r[4] - r[1] * r[3]) / det};
            return Point3F{static_cast<f32>(v.x * inv[0] + v.y * inv[3] + v.z * inv[6]),
                           static_cast<f32>(v.x * inv[1] + v.y * inv[4] + v.z * inv[7]),
                           static_cast<f32>(v.x * inv[2] + v.y * inv[5] + v.z * inv[8])};
        }
    }
    return Point3F{static_cast<f32>(v.x * r[0] + v.y * r[1] + v.z * r[2]),
                   static_cast<f32>(v.x * r[3] + v.y * r[4] + v.z * r[5]),
                   static_cast<f32>(v.x * r[6] + v.y * r[7] + v.z * r[8])};
}

f32 Length(const Point3F& v) { return std::sqrt(Dot(v, v)); }

// A world direction carried into object space. With scale it keeps its
// length, so that a scaled object is lit as the same object unscaled.
Point3F ToObjectSpace(const Point3F& v, const TMat3F& m) {
    const Point3F d = InverseLinear(v, m);
    if ((m.flags & TMat3F::kScale) == 0) return d;
    const f32 out = Length(d);
    // Under a uniform scale of 2, (0, 0, 1) comes back as (0, 0, 0.5), so k = 2 restores it. A
    // zero result takes k = 0 to avoid dividing by zero.
    const f32 k = out > 0.0f ? Length(v) / out : 0.0f;
    return Point3F{d.x * k, d.y * k, d.z * k};
}

// The translation comes off before the linear part is undone, the reverse of how the transform
// applies them. The length is not restored as for directions, since the result is subtracted from
// object-space vertices.
Point3F PointToObjectSpace(const Point3F& p, const TMat3F& m) {
    return InverseLinear(Point3F{p.x - m.p.x, p.y - m.p.y, p.z - m.p.z}, m);
}

// ---- the shared no-op -------------------------------------------------------

void PrepareNothing(Light&, const Point3F&, f32, const TMat3F&) {}
// Gives unlit types a callable routine, so LightSet can call through the pointers without a null
// test.
void AddNothing(const Light&, const Point3F&, const Point3F&, f32[3]) {}

// ---- directional types (1, 5, 6) ----------------------------------------------

void PrepareDirectional(Light& light, const Point3F&, f32, const TMat3F& m) {
    light.objectDirection = ToObjectSpace(light.direction, m);
    // One sample at the object's world origin serves the whole object: a byte of 51 scales the
    // light by 0.2 for each vertex lit with a normal.
    light.objectFactor = light.lightMap != nullptr ? static_cast<f32>(MapByte(light, m.p.x, m.p.y)) * (1.0f / 255.0f)
                                                   : 1.0f;
    light.prepared = 1;
}

void LightDirectional(const Light& light, const Point3F&, const Point3F& n, f32 colour[3]) {
    // The direction is the way the light travels, so the negated dot product is 1 for a normal
    // facing the light and negative for one turned away.
    const f32 c = -Dot(light.objectDirection, n);
    if (c < 0.0f) return;
    AddScaled(light, c * light.objectFactor, colour);
}

void LightDirectionalSoft(const Light& light, const Point3F&, const Point3F& n, f32 colour[3]) {
    const f32 c = -Dot(light.objectDirection, n);
    if (c < 0.0f) return;
    // The cubic lifts the middle of the cosine range while keeping its ends: c = 0 gives 0, c =
    // 0.5 gives 0.875 and c = 1 gives 1.
    const f32 e = c - 1.0f;
    AddScaled(light, (e * e * e + 1.0f) * light.objectFactor, colour);
}

void LightDirectionalWrap(const Light& light, const Point3F&, const Point3F& n, f32 colour[3]) {
    // Maps the whole range of normals to 1..0, so no facing test is needed: facing the light gives
    // 1, edge-on 0.5, facing away 0.
    AddScaled(light, (1.0f - Dot(light.objectDirection, n)) * 0.5f * light.objectFactor, colour);
}

void LightDirectionalMapped(const Light& light, const Point3F& p, const Point3F& n, f32 colour[3]) {
    const f32 c = -Dot(light.objectDirection, n);
    if (c < 0.0f) return;
    // Samples at the vertex instead of using objectFactor, so the map can vary across one object.
    const f32 map = light.lightMap != nullptr ? static_cast<f32>(MapByte(light, p.x, p.y)) / 255.0f : 1.0f;
    AddScaled(light, c * map, colour);
}

void AddDirectional(const Light& light, const Point3F&, const Point3F&, f32 colour[3]) {
    AddScaled(light, 1.0f, colour);
}

void AddDirectionalMapped(const Light& light, const Point3F& p, const Point3F&, f32 colour[3]) {
    // Dividing by 256 puts the brightest byte, 255, just under full colour.
    const f32 map = light.lightMap != nullptr ? static_cast<f32>(MapByte(light, p.x, p.y)) / 256.0f : 1.0f;
    AddScaled(light, map, colour);
}

// ---- point type (2) -------------------------------------------------------------

void PreparePoint(Light& light, const Point3F& centre, f32 radius, const TMat3F& m) {
    Point3F worldCentre;
    // The bounding centre arrives in object space and the light's position is in world space, so
    // the reach tests are made in world space.
    TransformPoint(&centre, &m, &worldCentre);
    const Point3F toCentre{worldCentre.x - light.position.x, worldCentre.y - light.position.y,
                           worldCentre.z - light.position.z};
    const f32 d = Length(toCentre);
    // Set before the early returns because the per-vertex mode and both mapped routines read it,
    // the mapped ones without looking at pointMode.
    light.objectPosition = PointToObjectSpace(light.position, m);
    light.prepared = 1;
    if (d > light.range + radius) {
        light.pointMode = Light::kOutOfReach;
        return;
    }
    // Close to the light its direction varies too much across the object for one shared value:
    // with nearFactor 20 and radius 5, this covers distances up to 100. The second test also keeps
    // d away from zero for the divisions below.
    if (d <= light.nearFactor * radius || d <= 1.0f) {
        light.pointMode = Light::kPerVertex;
        return;
    }
    // For a point light this field is an output, overwritten for each object that gets a shared
    // direction.
    light.direction = Point3F{toCentre.x / d, toCentre.y / d, toCentre.z / d};
    light.objectDirection = ToObjectSpace(light.direction, m);
    // The attenuation is cut to a whole number, so 3.7 gives an intensity of 1/3; the zero test
    // prevents a division by zero.
    const i32 a = Truncate(Attenuation(light, d));
    light.objectIntensity = a != 0 ? 1.0f / static_cast<f32>(a) : 0.0f;
    // With range 100 and radius 10, centres beyond 80 get a range test at each vertex; nearer ones
    // skip it, as their whole sphere lies within range.
    light.pointMode = d > light.range - 2.0f * radius ? Light::kPerObjectRanged : Light::kPerObject;
}

void LightPointVertex(const Light& light, const Point3F& p, const Point3F& n, f32 colour[3]) {
    if (light.pointMode == Light::kOutOfReach) return;
    // The ranged mode enters only for the distance test, then falls through to the shared
    // direction and intensity below.
    if (light.pointMode == Light::kPerVertex || light.pointMode == Light::kPerObjectRanged) {
        const Point3F v{p.x - light.objectPosition.x, p.y - light.objectPosition.y, p.z - light.objectPosition.z};
        const f32 d = Length(v);
        if (d > light.range) return;
        if (light.pointMode == Light::kPerVertex) {
            // v is not normalised, so c is the cosine times d; its sign is enough for the facing
            // test, and the division by d waits until d is known not to be tiny.
            const f32 c = -Dot(v, n);
            if (c < 0.0f) return;
            f32 factor = 1.0f;
            if (d > 0.001f) {
                factor = c / d;
                const f32 a = Attenuation(light, d);
                // Attenuation of 1 or less is not divided out, so the light never exceeds its own
                // colour. With c = 6, d = 10 and a = 3 the factor is 0.2.
                if (a > 1.0f) factor /= a;
            }
            AddScaled(light, factor, colour);
            return;
        }
    }
    const f32 c = -Dot(light.objectDirection, n);
    if (c < 0.0f) return;
    AddScaled(light, c * light.objectIntensity, colour);
}

// The attenuation is divided out here as in the per-vertex routine.
void LightPointMapped(const Light& light, const Point3F& p, const Point3F& n, f32 colour[3]) {
    const Point3F v{p.x - light.objectPosition.x, p.y - light.objectPosition.y, p.z - light.objectPosition.z};
    const f32 d = Length(v);
    // Guards the division below; a vertex exactly at the light gets nothing from this routine.
    if (d <= 0.0f) return;
    const f32 c = -Dot(v, n) / d;
    if (c < 0.0f) return;
    const f32 a = Attenuation(light, d);
    AddScaled(light, a > 1.0f ? c / a : c, colour);
}

void AddPoint(const Light& light, const Point3F& p, const Point3F&, f32 colour[3]) {
    switch (light.pointMode) {
    case Light::kPerVertex: {
        const Point3F v{p.x - light.objectPosition.x, p.y - light.objectPosition.y, p.z - light.objectPosition.z};
        // Without a normal only distance matters, so there is no facing test.
        const f32 a = Attenuation(light, Length(v));
        AddScaled(light, a <= 1.0f ? 1.0f : 1.0f / a, colour);
        break;
    }
    case Light::kPerObject:
    case Light::kPerObjectRanged: AddScaled(light, light.objectIntensity, colour); break;
    default: break;
    }
}

void AddPointMapped(const Light& light, const Point3F& p, const Point3F&, f32 colour[3]) {
    const Point3F v{p.x - light.objectPosition.x, p.y - light.objectPosition.y, p.z - light.objectPosition.z};
    // Works from the vertex's own distance whatever the point mode, with the same whole-number cut
    // as PreparePoint.
    const i32 a = Truncate(Attenuation(light, Length(v)));
    if (a == 0) return;
    AddScaled(light, 1.0f / static_cast<f32>(a), colour);
}

f32 Clamp01(f32 v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

}  // namespace

Light::Light() { SelectFunctions(); }

// Assigning type directly would leave the previous type's routines installed until SelectFunctions
// runs.
void Light::SetType(i32 newType) {
    type = newType;
    SelectFunctions();
}

void Light::SelectFunctions() {
    switch (type) {
    case kDirectional:
    case kDirectionalSoft:
    case kDirectionalWrap:
        prepare = PrepareDirectional;
        lightVertex = type == kDirectional ? LightDirectional
                      : type == kDirectionalSoft ? LightDirectionalSoft
                                                 : LightDirectionalWrap;
        // The three directional types share their mapped and normal-free routines; only
        // lightVertex tells them apart.
        lightVertexMapped = LightDirectionalMapped;
        addWithoutNormal = AddDirectional;
        addMapped = AddDirectionalMapped;
        break;
    case kPoint:
        prepare = PreparePoint;
        lightVertex = LightPointVertex;
        lightVertexMapped = LightPointMapped;
        addWithoutNormal = AddPoint;
        addMapped = AddPointMapped;
        break;
    default:
        prepare = PrepareNothing;
        lightVertex = lightVertexMapped = addWithoutNormal = addMapped = AddNothing;
        break;
    }
}

void LightSet::Add(Light* light) {
    for (Light* l : lights) {
        if (l == light) return;
    }
    const i32 n = lights.Count();
    // When the vector cannot grow, the light is left out and the caller is not told.
    if (lights.SetSize(n + 1)) lights[n] = light;
}

void LightSet::Remove(Light* light) {
    const i32 n = lights.Count();
    for (i32 i = 0; i < n; ++i) {
        if (lights[i] != light) continue;
        // The last light is copied before the vector shrinks; if the removed light is itself last,
        // this is a harmless self-copy. Order in the set is not kept.
        lights[i] = lights[n - 1];
        lights.SetSize(n - 1);
        return;
    }
}

void LightSet::BeginLighting() {
    for (Light* l : lights) l->prepared = 0;
    active = 1;
}

void LightSet::EndLighting() { active = 0; }

// Results are stored in the lights themselves, so this must run for an object before its vertices
// go through LightPoint, and preparing another object overwrites them.
void LightSet::PrepareLights(const Point3F& centre, f32 radius, const TMat3F& objectToWorld) {
    if (!enabled) return;
    for (Light* l : lights) l->prepare(*l, centre, radius, objectToWorld);
}

void LightSet::LightPoint(const Point3F& point, const Point3F& normal, f32 out[3]) const {
    // A local copy keeps the set's ambient colour unchanged and is the whole result when the set
    // is disabled.
    f32 colour[3] = {ambient[0], ambient[1], ambient[2]};
    if (enabled) {
        for (const Light* l : lights) l->lightVertex(*l, point, normal, colour);
    }
    // Clamping after the sum makes the result independent of which light saturates first: 0.3
    // ambient plus 0.5 and 0.4 gives 1.
    for (int i = 0; i < 3; ++i) out[i] = Clamp01(colour[i]);
}

void ApplyLightSetOnce(BatchVertex* vertex, const LightSet* lights, const Point3F& point, const Point3F& normal) {
    // A vertex shared by several faces keeps the colour from the first normal it is lit with until
    // its mark is cleared.
    if (lights == nullptr || (vertex->code & ClipCode::kLit) != 0) return;
    f32 colour[3];
    lights->LightPoint(point, normal, colour);
    vertex->shade.red = colour[0];
    vertex->shade.green = colour[1];
    vertex->shade.blue = colour[2];
    vertex->code |= ClipCode::kLit;
}
