// The boats' sample shapes: the player's bass boat with its outboard's nine
// sequences and its never-drawn collision box, the wake behind it, and the
// opponents' boat in five colours at three detail levels each with the two
// marker images as its last two levels. Metres, z up, the bow along +y.
#include <algorithm>
#include <cstring>
#include <cmath>
#include <utility>

#include "mkdata/mkdata.h"
#include "qmt/qmt_writer.h"
#include "qvx/qvx_writer.h"
#include "sampleart/sampleart_solids.h"

namespace mkdata {

namespace {

constexpr u32 kLitColour = 0x202;
constexpr i32 kNoMaterial = -1;  // a collision box is never drawn
constexpr i32 kMotorSequences = 9;

qmt::Record Colour(u32 rgb) {
    qmt::Record r;
    r.flags = kLitColour;
    r.rgb = rgb;
    return r;
}

std::vector<u8> Materials(const std::vector<u32>& colours) {
    std::vector<qmt::Record> records;
    for (u32 c : colours) records.push_back(Colour(c));
    const u32 count = static_cast<u32>(records.size());
    return qmt::Build(qmt::List{4, count, 1, std::move(records)});
}

// A shape of detail levels, each a node under the root holding its parts;
// the box and sphere take in every point of every level. Every level's size
// is below any projected size, so the level is chosen by the caller's bounds.
qvx::ShapeDesc LevelShape(const std::string& rootName, const std::vector<std::vector<ShapePart>>& levels,
                          std::vector<u8> materials) {
    qvx::ShapeDesc d;
    d.names = {rootName};
    d.transforms = {qvx::Transform{}};
    d.nodes = {{0, -1, 0, 0, 0}};
    ShapeBounds bounds;
    for (std::size_t level = 0; level < levels.size(); ++level) {
        const i16 levelNode = static_cast<i16>(d.nodes.size());
        d.names.push_back("Detail" + std::to_string(level));
        d.nodes.push_back({static_cast<i16>(d.names.size() - 1), 0, 0, 0, 0});
        d.details.push_back({levelNode, -1.0f});
        for (const ShapePart& part : levels[level]) {
            const i16 name = static_cast<i16>(d.names.size());
            d.names.push_back(part.name);
            const i16 node = static_cast<i16>(d.nodes.size());
            d.nodes.push_back({name, levelNode, 0, 0, 0});
            d.objects.push_back({name, 0, static_cast<i32>(d.meshes.size()), node, {0, 0, 0}, 0, 0});
            const meshw::Raw raw = meshw::Quantise(part.mesh, false);
            d.meshes.push_back(meshw::Block(raw, 3));
            bounds.Take(raw);
        }
    }
    bounds.Finish(&d);
    d.hasMaterialList = !materials.empty();
    d.materialList = std::move(materials);
    return d;
}

// Nine cyclic sequences "Motor0".."Motor8", each of two marks (times 0 and
// 1): a looping sequence of duration 2 key units.
void AddMotorSequences(qvx::ShapeDesc* d) {
    for (i32 s = 0; s < kMotorSequences; ++s) {
        const i32 name = static_cast<i32>(d->names.size());
        d->names.push_back("Motor" + std::to_string(s));
        qvx::Sequence q;
        q.name = name;
        q.cyclic = 1;
        q.duration = 2.0f;
        q.markCount = 2;
        q.firstMark = static_cast<i32>(d->marks.size());
        d->sequences.push_back(q);
        for (f32 t : {0.0f, 1.0f}) {
            qvx::Mark m;
            std::memcpy(&m.words[0], &t, sizeof t);
            d->marks.push_back(m);
        }
    }
}

// The bass boat: a low hull 1.9 m wide, 5.75 m from the transom to the tip
// of its rounded bow, with a raised casting deck at the front, a console, a seat, the outboard on
// the stern, and its collision box. The origin lies on the water line near
// the stern: the angler stands on the casting deck 3.833 m ahead of it and
// 0.724 m up. The bow ends short of his rod's tip, so that a lure reeled in
// hangs from the tip in front of it rather than against the hull, and rises
// to 1.1 m so that it shows beyond his feet from the view behind him.
qvx::ShapeDesc BassBoat() {
    enum { kHullPaint, kDeck, kMotor };
    constexpr f32 kStern = -0.5f, kBow = 4.3f, kBeam = 0.95f, kKeel = -0.3f;
    constexpr f32 kGunwale = 0.35f, kCastingDeck = 0.724f, kCastingDeckStart = 3.3f, kBowTop = 1.1f;
    SolidBuilder hull;
    hull.Box({-kBeam, kStern, kKeel}, {kBeam, kBow, kGunwale}, kHullPaint);
    hull.Box({-kBeam, kCastingDeckStart, kGunwale}, {kBeam, kBow, kCastingDeck}, kHullPaint);
    hull.Lathe({0, kBow, kKeel}, {{kBeam, 0.0f}, {kBeam, kBowTop - kKeel}}, 6, kHullPaint);  // the rounded bow
    SolidBuilder deck;
    deck.Box({-0.3f, 2.3f, kGunwale}, {0.3f, 2.8f, 1.0f}, kDeck);  // console
    deck.Box({-0.25f, 0.5f, kGunwale}, {0.25f, 1.0f, 0.8f}, kDeck);  // seat
    SolidBuilder motor;
    motor.Box({-0.2f, kStern - 0.45f, -0.5f}, {0.2f, kStern, 0.9f}, kMotor);
    SolidBuilder collision;
    collision.Box({-kBeam, kStern - 0.45f, kKeel}, {kBeam, kBow + kBeam, kCastingDeck}, kNoMaterial);
    qvx::ShapeDesc d = StillShape("FishermansBoat",
                                  {{"Hull", hull.Desc()}, {"Deck", deck.Desc()}, {"Outboard", motor.Desc()},
                                   {"CollisionPart", collision.Desc()}},
                                  Materials({0xC02020, 0xC0C0C0, 0x202020}));  // 0xBBGGRR: blue paint
    AddMotorSequences(&d);
    return d;
}

// The wake: a fan of foam behind the stern on the water, a long one at
// level 0 and a short one for the navigation map at level 1.
qvx::ShapeDesc Wake() {
    const auto fan = [](f32 length, f32 spread) {
        SolidBuilder foam;
        constexpr f32 kStart = -0.7f;  // just behind the stern
        foam.Quad({-0.9f, kStart, 0.02f}, {0.9f, kStart, 0.02f}, {spread, kStart - length, 0.02f},
                  {-spread, kStart - length, 0.02f}, {0, 0, 1}, 0, 1, 1, true);
        return foam.Desc();
    };
    qvx::ShapeDesc d =
        LevelShape("wakeshape", {{{"Foam", fan(12.0f, 4.0f)}}, {{"FoamNear", fan(4.0f, 1.5f)}}}, Materials({0xF0F0F0}));
    AddMotorSequences(&d);
    return d;
}

// The opponents' boat: five hull colours, each at three levels (the bass
// boat's form: a hull with its raised casting deck and rounded bow, a white
// deck, the console, the seat and the black outboard; then the hull and the
// outboard alone; a flat outline for the navigation map), then the two marker
// images, an upright board each, for levels 15 and 16.
qvx::ShapeDesc OpponentBoat() {
    // 0xBBGGRR: blue (the player's paint), red, green, yellow, magenta.
    const std::vector<u32> colours = {0xC02020, 0x2020C0, 0x20A020, 0x20C0C0, 0xC020C0};
    std::vector<u32> materials = colours;
    const i32 kDeck = static_cast<i32>(materials.size());
    materials.push_back(0xE0E0E0);
    const i32 kMotor = static_cast<i32>(materials.size());
    materials.push_back(0x202020);
    const i32 kMarkerA = static_cast<i32>(materials.size());
    materials.push_back(0xFFFFFF);
    const i32 kMarkerB = static_cast<i32>(materials.size());
    materials.push_back(0xFF8000);
    // Centred on its origin as the boat's position, the bow along +y.
    constexpr f32 kStern = -2.4f, kBow = 1.9f, kBeam = 0.95f, kKeel = -0.3f;
    constexpr f32 kGunwale = 0.35f, kCastingDeck = 0.6f, kCastingDeckStart = 0.9f;
    const auto hull = [&](SolidBuilder* b, i32 paint) {
        b->Box({-kBeam, kStern, kKeel}, {kBeam, kBow, kGunwale}, paint);
        b->Box({-kBeam, kCastingDeckStart, kGunwale}, {kBeam, kBow, kCastingDeck}, paint);
        b->Lathe({0, kBow, kKeel}, {{kBeam, 0.0f}, {kBeam, kCastingDeck - kKeel}}, 6, paint);  // the rounded bow
        b->Box({-0.2f, kStern - 0.45f, -0.5f}, {0.2f, kStern, 0.9f}, kMotor);  // the outboard
    };
    std::vector<std::vector<ShapePart>> levels;
    for (i32 c = 0; c < kOpponentColours; ++c) {
        SolidBuilder near;
        hull(&near, c);
        near.Box({-0.85f, kCastingDeckStart, kCastingDeck}, {0.85f, kBow, kCastingDeck + 0.02f}, kDeck);
        near.Box({-0.3f, -0.1f, kGunwale}, {0.3f, 0.4f, 1.0f}, kDeck);  // console
        near.Box({-0.25f, -1.6f, kGunwale}, {0.25f, -1.1f, 0.8f}, kDeck);  // seat
        SolidBuilder far;
        hull(&far, c);
        SolidBuilder flat;
        flat.Quad({-kBeam, kStern, kGunwale}, {kBeam, kStern, kGunwale}, {kBeam, kBow + kBeam, kGunwale},
                  {-kBeam, kBow + kBeam, kGunwale}, {0, 0, 1}, c);
        const std::string tag = std::to_string(c);
        levels.push_back({{"HullNear" + tag, near.Desc()}});
        levels.push_back({{"HullFar" + tag, far.Desc()}});
        levels.push_back({{"HullMap" + tag, flat.Desc()}});
    }
    for (i32 m : {kMarkerA, kMarkerB}) {
        SolidBuilder board;
        board.Quad({-0.3f, 0.0f, -0.3f}, {0.3f, 0.0f, -0.3f}, {0.3f, 0.0f, 0.3f}, {-0.3f, 0.0f, 0.3f}, {0, -1, 0}, m,
                   1, 1, true);
        levels.push_back({{"Marker" + std::to_string(m - kMarkerA), board.Desc()}});
    }
    return LevelShape("multiboat", levels, Materials(materials));
}

}  // namespace

Items SampleBoatItems() {
    constexpr u32 kVersion = 8;
    return {
        {kBoatShapeName, qvx::ShapeBytes(BassBoat(), kVersion)},
        {kWakeShapeName, qvx::ShapeBytes(Wake(), kVersion)},
        {kOpponentBoatShapeName, qvx::ShapeBytes(OpponentBoat(), kVersion)},
    };
}

bool BoatShapeFiles(Items* out, std::string*) {
    for (Item& item : SampleBoatItems()) out->push_back(std::move(item));
    return true;
}

std::vector<std::string> BoatShapeMembers() { return {kBoatShapeName, kWakeShapeName, kOpponentBoatShapeName}; }

}  // namespace mkdata
