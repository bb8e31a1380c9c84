// The fish shapes and their shadows: a few body forms (bass, panfish, pike,
// trout, catfish, perch) built from tapering boxes, each species' files
// recoloured and proportioned from one of them, every fish with its tail on
// a node of its own and three sequences (0 still, 1 swim, 2 burst); and the
// seven flat shadows.
#include <cmath>
#include <string>
#include <utility>

#include "mkdata/mkdata.h"
#include "qmt/qmt_writer.h"
#include "qvx/qvx_writer.h"
#include "sampleart/sampleart_solids.h"

namespace mkdata {

namespace {

constexpr u32 kVersion = 8;
constexpr u32 kLitColour = 0x202;
constexpr u16 kVisible = 0x8000;  // a key shows its node while the sequence plays

enum class Form { kBass, kPanfish, kPike, kTrout, kCatfish, kPerch };

// One species file: its body form, depth and width of the body against its
// length, and the colours of back, belly and fins (0xBBGGRR).
struct FishLook {
    const char* file;
    Form form;
    f32 depth;
    f32 width;
    u32 back, belly, fin;
};

// Every file the species table names, once (the size classes of a species
// that has three files grow a little deeper).
constexpr FishLook kLooks[] = {
    {"largemth1.qvx", Form::kBass, 0.24f, 0.12f, 0x3A6A3C, 0xB8D8D0, 0x2A4A30},
    {"largemth2.qvx", Form::kBass, 0.26f, 0.13f, 0x3A6A3C, 0xB8D8D0, 0x2A4A30},
    {"largemth3.qvx", Form::kBass, 0.28f, 0.14f, 0x3A6A3C, 0xB8D8D0, 0x2A4A30},
    {"smllmth1.qvx", Form::kBass, 0.22f, 0.11f, 0x305878, 0xA8C8D8, 0x284860},
    {"smllmth2.qvx", Form::kBass, 0.24f, 0.12f, 0x305878, 0xA8C8D8, 0x284860},
    {"smllmth3.qvx", Form::kBass, 0.26f, 0.13f, 0x305878, 0xA8C8D8, 0x284860},
    {"whitebass.qvx", Form::kPanfish, 0.30f, 0.10f, 0x807870, 0xE8E8E8, 0x686060},
    {"rainbowt.qvx", Form::kTrout, 0.20f, 0.10f, 0x607850, 0xC8B8F0, 0x8080C0},
    {"nthrnpke.qvx", Form::kPike, 0.13f, 0.09f, 0x3C6840, 0xC0E0E0, 0x305838},
    {"chainpck.qvx", Form::kPike, 0.13f, 0.08f, 0x386050, 0xB8D8D0, 0x304838},
    {"whitecrp.qvx", Form::kPanfish, 0.38f, 0.10f, 0x788070, 0xE0E8E8, 0x606858},
    {"blackcrappie.qvx", Form::kPanfish, 0.40f, 0.10f, 0x404838, 0xC8D0C8, 0x303828},
    {"whiterockb1.qvx", Form::kTrout, 0.24f, 0.11f, 0x706860, 0xE8E8E8, 0x585050},
    {"whiterockb2.qvx", Form::kTrout, 0.26f, 0.12f, 0x706860, 0xE8E8E8, 0x585050},
    {"whiterockb3.qvx", Form::kTrout, 0.28f, 0.13f, 0x706860, 0xE8E8E8, 0x585050},
    {"channelc.qvx", Form::kCatfish, 0.16f, 0.14f, 0x687070, 0xD8E0E0, 0x505858},
    {"bluecat.qvx", Form::kCatfish, 0.17f, 0.15f, 0x907060, 0xE0E0E0, 0x705850},
    {"bluegill.qvx", Form::kPanfish, 0.48f, 0.09f, 0x605838, 0x4890D8, 0x483820},
    {"greensun.qvx", Form::kPanfish, 0.42f, 0.10f, 0x486848, 0x58A8D0, 0x385038},
    {"redear.qvx", Form::kPanfish, 0.45f, 0.09f, 0x587048, 0x60A8E0, 0x2020A0},
    {"flathead.qvx", Form::kCatfish, 0.14f, 0.18f, 0x306080, 0xB0D0E0, 0x284860},
    {"pumpkin.qvx", Form::kPanfish, 0.46f, 0.09f, 0x508060, 0x40A0F0, 0x404880},
    {"striped1.qvx", Form::kTrout, 0.22f, 0.11f, 0x685850, 0xF0F0F0, 0x504840},
    {"striped2.qvx", Form::kTrout, 0.24f, 0.12f, 0x685850, 0xF0F0F0, 0x504840},
    {"striped3.qvx", Form::kTrout, 0.26f, 0.13f, 0x685850, 0xF0F0F0, 0x504840},
    {"walleye.qvx", Form::kPerch, 0.18f, 0.10f, 0x407890, 0xD0E8F0, 0x305868},
    {"redbreast.qvx", Form::kPanfish, 0.42f, 0.09f, 0x506858, 0x3060E0, 0x304838},
    {"whitecat.qvx", Form::kCatfish, 0.16f, 0.14f, 0x808888, 0xF0F0F0, 0x606868},
    {"yllwprch.qvx", Form::kPerch, 0.22f, 0.09f, 0x30A0B8, 0xC0F0F0, 0x2070D0},
    {"whiteperch.qvx", Form::kPerch, 0.26f, 0.09f, 0x889088, 0xE8F0E8, 0x687068},
    {"spotted1.qvx", Form::kBass, 0.23f, 0.11f, 0x407058, 0xC0D8D0, 0x305040},
    {"spotted2.qvx", Form::kBass, 0.25f, 0.12f, 0x407058, 0xC0D8D0, 0x305040},
    {"spotted3.qvx", Form::kBass, 0.27f, 0.13f, 0x407058, 0xC0D8D0, 0x305040},
    {"rockbass.qvx", Form::kPanfish, 0.40f, 0.11f, 0x384850, 0x90A8C0, 0x2828A0},
    {"sauger.qvx", Form::kPerch, 0.17f, 0.09f, 0x507080, 0xD0E0E8, 0x384858},
    {"musklnge.qvx", Form::kPike, 0.14f, 0.10f, 0x587060, 0xD0E0D8, 0x485848},
    {"tigermsk.qvx", Form::kPike, 0.14f, 0.10f, 0x508070, 0xD8E8E0, 0x405848},
    {"brwnbull.qvx", Form::kCatfish, 0.17f, 0.14f, 0x304050, 0x90B0C0, 0x203038},
    {"brwntrt.qvx", Form::kTrout, 0.20f, 0.10f, 0x3870A0, 0xB0D8F0, 0x305078},
    {"atsalmon.qvx", Form::kTrout, 0.21f, 0.10f, 0x706050, 0xF0F0F0, 0x584838},
    {"lketrout.qvx", Form::kTrout, 0.19f, 0.10f, 0x586050, 0xD0E0E0, 0x404838},
    {"lkewhite.qvx", Form::kTrout, 0.22f, 0.09f, 0x909088, 0xF0F0F0, 0x707068},
    {"sacmntop.qvx", Form::kPanfish, 0.42f, 0.10f, 0x586068, 0xC8D0D8, 0x404850},
};

// The shadows: a dark flat oval, its width against its length by the form.
struct ShadowLook {
    const char* file;
    f32 width;
};
constexpr ShadowLook kShadows[] = {
    {"shadow.qvx", 0.26f},     {"shadowMusk.qvx", 0.14f}, {"shadowWalleye.qvx", 0.18f}, {"shadowCat.qvx", 0.22f},
    {"shadowSlmn.qvx", 0.20f}, {"shadowSun.qvx", 0.45f},  {"shadowWhtBass.qvx", 0.30f},
};

std::vector<u8> Colours(std::vector<u32> rgbs) {
    std::vector<qmt::Record> records;
    for (u32 rgb : rgbs) {
        qmt::Record r;
        r.flags = kLitColour;
        r.rgb = rgb;
        records.push_back(r);
    }
    const u32 count = static_cast<u32>(records.size());
    return qmt::Build(qmt::List{4, count, 1, std::move(records)});
}

// A turn of `angle` radians about z (the fish's yaw) with its pivot at `at`.
qvx::Transform Yaw(f64 angle, Point3F at) {
    qvx::Transform t;
    t.rotation[2] = static_cast<i16>(std::lround(std::sin(angle / 2) * 32767));
    t.rotation[3] = static_cast<i16>(std::lround(std::cos(angle / 2) * 32767));
    t.translation[0] = at.x;
    t.translation[1] = at.y;
    t.translation[2] = at.z;
    return t;
}

// The body of length 1 m along +y (head forward), centred on the origin:
// three boxes tapering toward the tail, the form giving the profile.
void Body(SolidBuilder* back, SolidBuilder* belly, SolidBuilder* fins, const FishLook& look) {
    const f32 d = look.depth, w = look.width;
    // Shares of depth (head, middle, rear) and the head's length, by form.
    f32 head = 0.8f, rear = 0.55f, headLength = 0.25f, flat = 1.0f;
    switch (look.form) {
    case Form::kPanfish: head = 0.75f; rear = 0.5f; headLength = 0.2f; break;
    case Form::kPike: head = 0.7f; rear = 0.85f; headLength = 0.3f; break;
    case Form::kTrout: head = 0.8f; rear = 0.6f; break;
    case Form::kCatfish: head = 0.9f; rear = 0.5f; headLength = 0.22f; flat = 1.3f; break;
    case Form::kPerch: head = 0.75f; rear = 0.6f; headLength = 0.28f; break;
    case Form::kBass: break;
    }
    const f32 half = d * 0.5f;
    // The body's upper (back) and lower (belly) halves.
    back->Box({-w * 0.5f * flat, 0.5f - headLength, 0.0f}, {w * 0.5f * flat, 0.5f, half * head}, 0);
    back->Box({-w * 0.5f, -0.1f, 0.0f}, {w * 0.5f, 0.5f - headLength, half}, 0);
    back->Box({-w * 0.35f, -0.35f, 0.0f}, {w * 0.35f, -0.1f, half * rear}, 0);
    belly->Box({-w * 0.5f * flat, 0.5f - headLength, -half * head}, {w * 0.5f * flat, 0.5f, 0.0f}, 1);
    belly->Box({-w * 0.5f, -0.1f, -half}, {w * 0.5f, 0.5f - headLength, 0.0f}, 1);
    belly->Box({-w * 0.35f, -0.35f, -half * rear}, {w * 0.35f, -0.1f, 0.0f}, 1);
    // A dorsal fin on the back.
    fins->Quad({0, 0.2f, half}, {0, -0.15f, half}, {0, -0.1f, half + d * 0.3f}, {0, 0.15f, half + d * 0.3f},
               {1, 0, 0}, 2, 1, 1, true);
}

// Adds a sequence (not cyclic, stored duration 1) in which the tail's node
// runs through the turns at evenly spaced keys.
void AddTailSequence(qvx::ShapeDesc* d, i32 tailNode, const std::string& name, const std::vector<f64>& turns) {
    const i16 sequence = static_cast<i16>(d->sequences.size());
    const i32 nameIndex = static_cast<i32>(d->names.size());
    d->names.push_back(name);
    qvx::Sequence q;
    q.name = nameIndex;
    q.duration = 1.0f;
    d->sequences.push_back(q);
    const i16 firstKey = static_cast<i16>(d->keyframes.size());
    const i16 keys = static_cast<i16>(turns.size());
    for (i16 k = 0; k < keys; ++k) {
        const u16 transform = static_cast<u16>(d->transforms.size());
        d->transforms.push_back(Yaw(turns[static_cast<std::size_t>(k)], {0, -0.35f, 0}));
        const f32 at = keys > 1 ? static_cast<f32>(k) / static_cast<f32>(keys - 1) : 0.0f;
        d->keyframes.push_back({at, transform, kVisible});
    }
    d->subSequences.push_back(qvx::SubSequence{sequence, keys, firstKey});
    qvx::Node& node = d->nodes[static_cast<std::size_t>(tailNode)];
    if (node.subSequenceCount == 0) node.firstSubSequence = static_cast<i16>(d->subSequences.size() - 1);
    ++node.subSequenceCount;
}

qvx::ShapeDesc FishShape(const FishLook& look) {
    SolidBuilder back, belly, fins, tail;
    Body(&back, &belly, &fins, look);
    // The tail fin hangs on its own node, pivoting at the body's end (y = -0.35).
    const f32 spread = look.depth * 0.45f;
    tail.Quad({0, 0, 0}, {0, -0.15f, -spread}, {0, -0.12f, 0}, {0, -0.15f, spread}, {1, 0, 0}, 2, 1, 1, true);
    qvx::ShapeDesc d = StillShape("Fish",
                                  {{"Back", back.Desc()}, {"Belly", belly.Desc()}, {"Fins", fins.Desc()},
                                   {"Tail", tail.Desc()}},
                                  Colours({look.back, look.belly, look.fin}));
    // The box and sphere were taken from the tail's points about its pivot:
    // the tail reaches 0.15 m behind the body's end, so the fish is 1 m long.
    d.boundsMin[1] = -0.5f;
    d.centre[1] = (d.boundsMin[1] + d.boundsMax[1]) * 0.5f;
    const f32 hx = (d.boundsMax[0] - d.boundsMin[0]) * 0.5f, hy = (d.boundsMax[1] - d.boundsMin[1]) * 0.5f;
    const f32 hz = (d.boundsMax[2] - d.boundsMin[2]) * 0.5f;
    d.radius = std::sqrt(hx * hx + hy * hy + hz * hz);
    // Parts: 1 Back, 2 Belly, 3 Fins, 4 Tail, placed at the pivot.
    constexpr i32 kTailNode = 4;
    const i16 rest = static_cast<i16>(d.transforms.size());
    d.transforms.push_back(Yaw(0, {0, -0.35f, 0}));
    d.nodes[kTailNode].defaultTransform = rest;
    // The tail is straight at the middle of each sequence; the swim's ends
    // are wide so that the swing about the middle shows.
    AddTailSequence(&d, kTailNode, "Still", {-0.12, 0.12, -0.12, 0.12, -0.12});
    AddTailSequence(&d, kTailNode, "Swim", {-1.2, 0.0, 1.2});
    AddTailSequence(&d, kTailNode, "Burst", {0.0, -0.6, 0.6, 0.0});
    return d;
}

// A flat oval on the water, 1 m long, seen from above.
qvx::ShapeDesc ShadowShape(const ShadowLook& look) {
    SolidBuilder oval;
    constexpr i32 kSteps = 12;
    constexpr f32 kTurn = 6.2831853f;
    for (i32 i = 0; i < kSteps; ++i) {
        const f32 a = kTurn * static_cast<f32>(i) / kSteps, b = kTurn * static_cast<f32>(i + 1) / kSteps;
        const Point3F p{std::sin(a) * look.width * 0.5f, std::cos(a) * 0.5f, 0.0f};
        const Point3F q{std::sin(b) * look.width * 0.5f, std::cos(b) * 0.5f, 0.0f};
        oval.Triangle({0, 0, 0}, p, q, {0.5f, 0.5f}, {0.5f, 0.0f}, {0.5f, 0.0f}, {0, 0, 1}, 0);
    }
    return StillShape("Shadow", {{"Shadow", oval.Desc()}}, Colours({0x182020}));
}

}  // namespace

Items SampleFishItems() {
    Items items;
    for (const FishLook& look : kLooks) items.push_back({look.file, qvx::ShapeBytes(FishShape(look), kVersion)});
    for (const ShadowLook& look : kShadows) items.push_back({look.file, qvx::ShapeBytes(ShadowShape(look), kVersion)});
    return items;
}

bool FishShapeFiles(Items* out, std::string*) {
    for (Item& item : SampleFishItems()) out->push_back(std::move(item));
    return true;
}

std::vector<std::string> FishShapeMembers() {
    std::vector<std::string> names;
    for (const FishLook& look : kLooks) names.push_back(look.file);
    for (const ShadowLook& look : kShadows) names.push_back(look.file);
    return names;
}

}  // namespace mkdata
