// Lights and light sets: each type's factor, point-light modes and
// attenuation, preparation per object, and the set's sum, clamp and
// once-a-frame vertex lighting.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine3d/light.h"
#include "engine3d/projection.h"
#include "engine3d/transformstack.h"

namespace {

// The three channels are unequal and non-zero, so a factor applied to one channel alone shows up,
// and FactorAt can divide by red.
constexpr f32 kColour[3] = {0.8f, 0.4f, 0.2f};

void SetColour(Light& light) {
    light.red = kColour[0];
    light.green = kColour[1];
    light.blue = kColour[2];
}

// The factor a light added at the point (its colour is kColour).
f32 FactorAt(const Light& light, Point3F point, Point3F normal) {
    // The light routines add to what the array already holds, so it starts at zero and ends as
    // this light's contribution alone.
    f32 c[3] = {0, 0, 0};
    light.lightVertex(light, point, normal, c);
    // Cross-multiplying compares the green and red factors without a division: at factor 0.5, 0.2
    // * 0.8 equals 0.4 * 0.4.
    EXPECT_NEAR(c[1] * kColour[0], c[0] * kColour[1], 1e-6) << "the factor is the same for every channel";
    return c[0] / kColour[0];
}

TEST(LightTest, DirectionalFactorsByType) {
    const Point3F down{0, 0, -1};  // the light travels down
    const Point3F up{0, 0, 1}, side{1, 0, 0}, downN{0, 0, -1};
    // 0.75 + 0.25 = 1 keeps both slanted normals at unit length, so their z component alone is the
    // cosine against a vertical light.
    const f32 half = std::sqrt(0.75f);
    const Point3F tilted{0, half, 0.5f};  // c = 0.5
    const Point3F away{0, half, -0.5f};   // c = -0.5
    const struct {
        const char* what;
        i32 type;
        Point3F normal;
        // With c as the cosine between the normal and the reversed light direction, type 1 gives c
        // held at 0 from below. Type 5 at c = 0.5 gives (-0.5)^3 + 1 = 0.875. Type 6 gives (c + 1)
        // / 2, so c = -0.5 still yields 0.25 and only c = -1 yields 0.
        f32 factor;
    } cases[] = {
        {"1 facing", 1, up, 1.0f},
        {"1 tilted", 1, tilted, 0.5f},
        {"1 perpendicular", 1, side, 0.0f},
        {"1 facing away", 1, downN, 0.0f},
        {"5 facing", 5, up, 1.0f},
        {"5 tilted: (c - 1)^3 + 1", 5, tilted, 0.875f},
        {"5 facing away", 5, away, 0.0f},
        {"6 facing", 6, up, 1.0f},
        {"6 perpendicular: half", 6, side, 0.5f},
        {"6 slightly away still lit", 6, away, 0.25f},
        {"6 along the light", 6, downN, 0.0f},
        {"3 lights nothing", 3, up, 0.0f},
        {"4 lights nothing", 4, up, 0.0f},
        {"0 lights nothing", 0, up, 0.0f},
    };
    const TMat3F identity = VX::IdentityMatrix();
    for (const auto& c : cases) {
        Light light;
        SetColour(light);
        light.direction = down;
        light.SetType(c.type);
        // Types that light nothing go through the same two calls, so their prepare and lightVertex
        // must be callable too and simply add zero.
        light.prepare(light, {0, 0, 0}, 1, identity);
        EXPECT_NEAR(FactorAt(light, {0, 0, 0}, c.normal), c.factor, 1e-5) << c.what;
    }
}

TEST(LightTest, DirectionalPrepareCarriesTheDirectionIntoObjectSpaceAndReadsTheLightMap) {
    Light light;
    SetColour(light);
    light.direction = Point3F{1, 0, 0};
    light.SetType(Light::kDirectional);
    // An object turned a quarter about z: its +y normal faces world -x, into
    // the light, and its -x normal faces world -y, across it.
    TMat3F place{};
    const Point3F quarter{0, 0, std::numbers::pi_v<f32> / 2};
    SetMatrixFromEuler(&quarter, &place);
    // The position has no effect on a directional light's angle; it matters further down, where it
    // selects the light map cell.
    place.p = Point3F{5.7f, 2.2f, 0};
    light.prepare(light, {0, 0, 0}, 1, place);
    EXPECT_EQ(light.prepared, 1);
    EXPECT_NEAR(FactorAt(light, {0, 0, 0}, {0, 1, 0}), 1.0f, 1e-5);
    EXPECT_NEAR(FactorAt(light, {0, 0, 0}, {-1, 0, 0}), 0.0f, 1e-5);

    // Scaled twice as large, the object is lit the same.
    TMat3F scaled = place;
    // A direction carried through this matrix without allowing for the scale would change length,
    // and the cosine would change with it.
    for (f32& v : scaled.m) v *= 2.0f;
    scaled.flags |= TMat3F::kScale;
    light.prepare(light, {0, 0, 0}, 1, scaled);
    EXPECT_NEAR(FactorAt(light, {0, 0, 0}, {0, 1, 0}), 1.0f, 1e-5);

    // A 4 x 4 light map: the object at (5.7, 2.2) reads cell (1, 2) of the
    // mask 3, shift 2.
    u8 map[16] = {};
    // x = 5.7 truncates to 5 and 5 & 3 = 1; y = 2.2 truncates to 2. The index is (2 << 2) + 1 = 9,
    // the one lit cell, so any other cell would give 0.
    map[(2 << 2) + 1] = 51;
    light.lightMap = map;
    light.mapMask = 3;
    light.mapShift = 2;
    // The map is sampled during preparation and kept in objectFactor, so a light given a new map
    // has to be prepared again.
    light.prepare(light, {0, 0, 0}, 1, place);
    // 51 / 255 = 0.2; lightVertex then multiplies the full cosine of 1 by it.
    EXPECT_NEAR(light.objectFactor, 0.2f, 1e-6);
    EXPECT_NEAR(FactorAt(light, {0, 0, 0}, {0, 1, 0}), 0.2f, 1e-5);
}

TEST(LightTest, DirectionalRoutinesWithoutNormalAndWithTheLightMap) {
    Light light;
    SetColour(light);
    light.direction = Point3F{0, 0, -1};
    light.SetType(Light::kDirectionalSoft);
    light.prepare(light, {0, 0, 0}, 1, VX::IdentityMatrix());
    f32 c[3] = {0, 0, 0};
    // The normal passed is zero, yet the whole colour is added: this routine takes no angle into
    // account.
    light.addWithoutNormal(light, {0, 0, 0}, {0, 0, 0}, c);
    EXPECT_FLOAT_EQ(c[0], kColour[0]);
    // Only cell (1, 1) is lit, at index (1 << 1) + 1 = 3. The vertex at (1.5, 1.9) reaches it by
    // truncation; rounding 1.9 up to 2 would wrap to row 0 and read 0.
    u8 map[4] = {0, 0, 0, 128};
    light.lightMap = map;
    light.mapMask = 1;
    light.mapShift = 1;
    const struct {
        LightAdd routine;
        Point3F normal;
        // The two mapped routines scale the map byte differently: 128 / 256 is 0.5 and 128 / 255
        // is about 0.502, a gap the 1e-6 tolerance tells apart.
        f32 factor;
    } cases[] = {
        {light.addMapped, {0, 0, 0}, 0.5f},                 // 128 / 256
        {light.lightVertexMapped, {0, 0, 1}, 128.0f / 255},  // c' = 1
        {light.lightVertexMapped, {0, 0, -1}, 0.0f},
    };
    for (const auto& k : cases) {
        f32 out[3] = {0, 0, 0};
        // The light was not prepared again after it got its map, so these routines must read the
        // map themselves at each vertex.
        k.routine(light, {1.5f, 1.9f, 0}, k.normal, out);
        EXPECT_NEAR(out[0], kColour[0] * k.factor, 1e-6);
    }
}

// A point light 10 above the origin with attenuation 1 + 0.1 d, lighting an
// upward normal at the origin.
TEST(LightTest, PointLightModesAndAttenuation) {
    const struct {
        const char* what;
        // The radius is the object's, and it decides between the near and far modes here: at the
        // same distance of 10, radius 1 is lit per vertex and radius 0.1 per object.
        f32 radius, range, constant, linear;
        Point3F vertex;
        // Reach depends on range and radius together. Range 8 plus radius 1 falls short of
        // distance 10, so the object is out of reach. With radius 0.1 the far side lies at 10.1,
        // right at a range of 10.1, so each vertex still needs its own range check.
        i32 mode;
        // At distance 10, a = 1 + 0.1 * 10 = 2, giving 0.5. The slanted vertex is sqrt(200) =
        // 14.14 away with a cosine of 0.707 and a = 2.414, giving about 0.293. The vertex at z =
        // -1 is 11 away, past both 10.5 and 10.1. A vertex at the light itself has distance 0 and
        // gets the full factor.
        f32 factor;
    } cases[] = {
        {"beyond range plus radius", 1, 8, 1, 0.1f, {0, 0, 0}, Light::kOutOfReach, 0.0f},
        {"near: per vertex, cos / a", 1, 100, 1, 0.1f, {0, 0, 0}, Light::kPerVertex, 0.5f},
        {"near: cos at a slant", 1, 100, 1, 0.1f, {10, 0, 0}, Light::kPerVertex,
         0.7071068f / (1 + std::sqrt(200.0f) * 0.1f)},
        {"near: a <= 1 leaves the cosine", 1, 100, 0.5f, 0.0f, {0, 0, 0}, Light::kPerVertex, 1.0f},
        {"near: vertex beyond range", 1, 10.5f, 1, 0.1f, {0, 0, -1}, Light::kPerVertex, 0.0f},
        {"near: vertex at the light", 1, 100, 1, 0.1f, {0, 0, 10}, Light::kPerVertex, 1.0f},
        {"far: per object, 1 / trunc(a)", 0.1f, 100, 1, 0.1f, {0, 0, 0}, Light::kPerObject, 0.5f},
        {"far: trunc(a) 0 gives nothing", 0.1f, 100, 0.5f, 0.0f, {0, 0, 0}, Light::kPerObject, 0.0f},
        {"edge of range: ranged", 0.1f, 10.1f, 1, 0.1f, {0, 0, 0}, Light::kPerObjectRanged, 0.5f},
        {"edge of range: vertex beyond", 0.1f, 10.1f, 1, 0.1f, {0, 0, -1}, Light::kPerObjectRanged, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Light light;
        SetColour(light);
        light.SetType(Light::kPoint);
        light.position = Point3F{0, 0, 10};
        light.range = c.range;
        light.constant = c.constant;
        light.linear = c.linear;
        // Preparation picks pointMode from the position, range and radius, so the light's fields
        // must be set before it.
        light.prepare(light, {0, 0, 0}, c.radius, VX::IdentityMatrix());
        EXPECT_EQ(light.pointMode, c.mode);
        EXPECT_NEAR(FactorAt(light, c.vertex, {0, 0, 1}), c.factor, 1e-5);
    }
}

TEST(LightTest, PointLightRoutinesWithoutNormal) {
    Light light;
    SetColour(light);
    light.SetType(Light::kPoint);
    light.position = Point3F{0, 0, 10};
    light.range = 100;
    // The constant term is left at its default, which has to be 1 for this sum.
    light.linear = 0.1f;  // a(10) = 2
    light.prepare(light, {0, 0, 0}, 1, VX::IdentityMatrix());
    ASSERT_EQ(light.pointMode, Light::kPerVertex);
    f32 c[3] = {0, 0, 0};
    light.addWithoutNormal(light, {0, 0, 0}, {0, 0, 0}, c);
    EXPECT_NEAR(c[0], kColour[0] / 2, 1e-6);
    f32 m[3] = {0, 0, 0};
    light.addMapped(light, {0, 0, 0}, {0, 0, 0}, m);  // 1 / trunc(a)
    EXPECT_NEAR(m[0], kColour[0] / 2, 1e-6);
    light.position = Point3F{0, 0, 15};  // a = 2.5, truncated to 2
    // The light has moved, so it is prepared again before its routines are used.
    light.prepare(light, {0, 0, 0}, 1, VX::IdentityMatrix());
    f32 t[3] = {0, 0, 0};
    light.addMapped(light, {0, 0, 0}, {0, 0, 0}, t);
    // Without the truncation the factor would be 1 / 2.5 = 0.4.
    EXPECT_NEAR(t[0], kColour[0] / 2, 1e-6);
}

TEST(LightSetTest, SumsOverTheAmbientAndClamps) {
    LightSet set;
    f32 out[3];
    // The set holds no lights yet, so the ambient alone reaches the clamp: one channel above 1,
    // one below 0 and one in range, each clamped by itself.
    set.ambient[0] = 1.5f;
    set.ambient[1] = -0.2f;
    set.ambient[2] = 0.3f;
    set.LightPoint({0, 0, 0}, {0, 0, 1}, out);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_FLOAT_EQ(out[2], 0.3f);

    // Two white lights at full strength give 1, not 2.
    Light a, b;
    for (Light* l : {&a, &b}) {
        l->red = l->green = l->blue = 1.0f;
        l->direction = Point3F{0, 0, -1};
        l->SetType(Light::kDirectional);
        set.Add(l);
    }
    set.ambient[0] = set.ambient[1] = set.ambient[2] = 0.0f;
    set.PrepareLights({0, 0, 0}, 1, VX::IdentityMatrix());
    set.LightPoint({0, 0, 0}, {0, 0, 1}, out);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[2], 1.0f);
    // The set holds pointers to the lights, and the colour is read when a point is lit, so this
    // change counts without a new preparation: 0.25 + 0.25 = 0.5.
    a.red = b.red = 0.25f;
    set.LightPoint({0, 0, 0}, {0, 0, 1}, out);
    EXPECT_FLOAT_EQ(out[0], 0.5f);

    // A disabled set writes the ambient colour and prepares nothing.
    set.enabled = 0;
    set.ambient[1] = 0.125f;
    set.LightPoint({0, 0, 0}, {0, 0, 1}, out);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 0.125f);
    // The lights were prepared above; beginning a new round clears their marks even though the set
    // is disabled.
    set.BeginLighting();
    EXPECT_EQ(a.prepared, 0);
    set.PrepareLights({0, 0, 0}, 1, VX::IdentityMatrix());
    EXPECT_EQ(a.prepared, 0);
    EXPECT_EQ(set.active, 1);
    set.EndLighting();
    EXPECT_EQ(set.active, 0);
}

TEST(LightSetTest, AddIgnoresDuplicatesAndRemoveMovesTheLastIntoTheHole) {
    LightSet set;
    Light l[7];
    for (Light& light : l) set.Add(&light);
    set.Add(&l[2]);
    ASSERT_EQ(set.Count(), 7);
    set.Remove(&l[1]);
    ASSERT_EQ(set.Count(), 6);
    // The last light, l[6], fills slot 1, while l[5] keeps slot 5, now the last. Removal therefore
    // does not preserve the order of the lights.
    EXPECT_EQ(set.At(1), &l[6]);
    EXPECT_EQ(set.At(5), &l[5]);
    Light stranger;
    set.Remove(&stranger);
    EXPECT_EQ(set.Count(), 6);
}

TEST(LightSetTest, ApplyLightSetOnceLightsAVertexOnlyWhileItsMarkIsClear) {
    LightSet first, second;
    first.ambient[0] = 0.25f;
    second.ambient[0] = 0.75f;
    BatchVertex v{};
    v.code = ClipCode::kInside;
    ApplyLightSetOnce(&v, static_cast<const LightSet*>(nullptr), {0, 0, 0}, {0, 0, 1});
    // Without a set the vertex stays unmarked, so a later call can still light it.
    EXPECT_EQ(v.code, ClipCode::kInside);
    ApplyLightSetOnce(&v, &first, {0, 0, 0}, {0, 0, 1});
    // The mark is added to the clip code and leaves the bits already there in place.
    EXPECT_EQ(v.code, ClipCode::kInside | ClipCode::kLit);
    EXPECT_EQ(v.shade.red, 0.25f);
    ApplyLightSetOnce(&v, &second, {0, 0, 0}, {0, 0, 1});
    // The mark does not record which set lit the vertex, so the second set's 0.75 is ignored until
    // the mark is cleared.
    EXPECT_EQ(v.shade.red, 0.25f);
}

}  // namespace
