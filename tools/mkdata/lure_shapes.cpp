// The lure shapes: a body for every model and colour of the catalogue (and
// the Wacky-rigged bodies of the soft baits that take that rig), every
// trailer colour, the six rig shapes, the split-shot weight and the lure's
// surface wake. Each family has one small base body, recoloured with the
// catalogue's colour pair; every body and rig carries the node "Trailer"
// where a trailer or a soft body hangs.
#include <array>
#include <cmath>
#include <set>
#include <string>
#include <utility>

#include "mkdata/lure_pictures.h"
#include "mkdata/mkdata.h"
#include "qmt/qmt_writer.h"
#include "qvx/qvx_writer.h"
#include "sampleart/sampleart_solids.h"

namespace mkdata {

namespace {

// A copy of the catalogue's tables the shapes are named and coloured by (the
// lure catalogue lives above this builder's layer; the fishing tests check
// that the two agree).
constexpr i32 kModels = 36, kTrailers = 9, kRigs = 6, kRows = kModels + kTrailers, kVariants = 10;
constexpr char kModelCodes[kModels][12] = {
    "crnksd", "crnkmd", "crnkdd", "crnkst", "crnkkl", "toppop",
    "topmnw", "topwlk", "topprp", "topfrg", "topbuz", "topjmb",
    "jig", "jighair", "sbcrlwrm", "sbfnswrm", "sbfltwrm", "sbribwrm",
    "sbzipwrm", "sbffywrm", "sbgrub", "sbsktgrb", "sbtube", "sblzd",
    "sbcrw", "sbjerk", "spojig", "spowl", "sposkt", "spocast",
    "spncol", "spnwil", "spntan", "spn2wil", "spninline", "spntail",
};
constexpr char kTrailerCodes[kTrailers][12] = {
    "sbcrlwrm", "sbfltwrm", "sbribwrm", "sbzipwrm", "sbgrub", "sbcrw", "sbpig", "sbtwn", "sbeel",
};
constexpr char kRigNames[kRigs][12] = {
    "weightless", "splitshot", "carolina", "texas", "jighead", "wacky",
};
// Rows: the models, then the trailers.
constexpr u8 kColourCounts[kRows] = {
    10, 9, 9, 8, 9,                                     // crank baits
    8, 8, 7, 8, 7, 10, 8,                               // topwater
    10, 6,                                              // jigs
    10, 8, 9, 10, 10, 10, 8, 10, 8, 10, 9, 9,           // soft baits
    8, 6, 10, 10,                                       // spoons
    10, 10, 8, 10, 10, 8,                               // spinners
    10, 9, 10, 10, 8, 9, 9, 7, 3,                       // trailers 1..9
};
constexpr i32 kMainColours[kRows][kVariants] = {
    {10, 2, 27, 21, 4, 5, 14, 1, 25, 15},  // model 0
    {24, 13, 5, 22, 4, 11, 14, 23, 28, 0},  // model 1
    {11, 26, 17, 16, 5, 20, 19, 23, 21, 0},  // model 2
    {10, 2, 12, 16, 5, 25, 23, 29, 0, 0},  // model 3
    {24, 10, 3, 5, 12, 4, 22, 25, 14, 0},  // model 4
    {10, 13, 20, 0, 5, 20, 28, 16, 0, 0},  // model 5
    {18, 5, 12, 4, 9, 22, 25, 16, 0, 0},  // model 6
    {10, 0, 15, 23, 21, 26, 24, 0, 0, 0},  // model 7
    {0, 2, 10, 16, 15, 28, 21, 29, 0, 0},  // model 8
    {26, 6, 7, 23, 15, 28, 11, 0, 0, 0},  // model 9
    {2, 26, 28, 11, 11, 28, 26, 12, 12, 11},  // model 10
    {9, 10, 20, 25, 28, 23, 11, 12, 0, 0},  // model 11
    {26, 24, 26, 15, 6, 7, 16, 22, 24, 11},  // model 12
    {26, 6, 24, 23, 22, 21, 0, 0, 0, 0},  // model 13
    {26, 7, 27, 15, 16, 18, 6, 12, 24, 23},  // model 14
    {5, 17, 16, 24, 7, 23, 15, 13, 0, 0},  // model 15
    {11, 18, 22, 21, 27, 1, 28, 7, 8, 0},  // model 16
    {7, 7, 6, 24, 27, 26, 26, 18, 5, 23},  // model 17
    {26, 7, 23, 24, 17, 15, 5, 2, 16, 6},  // model 18
    {15, 16, 7, 13, 5, 16, 24, 4, 27, 6},  // model 19
    {10, 11, 28, 25, 7, 13, 15, 6, 0, 0},  // model 20
    {0, 13, 28, 16, 15, 7, 21, 6, 17, 26},  // model 21
    {28, 1, 15, 16, 7, 13, 27, 9, 0, 0},  // model 22
    {17, 5, 7, 26, 21, 24, 24, 4, 13, 18},  // model 23
    {26, 26, 14, 7, 20, 27, 17, 15, 22, 0},  // model 24
    {26, 5, 13, 7, 17, 25, 22, 11, 18, 0},  // model 25
    {2, 3, 11, 21, 9, 28, 23, 0, 0, 0},  // model 26
    {2, 3, 16, 25, 23, 26, 0, 0, 0, 0},  // model 27
    {10, 10, 10, 12, 12, 11, 23, 25, 28, 26},  // model 28
    {2, 3, 19, 10, 23, 22, 26, 28, 4, 25},  // model 29
    {10, 2, 28, 26, 2, 12, 28, 3, 28, 11},  // model 30
    {10, 28, 26, 11, 28, 26, 11, 25, 28, 11},  // model 31
    {10, 25, 5, 10, 24, 12, 28, 11, 0, 0},  // model 32
    {2, 10, 26, 23, 3, 11, 25, 28, 11, 5},  // model 33
    {2, 3, 29, 12, 10, 11, 9, 23, 21, 19},  // model 34
    {10, 24, 26, 2, 28, 24, 23, 29, 0, 0},  // model 35
    {26, 7, 27, 15, 16, 18, 6, 12, 24, 23},  // trailer 1
    {11, 18, 22, 21, 27, 1, 28, 7, 8, 0},  // trailer 2
    {7, 7, 6, 24, 27, 26, 26, 18, 5, 23},  // trailer 3
    {26, 7, 23, 24, 17, 15, 5, 2, 16, 6},  // trailer 4
    {10, 11, 28, 25, 7, 13, 15, 6, 0, 0},  // trailer 5
    {26, 26, 14, 7, 20, 27, 17, 15, 22, 0},  // trailer 6
    {26, 24, 17, 28, 7, 14, 6, 22, 11, 0},  // trailer 7
    {8, 26, 27, 28, 21, 1, 6, 0, 0, 0},  // trailer 8
    {26, 27, 28, 0, 0, 0, 0, 0, 0, 0},  // trailer 9
};
constexpr i32 kSecondColours[kRows][kVariants] = {
    {24, 10, 19, 12, 16, 2, 6, 23, 21, 20},  // model 0
    {11, 5, 27, 21, 8, 13, 22, 26, 25, 0},  // model 1
    {24, 5, 18, 21, 4, 5, 14, 2, 22, 0},  // model 2
    {2, 5, 19, 15, 1, 21, 26, 28, 0, 0},  // model 3
    {2, 27, 11, 20, 3, 5, 23, 16, 8, 0},  // model 4
    {24, 2, 19, 18, 8, 26, 11, 21, 0, 0},  // model 5
    {15, 24, 3, 7, 11, 18, 16, 13, 0, 0},  // model 6
    {1, 3, 5, 2, 25, 27, 13, 0, 0, 0},  // model 7
    {23, 26, 18, 8, 4, 25, 27, 22, 0, 0},  // model 8
    {21, 22, 8, 22, 16, 28, 23, 0, 0, 0},  // model 9
    {8, 10, 2, 28, 11, 25, 24, 26, 28, 28},  // model 10
    {5, 2, 19, 25, 21, 26, 23, 22, 0, 0},  // model 11
    {26, 26, 21, 15, 6, 7, 13, 6, 24, 11},  // model 12
    {27, 19, 2, 25, 22, 28, 0, 0, 0, 0},  // model 13
    {26, 14, 1, 23, 8, 17, 5, 7, 27, 13},  // model 14
    {6, 18, 5, 27, 7, 3, 8, 13, 0, 0},  // model 15
    {11, 18, 23, 21, 27, 24, 16, 6, 13, 0},  // model 16
    {8, 22, 5, 27, 16, 23, 24, 28, 10, 23},  // model 17
    {26, 28, 26, 18, 27, 23, 13, 24, 8, 14},  // model 18
    {5, 28, 14, 8, 20, 7, 2, 1, 18, 6},  // model 19
    {8, 1, 0, 10, 20, 2, 23, 14, 0, 0},  // model 20
    {2, 8, 25, 10, 16, 3, 7, 5, 27, 24},  // model 21
    {10, 5, 23, 19, 14, 8, 26, 2, 0, 0},  // model 22
    {23, 3, 16, 28, 20, 29, 26, 0, 10, 12},  // model 23
    {24, 28, 6, 7, 21, 24, 16, 22, 7, 0},  // model 24
    {26, 26, 2, 14, 23, 16, 21, 1, 29, 0},  // model 25
    {10, 12, 24, 19, 5, 5, 20, 1, 0, 0},  // model 26
    {10, 12, 5, 25, 11, 27, 0, 0, 0, 0},  // model 27
    {11, 26, 22, 28, 6, 23, 22, 21, 11, 24},  // model 28
    {10, 12, 20, 24, 11, 26, 11, 18, 5, 22},  // model 29
    {11, 7, 2, 10, 21, 21, 3, 26, 28, 11},  // model 30
    {11, 10, 2, 3, 12, 12, 12, 12, 21, 2},  // model 31
    {11, 2, 10, 2, 5, 21, 28, 2, 0, 0},  // model 32
    {24, 11, 2, 12, 1, 28, 3, 21, 1, 6},  // model 33
    {5, 20, 18, 26, 21, 11, 5, 20, 17, 27},  // model 34
    {2, 2, 10, 28, 10, 28, 1, 26, 0, 0},  // model 35
    {26, 14, 1, 23, 8, 17, 5, 7, 27, 13},  // trailer 1
    {11, 18, 23, 21, 27, 24, 16, 6, 13, 0},  // trailer 2
    {8, 22, 5, 27, 16, 23, 24, 28, 10, 23},  // trailer 3
    {26, 28, 26, 18, 27, 23, 13, 24, 8, 14},  // trailer 4
    {8, 1, 0, 10, 20, 2, 23, 14, 0, 0},  // trailer 5
    {24, 28, 6, 7, 21, 24, 16, 22, 7, 0},  // trailer 6
    {26, 26, 27, 26, 8, 19, 6, 20, 11, 0},  // trailer 7
    {7, 17, 24, 25, 12, 11, 22, 0, 0, 0},  // trailer 8
    {27, 11, 29, 0, 0, 0, 0, 0, 0, 0},  // trailer 9
};
// The soft baits (models 14..25) that take the Wacky rig.
constexpr u8 kWackySoftBaits[12] = {1, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};

constexpr u32 kLitColour = 0x202;
constexpr u32 kVersion = 8;

// The catalogue's colour indices 0..29 as 0xBBGGRR.
constexpr std::array<u32, 30> kColourRgb = {
    0x202020, 0xF0F0F0, 0xC0C0C0, 0x2020C0, 0x20A0E0, 0x20E0E0, 0x20C020, 0x206020, 0xC06020, 0x802020,
    0x802080, 0xC080E0, 0x4080A0, 0x205080, 0x80C0C0, 0x40A080, 0x6080C0, 0xA0A040, 0x404080, 0xE0C080,
    0x60E0A0, 0x3060A0, 0x8080FF, 0x40FF80, 0xFF8040, 0x907050, 0x50A0F0, 0x30D0B0, 0xB0B0B0, 0x505050,
};

std::vector<u8> Colours(u32 first, u32 second) {
    std::vector<qmt::Record> records;
    for (u32 rgb : {first, second}) {
        qmt::Record r;
        r.flags = kLitColour;
        r.rgb = rgb;
        records.push_back(r);
    }
    return qmt::Build(qmt::List{4, 2, 1, std::move(records)});
}

u32 ColourRgb(i32 index) {
    return index >= 0 && index < 30 ? kColourRgb[static_cast<std::size_t>(index)] : 0x808080;
}

// The base bodies, about 0.1 m long along +y with the tail at -y: material
// 0 the main colour, 1 the second; the "Trailer" node sits at the tail.
enum class Body { kCrank, kTopwater, kJig, kSoft, kSpoon, kSpinner, kWacky };

// The family of a model, as the catalogue groups them.
i32 FamilyOf(i32 model) {
    if (model < 5) return 0;
    if (model < 12) return 1;
    if (model < 14) return 2;
    if (model < 26) return 3;
    if (model < 30) return 4;
    return 5;
}

Body BodyOfFamily(i32 family) {
    switch (family) {
    case 0: return Body::kCrank;
    case 1: return Body::kTopwater;
    case 2: return Body::kJig;
    case 3: return Body::kSoft;
    case 4: return Body::kSpoon;
    default: return Body::kSpinner;
    }
}

// The body's parts: "Body" (material 0 and, for a few, 1), "Detail" and
// the "Trailer" node at the tail.
std::vector<ShapePart> BodyParts(Body body) {
    SolidBuilder hull;
    SolidBuilder detail;
    switch (body) {
    case Body::kCrank:
        hull.Box({-0.012f, -0.04f, -0.012f}, {0.012f, 0.04f, 0.012f}, 0);
        detail.Box({-0.008f, 0.04f, -0.02f}, {0.008f, 0.05f, -0.004f}, 1);  // the lip
        break;
    case Body::kTopwater:
        hull.Box({-0.012f, -0.05f, -0.012f}, {0.012f, 0.05f, 0.012f}, 0);
        detail.Box({-0.013f, 0.03f, -0.013f}, {0.013f, 0.05f, 0.013f}, 1);
        break;
    case Body::kJig:
        hull.Box({-0.01f, 0.01f, -0.01f}, {0.01f, 0.03f, 0.01f}, 0);
        detail.Box({-0.012f, -0.04f, -0.012f}, {0.012f, 0.01f, 0.012f}, 1);  // the skirt
        break;
    case Body::kSoft:
        hull.Box({-0.006f, -0.05f, -0.006f}, {0.006f, 0.05f, 0.006f}, 0);
        detail.Box({-0.002f, -0.07f, -0.008f}, {0.002f, -0.05f, 0.008f}, 1);  // the tail
        break;
    case Body::kWacky:  // hooked in the middle: bent into a shallow V
        hull.Box({-0.006f, -0.05f, -0.006f}, {0.006f, 0.0f, 0.006f}, 0);
        detail.Box({-0.006f, 0.0f, -0.006f}, {0.006f, 0.05f, 0.006f}, 1);
        break;
    case Body::kSpoon:
        hull.Box({-0.015f, -0.04f, -0.002f}, {0.015f, 0.04f, 0.002f}, 0);
        detail.Box({-0.01f, -0.03f, -0.003f}, {0.01f, 0.03f, -0.002f}, 1);
        break;
    case Body::kSpinner:
        hull.Box({-0.004f, -0.03f, -0.004f}, {0.004f, 0.04f, 0.004f}, 0);
        detail.Box({0.004f, 0.0f, -0.01f}, {0.006f, 0.04f, 0.01f}, 1);  // the blade
        break;
    }
    SolidBuilder tail;
    tail.Box({-0.001f, -0.052f, -0.001f}, {0.001f, -0.05f, 0.001f}, 1);
    return {{"Body", hull.Desc()}, {"Detail", detail.Desc()}, {"Trailer", tail.Desc()}};
}

LureFigure Figure(Body body, u32 main, u32 second) { return {BodyParts(body), main, second}; }

// A rotation of `angle` radians about the lure's long axis (y).
qvx::Transform Roll(f64 angle) {
    qvx::Transform t;
    t.rotation[1] = static_cast<i16>(std::lround(std::sin(angle * 0.5) * 32767.0));
    t.rotation[3] = static_cast<i16>(std::lround(std::cos(angle * 0.5) * 32767.0));
    return t;
}

// Adds to sequence `sequence` a track on `node` that runs through the roll
// angles at evenly spaced keys (the first key at 0, the last at 1).
void AddRollTrack(qvx::ShapeDesc* d, i16 sequence, i16 node, const std::vector<f64>& angles) {
    constexpr u16 kVisible = 0x8000;  // a key shows its node while the sequence plays
    const i16 firstKey = static_cast<i16>(d->keyframes.size());
    const i16 keys = static_cast<i16>(angles.size());
    for (i16 k = 0; k < keys; ++k) {
        const u16 transform = static_cast<u16>(d->transforms.size());
        d->transforms.push_back(Roll(angles[static_cast<std::size_t>(k)]));
        const f32 at = keys > 1 ? static_cast<f32>(k) / static_cast<f32>(keys - 1) : 0.0f;
        d->keyframes.push_back({at, transform, kVisible});
    }
    // A node's tracks lie next to each other in the sub-sequence list.
    const i16 index = static_cast<i16>(d->subSequences.size());
    d->subSequences.push_back(qvx::SubSequence{sequence, keys, firstKey});
    qvx::Node& n = d->nodes[static_cast<std::size_t>(node)];
    if (n.subSequenceCount == 0) n.firstSubSequence = index;
    ++n.subSequenceCount;
}

// A lure's body with its two motions: sequence 0 "Swim", played while it is
// pulled through the water, rocks the body from side to side (and spins a
// spinner's blade); sequence 1 "Rest", while it hangs or sinks, holds it
// still.
qvx::ShapeDesc BodyShape(const LureFigure& figure, bool blade = false) {
    qvx::ShapeDesc d = StillShape("Lure", figure.parts, Colours(figure.main, figure.second));
    constexpr f64 kRock = 0.35, kPi = 3.14159265358979323846;
    for (const char* name : {"Swim", "Rest"}) {
        qvx::Sequence q;
        q.name = static_cast<i32>(d.names.size());
        q.cyclic = 1;
        q.duration = std::string(name) == "Swim" ? 0.5f : 1.0f;
        d.names.push_back(name);
        d.sequences.push_back(q);
    }
    // Nodes: 0 the root, then one per part in order ("Body", "Detail", "Trailer").
    AddRollTrack(&d, 0, 0, {0.0, kRock, 0.0, -kRock, 0.0});
    AddRollTrack(&d, 1, 0, {0.0});
    if (blade && d.nodes.size() > 2) AddRollTrack(&d, 0, 2, {0.0, kPi * 0.5, kPi, kPi * 1.5, kPi * 2.0});
    return d;
}

// A rig: a hook shank and its weight; the soft body hangs at "Trailer".
qvx::ShapeDesc RigShape(i32 rig) {
    SolidBuilder shank;
    shank.Box({-0.001f, -0.02f, -0.001f}, {0.001f, 0.02f, 0.001f}, 0);
    SolidBuilder weight;
    const f32 w = rig == 1 || rig == 6 ? 0.001f : 0.005f;  // weightless and wacky: no lead to speak of
    weight.Box({-w, 0.02f, -w}, {w, 0.02f + 2 * w, w}, 1);
    SolidBuilder trailer;
    trailer.Box({-0.001f, -0.022f, -0.001f}, {0.001f, -0.02f, 0.001f}, 0);
    return StillShape("Rig", {{"Hook", shank.Desc()}, {"Weight", weight.Desc()}, {"Trailer", trailer.Desc()}},
                      Colours(0xB0B0B0, 0x404040));
}

qvx::ShapeDesc SplitShot() {
    SolidBuilder shot;
    shot.Box({-0.003f, -0.003f, -0.003f}, {0.003f, 0.003f, 0.003f}, 0);
    return StillShape("SoloSplitShot", {{"Shot", shot.Desc()}}, Colours(0x505050, 0x505050));
}

// The surface wake: a flat V behind the lure, one looping sequence 0.
qvx::ShapeDesc Wake(u32 water) {
    SolidBuilder wake;
    wake.Disc({0, -0.15f, 0.002f}, 0.15f, 8, 0);
    qvx::ShapeDesc d = StillShape("Wake", {{"Vee", wake.Desc()}}, Colours(water, water));
    d.sequences = {qvx::Sequence{0, 0, 1.0f, 0, 0, 0, 0, 0}};
    return d;
}

LureFigure ModelFigure(i32 model, i32 colour) {
    return Figure(BodyOfFamily(FamilyOf(model)), ColourRgb(kMainColours[model][colour]),
                  ColourRgb(kSecondColours[model][colour]));
}

LureFigure TrailerFigure(i32 row, i32 colour) {
    return Figure(Body::kSoft, ColourRgb(kMainColours[row][colour]), ColourRgb(kSecondColours[row][colour]));
}

std::string Numbered(const char* stem, const char* middle, i32 variant) {
    const i32 n = variant + 1;
    return std::string(stem) + middle + static_cast<char>('0' + n / 10 % 10) + static_cast<char>('0' + n % 10) + ".qvx";
}

}  // namespace

Items SampleLureItems() {
    Items items;
    std::set<std::string> made;
    const auto add = [&](std::string name, const qvx::ShapeDesc& d) {
        if (made.insert(name).second) items.push_back({std::move(name), qvx::ShapeBytes(d, kVersion)});
    };
    for (i32 model = 0; model < kModels; ++model) {
        const char* code = kModelCodes[model];
        const i32 family = FamilyOf(model);
        const bool wacky = family == 3 && kWackySoftBaits[model - 14] != 0;
        for (i32 c = 0; c < kColourCounts[model]; ++c) {
            const LureFigure figure = ModelFigure(model, c);
            add(Numbered(code, "", c), BodyShape(figure, family == 5));
            if (wacky) add(Numbered(code, "wcky", c), BodyShape(Figure(Body::kWacky, figure.main, figure.second)));
        }
    }
    // Trailer stems the soft baits share keep the model's bodies.
    for (i32 t = 0; t < kTrailers; ++t) {
        const i32 row = kModels + t;
        for (i32 c = 0; c < kColourCounts[row]; ++c)
            add(Numbered(kTrailerCodes[t], "", c), BodyShape(TrailerFigure(row, c)));
    }
    for (i32 rig = 1; rig <= kRigs; ++rig) add(std::string(kRigNames[rig - 1]) + ".qvx", RigShape(rig));
    add("SoloSplitShot.qvx", SplitShot());
    for (const auto& [suffix, water] : {std::pair<const char*, u32>{"", 0xC8A078}, {"g", 0x70A060}, {"b", 0x4070A0}})
        add(std::string("drag05") + suffix + "@.qvx", Wake(water));
    return items;
}

bool LureShapeFiles(Items* out, std::string*) {
    for (Item& item : SampleLureItems()) out->push_back(std::move(item));
    return true;
}

std::vector<LureFigure> LureFigures() {
    std::vector<LureFigure> figures;
    for (i32 model = 0; model < kModels; ++model)
        for (i32 c = 0; c < kColourCounts[model]; ++c) figures.push_back(ModelFigure(model, c));
    return figures;
}

std::vector<LureFigure> TrailerFigures() {
    std::vector<LureFigure> figures(1);  // no trailer: nothing to draw
    for (i32 t = 0; t < kTrailers; ++t)
        for (i32 c = 0; c < kColourCounts[kModels + t]; ++c) figures.push_back(TrailerFigure(kModels + t, c));
    return figures;
}

std::vector<std::string> LureShapeMembers() {
    std::vector<std::string> names;
    for (const Item& item : SampleLureItems()) names.push_back(item.name);
    return names;
}

}  // namespace mkdata
