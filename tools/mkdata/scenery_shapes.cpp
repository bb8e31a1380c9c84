// The sample lake's scenery shapes and their textures: a fir, a rock, a dock
// with its collision box, a clump of reeds and a few lily pads. Heights are
// in metres from the shape's origin: the ground for the fir and the rock, the
// water surface for the dock, the reeds and the pads.
#include <cmath>
#include <numbers>
#include <utility>

#include "mkdata/mkdata.h"
#include "qmt/qmt_writer.h"
#include "qvx/qvx_writer.h"
#include "sampleart/sampleart_scenery.h"
#include "sampleart/sampleart_solids.h"

namespace mkdata {

namespace {

constexpr char kBarkTexture[] = "SfirBark.bmp";
constexpr char kNeedlesTexture[] = "SfirNeedles.bmp";
constexpr char kRockTexture[] = "Rock01Skin.bmp";
constexpr char kPlankTexture[] = "DockPlanks.bmp";
constexpr char kReedTexture[] = "FoxtailBlades.pbm";
constexpr char kLilyPadTexture[] = "LilyPadSkin.bmp";

constexpr u32 kLitColour = 0x202;
constexpr u32 kLitTexture = 0x203;
constexpr u32 kLitKeyedTexture = 0x1203;  // colour 0 of the texture is not drawn

// A collision box is never drawn: its faces have no material.
constexpr i32 kNoMaterial = -1;

qmt::Record Texture(const char* name, u32 flags = kLitTexture) {
    qmt::Record r;
    r.flags = flags;
    r.name = name;
    return r;
}

qmt::Record Colour(u32 rgb) {
    qmt::Record r;
    r.flags = kLitColour;
    r.rgb = rgb;
    return r;
}

std::vector<u8> Materials(std::vector<qmt::Record> records) {
    const u32 count = static_cast<u32>(records.size());
    return qmt::Build(qmt::List{4, count, 1, std::move(records)});
}

// A repeatable factor in 1 - spread .. 1 + spread for a ring point.
f32 Lump(i32 ring, i32 step, u32 seed, f32 spread) {
    u32 h = static_cast<u32>(ring) * 2654435761u + static_cast<u32>(step) * 40503u + seed * 97u;
    h = (h ^ (h >> 15)) * 2246822519u;
    const f32 unit = static_cast<f32>((h ^ (h >> 13)) & 0xFFFF) / 65535.0f;  // 0..1
    return 1 + spread * (2 * unit - 1);
}

// A fir about 8 m tall: a trunk sunk 0.3 m into the ground and three cone
// tiers of needles with ragged edges.
qvx::ShapeDesc Fir() {
    enum { kBark, kNeedles };
    SolidBuilder trunk;
    trunk.Lathe({0, 0, 0}, {{0.22f, -0.3f}, {0.16f, 2.6f}}, 6, kBark);
    SolidBuilder crown;
    struct Tier {
        f32 radius, base, top;
    };
    const Tier tiers[] = {{2.3f, 1.4f, 4.6f}, {1.75f, 3.3f, 6.4f}, {1.15f, 5.1f, 8.0f}};
    u32 seed = 1;
    for (const Tier& t : tiers) {
        const u32 s = seed++;
        crown.Lathe({0, 0, 0}, {{t.radius, t.base}, {0, t.top}}, 8, kNeedles,
                    [s](i32 ring, i32 step) { return Lump(ring, step, s, 0.1f); });
    }
    return StillShape("Sfir01", {{"Trunk", trunk.Desc()}, {"Crown", crown.Desc()}},
                      Materials({Texture(kBarkTexture), Texture(kNeedlesTexture)}));
}

// A lumpy grey boulder about 1.1 x 0.9 m and 0.8 m high, its foot 0.15 m
// below the ground.
qvx::ShapeDesc Rock() {
    constexpr i32 kSegments = 7;
    SolidBuilder rock;
    rock.Lathe({0, 0, 0}, {{0.36f, -0.15f}, {0.46f, 0.1f}, {0.42f, 0.38f}, {0.25f, 0.58f}, {0, 0.66f}}, kSegments, 0,
               [](i32 ring, i32 step) {
                   // Longer along x than y, and no two points alike.
                   const f32 a = 2 * std::numbers::pi_v<f32> * static_cast<f32>(step) / kSegments;
                   return Lump(ring, step, 11, 0.12f) * (1 + 0.12f * std::cos(2 * a));
               });
    return StillShape("Rock01", {{"Rock", rock.Desc()}}, Materials({Texture(kRockTexture)}));
}

// A plank deck 2 x 8 m, 0.35 to 0.5 m above the water, on six posts that
// reach 2 m down; its collision box takes in the deck and the posts.
qvx::ShapeDesc Dock() {
    enum { kPlanks, kPostWood };
    constexpr f32 kDeckBottom = 0.35f, kDeckTop = 0.5f, kPostFoot = -2.0f, kPostHalf = 0.08f;
    SolidBuilder deck;
    deck.Box({-1, -4, kDeckBottom}, {1, 4, kDeckTop}, kPlanks, 1.0f);
    for (f32 x : {-0.85f, 0.85f})
        for (f32 y : {-3.8f, 0.0f, 3.8f})
            deck.Box({x - kPostHalf, y - kPostHalf, kPostFoot}, {x + kPostHalf, y + kPostHalf, kDeckBottom},
                     kPostWood);
    SolidBuilder collision;
    collision.Box({-1, -4, kPostFoot}, {1, 4, kDeckTop}, kNoMaterial);
    return StillShape("Dock0001", {{"Deck", deck.Desc()}, {"CollisionPart", collision.Desc()}},
                      Materials({Texture(kPlankTexture), Colour(0x1C3454)}));  // posts: dark brown
}

// Three clumps of crossed blades, rooted 0.5 m under the water and rising to
// about 1 m above it.
qvx::ShapeDesc Reeds() {
    SolidBuilder reeds;
    struct Clump {
        f32 x, y, height, width;
    };
    const Clump clumps[] = {{0, 0, 1.5f, 0.55f}, {0.4f, 0.2f, 1.3f, 0.45f}, {-0.3f, 0.35f, 1.2f, 0.4f}};
    for (const Clump& c : clumps) reeds.CrossedQuads({c.x, c.y, -0.5f}, c.width, c.height, 3, 0);
    return StillShape("Foxtail01", {{"Reeds", reeds.Desc()}},
                      Materials({Texture(kReedTexture, kLitKeyedTexture)}));
}

// Four notched pads 0.4 m across, flat on the water surface.
qvx::ShapeDesc LilyPads() {
    SolidBuilder pads;
    struct Pad {
        f32 x, y, notchAt;
    };
    const Pad list[] = {{0, 0, 0.3f}, {0.45f, 0.15f, 2.0f}, {-0.2f, 0.5f, 4.1f}, {0.3f, -0.4f, 5.3f}};
    for (const Pad& p : list) pads.Disc({p.x, p.y, 0}, 0.2f, 10, 0, p.notchAt, 0.45f);
    return StillShape("LilyPads01", {{"Pads", pads.Desc()}}, Materials({Texture(kLilyPadTexture)}));
}

}  // namespace

Items SampleSceneryItems() {
    constexpr u32 kVersion = 8;
    return {
        {kSampleTreeShape, qvx::ShapeBytes(Fir(), kVersion)},
        {kSampleRockShape, qvx::ShapeBytes(Rock(), kVersion)},
        {kSampleDockShape, qvx::ShapeBytes(Dock(), kVersion)},
        {kSampleReedsShape, qvx::ShapeBytes(Reeds(), kVersion)},
        {kSampleLilyPadShape, qvx::ShapeBytes(LilyPads(), kVersion)},
        {kBarkTexture, FirBarkTexture()},
        {kNeedlesTexture, FirNeedlesTexture()},
        {kRockTexture, RockTexture()},
        {kPlankTexture, PlankTexture()},
        {kReedTexture, ReedTexture()},
        {kLilyPadTexture, LilyPadTexture()},
    };
}

bool SceneryShapeFiles(Items* out, std::string*) {
    for (Item& item : SampleSceneryItems()) out->push_back(std::move(item));
    return true;
}

std::vector<std::string> SceneryShapeMembers() {
    std::vector<std::string> names;
    for (const Item& item : SampleSceneryItems()) names.push_back(item.name);
    return names;
}

}  // namespace mkdata
