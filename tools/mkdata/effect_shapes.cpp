// The rod and the one-shot effect shapes: "FishingPole.qvx" (a blank along
// +y with handle and reel, its tip node "DummyTip", sequence 0 the bend) and
// the splashes, drag rings, mud puff and strike mark, each with sequence 0
// playing once; the water effects in a clear, a green and a brown variant.
#include <cmath>
#include <string>
#include <utility>

#include "mkdata/mkdata.h"
#include "qmt/qmt_writer.h"
#include "qvx/qvx_writer.h"
#include "sampleart/sampleart_solids.h"

namespace mkdata {

namespace {

constexpr u32 kLitColour = 0x202;
constexpr u32 kUnlitColour = 0x102;
constexpr u16 kVisible = 0x8000;  // a key shows its node while the sequence plays

std::vector<u8> Colours(std::vector<u32> rgbs, u32 flags = kLitColour) {
    std::vector<qmt::Record> records;
    for (u32 rgb : rgbs) {
        qmt::Record r;
        r.flags = flags;
        r.rgb = rgb;  // 0xBBGGRR
        records.push_back(r);
    }
    const u32 count = static_cast<u32>(records.size());
    return qmt::Build(qmt::List{4, count, 1, std::move(records)});
}

// A turn of `angle` radians about x at the translation.
qvx::Transform Pose(f64 angle, Point3F at) {
    qvx::Transform t;
    t.rotation[0] = static_cast<i16>(std::lround(std::sin(angle / 2) * 32767));
    t.rotation[3] = static_cast<i16>(std::lround(std::cos(angle / 2) * 32767));
    t.translation[0] = at.x;
    t.translation[1] = at.y;
    t.translation[2] = at.z;
    return t;
}

// Gives the still shape one sequence 0 (not cyclic) of the duration, in which
// the node of `part` (1-based, as StillShape numbers them) runs through the
// poses at evenly spaced keys.
void AddSequence(qvx::ShapeDesc* d, i32 part, f32 duration, const std::vector<qvx::Transform>& poses) {
    const i16 first = static_cast<i16>(d->transforms.size());
    for (const qvx::Transform& t : poses) d->transforms.push_back(t);
    d->sequences = {qvx::Sequence{0, 0, duration, 0, 0, 0, 0, 0}};
    const i16 keys = static_cast<i16>(poses.size());
    d->subSequences = {qvx::SubSequence{0, keys, 0}};
    for (i16 k = 0; k < keys; ++k) {
        const f32 at = keys > 1 ? static_cast<f32>(k) / static_cast<f32>(keys - 1) : 0.0f;
        d->keyframes.push_back({at, static_cast<u16>(first + k), kVisible});
    }
    d->nodes[static_cast<std::size_t>(part)].subSequenceCount = 1;
    d->nodes[static_cast<std::size_t>(part)].firstSubSequence = 0;
}

// The rod blank tapers in three steps over 2 m along +y; the handle and the
// reel sit at the butt. Sequence 0 bends the blank about x at the handle; the
// tip node hangs on the blank, so it follows the bend.
qvx::ShapeDesc FishingPole() {
    enum { kBlankColour, kCorkColour, kReelColour, kTipColour };
    SolidBuilder blank;
    blank.Box({-0.01f, 0.3f, -0.01f}, {0.01f, 1.0f, 0.01f}, kBlankColour);
    blank.Box({-0.007f, 1.0f, -0.007f}, {0.007f, 1.6f, 0.007f}, kBlankColour);
    blank.Box({-0.004f, 1.6f, -0.004f}, {0.004f, 2.0f, 0.004f}, kBlankColour);
    SolidBuilder handle;
    handle.Box({-0.016f, 0.0f, -0.016f}, {0.016f, 0.3f, 0.016f}, kCorkColour);
    SolidBuilder reel;
    reel.Box({-0.03f, 0.2f, 0.016f}, {0.03f, 0.27f, 0.06f}, kReelColour);
    SolidBuilder tip;  // a bead just past the blank's end: the tip's position
    tip.Box({-0.003f, 2.0f, -0.003f}, {0.003f, 2.006f, 0.003f}, kTipColour);
    qvx::ShapeDesc d = StillShape("FishingPole",
                                  {{"Blank", blank.Desc()}, {"Handle", handle.Desc()}, {"Reel", reel.Desc()},
                                   {"DummyTip", tip.Desc()}},
                                  Colours({0x202020, 0x5A8CB4, 0x909090, 0x2020E0}));
    // Parts: 1 Blank, 2 Handle, 3 Reel, 4 DummyTip (a child of the blank,
    // placed relative to it, which starts at the origin).
    d.nodes[4].parent = 1;
    AddSequence(&d, 1, 1.0f, {Pose(0, {0, 0, 0}), Pose(-0.2, {0, 0, 0}), Pose(-0.45, {0, 0, 0})});
    return d;
}

struct Water {
    const char* suffix;
    u32 foam;   // 0xBBGGRR
    u32 water;
};
// Clear, green and brown water.
constexpr Water kWaters[] = {{"", 0xF0F0E8, 0xC8A078}, {"g", 0xC8E8C8, 0x70A060}, {"b", 0xA0C0D8, 0x4070A0}};

// Foam on the water: halfway between the foam's colour and the water's.
u32 Froth(const Water& w) {
    u32 rgb = 0;
    for (u32 shift : {0u, 8u, 16u}) rgb |= ((((w.foam >> shift) & 0xFF) + ((w.water >> shift) & 0xFF)) / 2) << shift;
    return rgb;
}

// A splash: a crown of thin jets of spray round the spot, leaning outward
// and open in the middle (a fish breaking the surface there shows between
// them), that leaps up out of the water and falls back over a ring of foam.
// Spray and foam are unlit: their colours show as they are, never shaded
// like the faces of a solid.
qvx::ShapeDesc Splash(f32 size, f32 duration, const Water& w) {
    constexpr i32 kJets = 12;
    constexpr f64 kTurn = 2 * 3.14159265358979;
    SolidBuilder crown;
    for (i32 i = 0; i < kJets; ++i) {
        const f64 a = kTurn * (i + 0.5) / kJets;
        const f32 c = static_cast<f32>(std::cos(a)), s = static_cast<f32>(std::sin(a));
        // Every other jet lower and leaning further out.
        const bool low = i % 2 == 1;
        const f32 base = 0.22f * size, tip = (low ? 0.55f : 0.45f) * size, high = (low ? 0.35f : 0.55f) * size;
        const f32 half = 0.03f * size;
        // Across the jet (the tangent) at its foot and, narrower, at its tip.
        crown.Quad({base * c + half * s, base * s - half * c, 0}, {base * c - half * s, base * s + half * c, 0},
                   {tip * c - 0.4f * half * s, tip * s + 0.4f * half * c, high},
                   {tip * c + 0.4f * half * s, tip * s - 0.4f * half * c, high}, {c, s, 0}, 0, 1, 1, true);
    }
    SolidBuilder ring;
    constexpr i32 kSteps = 14;
    const f32 inner = 0.3f * size, outer = 0.55f * size;
    for (i32 i = 0; i < kSteps; ++i) {
        const f64 a0 = kTurn * i / kSteps, a1 = kTurn * (i + 1) / kSteps;
        const f32 c0 = static_cast<f32>(std::cos(a0)), s0 = static_cast<f32>(std::sin(a0));
        const f32 c1 = static_cast<f32>(std::cos(a1)), s1 = static_cast<f32>(std::sin(a1));
        ring.Quad({inner * c0, inner * s0, 0.01f}, {outer * c0, outer * s0, 0.01f}, {outer * c1, outer * s1, 0.01f},
                  {inner * c1, inner * s1, 0.01f}, {0, 0, 1}, 1);
    }
    qvx::ShapeDesc d = StillShape("Splash", {{"Crown", crown.Desc()}, {"Foam", ring.Desc()}},
                                  Colours({w.foam, Froth(w)}, kUnlitColour));
    AddSequence(&d, 1, duration,
                {Pose(0, {0, 0, -0.6f * size}), Pose(0, {0, 0, 0}), Pose(0, {0, 0, -0.6f * size})});
    return d;
}

// A drag ring: a flat ring on the water that sinks away as it widens.
qvx::ShapeDesc DragRing(const Water& w) {
    SolidBuilder ring;
    ring.Disc({0, 0, 0.005f}, 0.35f, 14, 0, 0, 0);
    qvx::ShapeDesc d = StillShape("Drag", {{"Ring", ring.Desc()}}, Colours({w.water}));
    AddSequence(&d, 1, 1.5f, {Pose(0, {0, 0, 0}), Pose(0, {0, 0, -0.05f})});
    return d;
}

// A puff of mud off the bottom: a lump that rises and settles.
qvx::ShapeDesc MudPuff() {
    SolidBuilder puff;
    puff.Lathe({0, 0, 0}, {{0.15f, 0}, {0.25f, 0.12f}, {0.0f, 0.3f}}, 7, 0);
    qvx::ShapeDesc d = StillShape("Mud", {{"Puff", puff.Desc()}}, Colours({0x30506A}));
    AddSequence(&d, 1, 1.2f, {Pose(0, {0, 0, 0}), Pose(0, {0, 0, 0.25f}), Pose(0, {0, 0, 0.1f})});
    return d;
}

// The strike mark: an upright star that jumps once.
qvx::ShapeDesc StrikeMark() {
    SolidBuilder star;
    star.CrossedQuads({0, 0, 0}, 0.8f, 0.8f, 4, 0);
    qvx::ShapeDesc d = StillShape("Strike", {{"Star", star.Desc()}}, Colours({0x00D0FF}));
    AddSequence(&d, 1, 0.8f, {Pose(0, {0, 0, 0}), Pose(0, {0, 0, 0.5f}), Pose(0, {0, 0, 0})});
    return d;
}

}  // namespace

Items SampleEffectItems() {
    constexpr u32 kVersion = 8;
    Items items;
    items.push_back({kPoleShape, qvx::ShapeBytes(FishingPole(), kVersion)});
    for (const Water& w : kWaters) {
        const std::string s = w.suffix;
        items.push_back({"lureSplash" + s + "@.qvx", qvx::ShapeBytes(Splash(0.5f, 0.9f, w), kVersion)});
        items.push_back({"drag01" + s + "@.qvx", qvx::ShapeBytes(DragRing(w), kVersion)});
        // Fish splashes 1..3, each a little bigger and slower.
        for (i32 n = 1; n <= 3; ++n) {
            const f32 k = static_cast<f32>(n);
            items.push_back({"splash0" + std::to_string(n) + s + ".qvx",
                             qvx::ShapeBytes(Splash(0.8f + 0.3f * k, 0.9f + 0.2f * k, w), kVersion)});
        }
    }
    items.push_back({"mud01.qvx", qvx::ShapeBytes(MudPuff(), kVersion)});
    items.push_back({"strike.qvx", qvx::ShapeBytes(StrikeMark(), kVersion)});
    return items;
}

bool EffectShapeFiles(Items* out, std::string*) {
    for (Item& item : SampleEffectItems()) out->push_back(std::move(item));
    return true;
}

std::vector<std::string> EffectShapeMembers() {
    std::vector<std::string> names;
    for (const Item& item : SampleEffectItems()) names.push_back(item.name);
    return names;
}

}  // namespace mkdata
