// The angler: the 37 pose shapes of "Motion.vol" (a stick body with the
// rod's attachment boxes "Pole Box One" and "Pole Box Two" and the landed
// fish's place "FishHead"; sequence 0 swings the rod box through the pose)
// and the four motion files of "Motion.gsv", stick figures drawn with lines
// that carry every tag the angler reads.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <utility>

#include "gsa/gsa_writer.h"
#include "mkdata/mkdata.h"
#include "qmt/qmt_writer.h"
#include "qvx/qvx_writer.h"
#include "sampleart/sampleart_solids.h"

namespace mkdata {

namespace {

constexpr u16 kVisible = 0x8000;
constexpr u32 kLitColour = 0x202;

// Frames of the motions: a cast pose runs 40 frames (past the longest
// gesture hold frame, 32), a reel pose 8, the fish hold 30, the head turn 9.
constexpr i32 kCastFrames = 40, kReelFrames = 8, kHoldFrames = 30, kHeadFrames = 9;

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

qvx::Transform At(Point3F p) {
    qvx::Transform t;
    t.translation[0] = p.x;
    t.translation[1] = p.y;
    t.translation[2] = p.z;
    return t;
}

// A pose shape: the body, the two rod boxes and the fish's head place. The
// aim box swings from `from` to `to` (offsets from its rest) over `frames`
// frames of sequence 0.
qvx::ShapeDesc PoseShape(const std::string& name, f32 frames, Point3F from, Point3F to) {
    SolidBuilder body, base, aim, head;
    body.Box({-0.15f, -0.1f, 0.0f}, {0.15f, 0.1f, 1.2f}, 0);
    base.Box({0.2f, 0.2f, 0.9f}, {0.24f, 0.24f, 0.94f}, 1);
    aim.Box({0.2f, 0.9f, 1.3f}, {0.24f, 0.94f, 1.34f}, 1);
    head.Box({-0.05f, 0.5f, 1.0f}, {0.05f, 0.6f, 1.1f}, 2);
    qvx::ShapeDesc d = StillShape(name, {{"Body", body.Desc()}, {"Pole Box One", base.Desc()},
                                         {"Pole Box Two", aim.Desc()}, {"FishHead", head.Desc()}},
                                  Colours({0x3050A0, 0x202020, 0x40A040}));
    // Part 3 (the aim box) runs through three poses.
    const i16 first = static_cast<i16>(d.transforms.size());
    const Point3F mid{(from.x + to.x) * 0.5f, (from.y + to.y) * 0.5f + 0.2f, (from.z + to.z) * 0.5f + 0.3f};
    for (const Point3F& p : {from, mid, to}) d.transforms.push_back(At(p));
    // A looping sequence runs one mark a frame: its duration counts frames.
    const i32 marks = static_cast<i32>(frames);
    d.sequences = {qvx::Sequence{0, 1, frames, 0, marks, static_cast<i32>(d.marks.size()), 0, 0}};
    for (i32 m = 0; m < marks; ++m) {
        const f32 t = static_cast<f32>(m) / frames;
        qvx::Mark mark;
        std::memcpy(&mark.words[0], &t, sizeof t);
        d.marks.push_back(mark);
    }
    d.subSequences = {qvx::SubSequence{0, 3, 0}};
    for (i16 k = 0; k < 3; ++k)
        d.keyframes.push_back({static_cast<f32>(k) * 0.5f, static_cast<u16>(first + k), kVisible});
    d.nodes[3].subSequenceCount = 1;
    d.nodes[3].firstSubSequence = 0;
    return d;
}

constexpr const char* kCastNames[7] = {"Flip", "Underhand", "Pitch", "Skip", "Sidearm", "Overhand", "Twohand"};
constexpr const char* kHeights[3] = {"B", "M", "T"};
constexpr const char* kSweeps[5] = {"L2", "L", "C", "R", "R2"};

Items AnglerShapeItems() {
    constexpr u32 kVersion = 8;
    Items items;
    const char* sides[3] = {"L", "C", "R"};
    for (i32 s = 0; s < 3; ++s) {
        for (i32 t = 0; t < 7; ++t) {
            const f32 lean = 0.1f * static_cast<f32>(s - 1);
            const std::string name = std::string(sides[s]) + kCastNames[t];
            items.push_back({name + ".qvx", qvx::ShapeBytes(PoseShape(name, static_cast<f32>(kCastFrames),
                                                                      {lean, -0.8f, 0.3f}, {lean, 0.2f, -0.2f}),
                                                            kVersion)});
        }
    }
    for (i32 h = 0; h < 3; ++h) {
        for (i32 w = 0; w < 5; ++w) {
            const std::string name = std::string(kHeights[h]) + kSweeps[w] + "Reel";
            const Point3F at{0.1f * static_cast<f32>(w - 2), 0, 0.15f * static_cast<f32>(h - 1)};
            items.push_back({name + ".qvx", qvx::ShapeBytes(PoseShape(name, static_cast<f32>(kReelFrames), at, at),
                                                            kVersion)});
        }
    }
    items.push_back({"FishPick.qvx", qvx::ShapeBytes(PoseShape("FishPick", static_cast<f32>(kHoldFrames),
                                                               {0, -0.2f, 0}, {0, -0.2f, 0.2f}),
                                                     kVersion)});
    return items;
}

// ---- motion files ----------------------------------------------------------------------------

// A stick figure in a 640 x 480 frame, standing on the bottom centre; the
// rod arm points at `armAngle` (radians from straight up), the head turned
// by `headTurn` (-1 .. 1).
gsa::Frame StickFigure(f32 scale, f32 armAngle, f32 headTurn, i32 colour) {
    auto px = [scale](f32 v) { return static_cast<i32>(std::lround(v * scale)); };
    gsa::Events e;
    const i32 cx = 320, feet = 479;
    e.Line(cx - px(40), feet, cx, feet - px(120), colour);             // legs
    e.Line(cx + px(40), feet, cx, feet - px(120), colour);
    e.Line(cx, feet - px(120), cx, feet - px(260), colour);            // body
    const i32 sx = cx, sy = feet - px(240);                            // shoulder
    e.Line(sx, sy, sx + px(90 * std::sin(armAngle)), sy - px(90 * std::cos(armAngle)), colour);
    const i32 hx = cx + px(12 * headTurn), hy = feet - px(290);
    e.Rect(hx - px(20), hy - px(20), px(40), px(40), colour, gsa::Events::Filled(static_cast<u32>(colour)));
    gsa::Frame f;
    f.width = 640;
    f.height = 480;
    f.events = e.words;
    return f;
}

gsa::Anim MotionAnim(i32 gender, i32 view) {
    gsa::Anim anim;
    anim.width = 640;
    anim.height = 480;
    anim.tagChunk = true;
    const f32 scale = view == 0 ? 1.0f : 1.6f;
    const i32 colour = gender == 0 ? 60 : 210;
    // Records: 0 the base layer, 1..9 the head turn, then eight arm angles.
    anim.frames.push_back(StickFigure(scale, 0, 0, colour));
    for (i32 h = 0; h < kHeadFrames; ++h)
        anim.frames.push_back(StickFigure(scale, 0, static_cast<f32>(h) / (kHeadFrames - 1) * 2 - 1, colour));
    const i32 firstArm = static_cast<i32>(anim.frames.size());
    constexpr i32 kArms = 8;
    for (i32 a = 0; a < kArms; ++a)
        anim.frames.push_back(StickFigure(scale, -2.4f + 3.2f * static_cast<f32>(a) / (kArms - 1), 0, colour));

    auto addTag = [&anim](i32 id, i32 frames, const std::function<u16(i32)>& record) {
        anim.tags.push_back({static_cast<u16>(anim.frameMap.size()), static_cast<u16>(id)});
        for (i32 f = 0; f < frames; ++f) anim.frameMap.push_back(record(f));
    };
    auto arm = [firstArm](i32 f, i32 frames) {
        return static_cast<u16>(firstArm + f * (kArms - 1) / std::max(frames - 1, 1));
    };
    addTag(1, 1, [](i32) { return u16{0}; });
    addTag(2, kHeadFrames, [](i32 f) { return static_cast<u16>(1 + f); });
    for (i32 offset : {0, 1000, 2000}) {
        for (i32 r = 0; r < 15; ++r)
            addTag(offset + 100 + r, kReelFrames, [&](i32 f) { return arm(f % 2 + 3, kArms); });
        for (i32 base : {200, 300, 400})
            for (i32 t = 0; t < 7; ++t) addTag(offset + base + t, kCastFrames, [&](i32 f) { return arm(f, kCastFrames); });
        addTag(offset + 600, kHoldFrames, [&](i32 f) { return arm(kHoldFrames - 1 - f, kHoldFrames); });
    }
    return anim;
}

constexpr const char* kMotionNames[4] = {"M3Motion.gsa", "F3Motion.gsa", "M1Motion.gsa", "F1Motion.gsa"};

}  // namespace

bool AnglerShapeFiles(Items* out, std::string*) {
    for (Item& item : AnglerShapeItems()) out->push_back(std::move(item));
    return true;
}

std::vector<std::string> AnglerShapeMembers() {
    std::vector<std::string> names;
    for (const Item& item : AnglerShapeItems()) names.push_back(item.name);
    return names;
}

bool AnglerMotionFiles(Items* out, std::string*) {
    for (i32 i = 0; i < 4; ++i) out->push_back({kMotionNames[i], gsa::BuildGsa(MotionAnim(i % 2, i / 2))});
    return true;
}

std::vector<std::string> AnglerMotionMembers() {
    return std::vector<std::string>(std::begin(kMotionNames), std::end(kMotionNames));
}

}  // namespace mkdata
