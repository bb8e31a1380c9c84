// The angler: the 37 pose shapes of "Motion.vol" (a stick body with the
// rod's attachment boxes "Pole Box One" and "Pole Box Two" and the landed
// fish's place "FishHead"; sequence 0 swings the rod box through the pose)
// and the four motion files of "Motion.gsv" with their bitmap tables: a
// figure in boots, trousers and a jacket, with arms, hands and a capped
// head, painted in parts (body, head turns, arm poses, reels) that the
// motion frames lay over one another; they carry every tag the angler reads.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "applib/packedblock.h"
#include "gsa/gsa_writer.h"
#include "gsb/gsb_writer.h"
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

// The figure is painted on a 640 x 480 canvas whose bottom centre is the
// angler's feet, then each part is cut to the box of its painted pixels and
// stored as one bitmap of the motion file's table; colour 0 shows through.
class Canvas {
public:
    Canvas() : pixels_(static_cast<std::size_t>(kWidth) * kHeight, 0) {}

    // A filled ellipse.
    void Ellipse(f32 cx, f32 cy, f32 rx, f32 ry, u8 colour) {
        for (i32 y = static_cast<i32>(cy - ry); y <= static_cast<i32>(cy + ry) + 1; ++y) {
            for (i32 x = static_cast<i32>(cx - rx); x <= static_cast<i32>(cx + rx) + 1; ++x) {
                const f32 dx = (static_cast<f32>(x) + 0.5f - cx) / rx, dy = (static_cast<f32>(y) + 0.5f - cy) / ry;
                if (dx * dx + dy * dy <= 1.0f) Put(x, y, colour);
            }
        }
    }
    // A limb: a round-ended band from (x0, y0), r0 thick, to (x1, y1), r1 thick.
    void Limb(f32 x0, f32 y0, f32 r0, f32 x1, f32 y1, f32 r1, u8 colour) {
        const f32 length = std::hypot(x1 - x0, y1 - y0);
        const i32 steps = std::max(1, static_cast<i32>(length / 2));
        for (i32 i = 0; i <= steps; ++i) {
            const f32 t = static_cast<f32>(i) / static_cast<f32>(steps);
            const f32 r = r0 + (r1 - r0) * t;
            Ellipse(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, r, r, colour);
        }
    }
    // A trapezoid between two level edges: top at y0 (half width w0), bottom
    // at y1 (half width w1), both centred on cx.
    void Trunk(f32 cx, f32 y0, f32 w0, f32 y1, f32 w1, u8 colour) {
        for (i32 y = static_cast<i32>(y0); y <= static_cast<i32>(y1); ++y) {
            const f32 t = (static_cast<f32>(y) - y0) / (y1 - y0);
            const f32 half = w0 + (w1 - w0) * t;
            for (i32 x = static_cast<i32>(cx - half); x <= static_cast<i32>(cx + half); ++x) Put(x, y, colour);
        }
    }

    // The painted pixels cut to their box; an empty sprite when none.
    struct Sprite {
        i32 x = 0, y = 0, width = 0, height = 0;
        Bytes rows;
    };
    Sprite Cut() const {
        i32 x0 = kWidth, y0 = kHeight, x1 = -1, y1 = -1;
        for (i32 y = 0; y < kHeight; ++y)
            for (i32 x = 0; x < kWidth; ++x)
                if (At(x, y) != 0) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        Sprite s;
        if (x1 < 0) return s;
        s.x = x0;
        s.y = y0;
        s.width = x1 - x0 + 1;
        s.height = y1 - y0 + 1;
        for (i32 y = y0; y <= y1; ++y)
            for (i32 x = x0; x <= x1; ++x) s.rows.push_back(At(x, y));
        return s;
    }

    static constexpr i32 kWidth = 640, kHeight = 480;

private:
    void Put(i32 x, i32 y, u8 colour) {
        if (x >= 0 && y >= 0 && x < kWidth && y < kHeight) pixels_[static_cast<std::size_t>(y) * kWidth + x] = colour;
    }
    u8 At(i32 x, i32 y) const { return pixels_[static_cast<std::size_t>(y) * kWidth + x]; }

    Bytes pixels_;
};

// The look of one motion file's figure.
struct Figure {
    bool firstPerson;  // only the forearms rise from the bottom of the frame
    u8 jacket, jacketDark, trousers, boots, skin, hair, cap, reel;
    bool longHair;
};

Figure FigureOf(i32 gender, i32 view) {
    Figure f{};
    f.firstPerson = view == 1;
    f.jacket = gender == 0 ? Shade(kGreenRamp, 110) : Shade(kRedRamp, 150);
    f.jacketDark = gender == 0 ? Shade(kGreenRamp, 70) : Shade(kRedRamp, 100);
    f.trousers = gender == 0 ? Shade(kTanRamp, 90) : Shade(kBlueRamp, 90);
    f.boots = Shade(kGreyRamp, 40);
    f.skin = Shade(kTanRamp, 210);
    f.hair = gender == 0 ? Shade(kTanRamp, 50) : Shade(kTanRamp, 140);
    f.cap = gender == 0 ? Shade(kRedRamp, 120) : Shade(kGreyRamp, 230);
    f.reel = Shade(kGreyRamp, 70);
    f.longHair = gender == 1;
    return f;
}

constexpr f32 kFeetX = 320;  // the feet stand on the frame's bottom row

// Legs, boots, trunk and neck, seen from behind.
void PaintBody(Canvas& c, const Figure& f) {
    for (f32 side : {-1.0f, 1.0f}) {
        c.Limb(kFeetX + 17 * side, 350, 16, kFeetX + 26 * side, 462, 12, f.trousers);
        c.Ellipse(kFeetX + 28 * side, 468, 15, 10, f.boots);
    }
    c.Trunk(kFeetX, 238, 44, 352, 36, f.jacket);
    c.Trunk(kFeetX, 340, 37, 356, 36, f.jacketDark);  // the belt
    for (f32 side : {-1.0f, 1.0f}) c.Ellipse(kFeetX + 40 * side, 246, 12, 12, f.jacket);  // shoulders
    c.Limb(kFeetX, 238, 9, kFeetX, 222, 9, f.skin);
}

// The head from behind, turned by `turn` (-1 left .. 1 right): the face's
// edge shows on the side it turns to, the ears move round.
void PaintHead(Canvas& c, const Figure& f, f32 turn) {
    const f32 hx = kFeetX, hy = 196;
    c.Ellipse(hx + turn * 12, hy + 2, 21, 25, f.skin);
    for (f32 side : {-1.0f, 1.0f}) c.Ellipse(hx + side * 21 - turn * 8, hy + 2, 5, 8, f.skin);
    c.Ellipse(hx - turn * 3, hy, 21, 25, f.hair);
    if (f.longHair) c.Limb(hx - turn * 3, hy + 14, 10, hx - turn * 5, hy + 48, 6, f.hair);
    c.Ellipse(hx - turn * 2, hy - 16, 22, 12, f.cap);
    c.Ellipse(hx + turn * 16, hy - 12, 14, 5, f.cap);  // the peak, toward the face
}

// Where the hands are in arm pose `angle` (radians of the rod arm from
// straight up): the rod hand, and the other hand on the reel below it.
struct Hands {
    f32 rodX, rodY, reelX, reelY;
};
Hands HandsAt(const Figure& f, f32 angle) {
    Hands h{};
    if (f.firstPerson) {
        h.rodX = 340 + 150 * std::sin(angle);
        h.rodY = 300 - 110 * std::cos(angle);
        h.reelX = (h.rodX + 250) * 0.5f;
        h.reelY = (h.rodY + 470) * 0.5f;
    } else {
        h.rodX = kFeetX + 40 + 92 * std::sin(angle);
        h.rodY = 250 - 92 * std::cos(angle);
        h.reelX = (h.rodX + kFeetX - 10) * 0.5f;
        h.reelY = (h.rodY + 300) * 0.5f;
    }
    return h;
}

// Both arms: upper arm and forearm in the jacket's sleeves, bare hands.
void PaintArms(Canvas& c, const Figure& f, f32 angle) {
    const Hands h = HandsAt(f, angle);
    const f32 r = f.firstPerson ? 30.0f : 10.0f;
    const f32 hand = f.firstPerson ? 26.0f : 8.0f;
    const f32 sx[2] = {f.firstPerson ? 140.0f : kFeetX - 40, f.firstPerson ? 540.0f : kFeetX + 40};
    const f32 sy = f.firstPerson ? 560.0f : 246.0f;
    const f32 hx[2] = {h.reelX, h.rodX}, hy[2] = {h.reelY, h.rodY};
    for (i32 a = 0; a < 2; ++a) {
        // The elbow bends outward of the line from shoulder to hand.
        const f32 mx = (sx[a] + hx[a]) * 0.5f, my = (sy + hy[a]) * 0.5f;
        const f32 dx = hx[a] - sx[a], dy = hy[a] - sy, len = std::max(std::hypot(dx, dy), 1.0f);
        const f32 out = (a == 0 ? -1.0f : 1.0f) * (f.firstPerson ? 40.0f : 16.0f);
        const f32 ex = mx - dy / len * out, ey = my + dx / len * out;
        c.Limb(sx[a], sy, r, ex, ey, r * 0.9f, a == 0 ? f.jacketDark : f.jacket);
        c.Limb(ex, ey, r * 0.9f, hx[a], hy[a], r * 0.75f, a == 0 ? f.jacketDark : f.jacket);
        c.Ellipse(hx[a], hy[a], hand, hand, f.skin);
    }
}

// The reel in the lower hand: a round casting reel on top of the rod, or a
// spinning reel's spool hanging under it.
void PaintReel(Canvas& c, const Figure& f, f32 angle, bool spinning) {
    const Hands h = HandsAt(f, angle);
    const f32 k = f.firstPerson ? 3.0f : 1.0f;
    if (spinning) {
        c.Limb(h.reelX, h.reelY, 2 * k, h.reelX, h.reelY + 10 * k, 2 * k, f.reel);
        c.Ellipse(h.reelX, h.reelY + 14 * k, 7 * k, 5 * k, f.reel);
    } else {
        c.Ellipse(h.reelX, h.reelY - 6 * k, 8 * k, 6 * k, f.reel);
    }
}

gsa::Anim MotionAnim(i32 gender, i32 view, const std::string& table, Bytes* tableBytes) {
    const Figure f = FigureOf(gender, view);
    const Figure whole = FigureOf(gender, 0);  // the fish is held up in full view
    gsb::RawGsb gsb;
    for (const Rgb& c : SampleColours()) gsb.palette.insert(gsb.palette.end(), {c.red, c.green, c.blue, 0});
    struct Placed {
        i32 index, x, y;
    };
    const auto keep = [&gsb](const Canvas& c) {
        const Canvas::Sprite s = c.Cut();
        gsb.bitmaps.push_back({static_cast<u32>(s.width), static_cast<u32>(s.height), gsb::PackBlock(s.rows, PACK_LZ)});
        return Placed{static_cast<i32>(gsb.bitmaps.size()) - 1, s.x, s.y};
    };
    const auto paint = [&keep](const std::function<void(Canvas&)>& draw) {
        Canvas c;
        draw(c);
        return keep(c);
    };

    constexpr i32 kArms = 8;
    const auto armAngle = [](i32 a) { return -2.4f + 3.2f * static_cast<f32>(a) / (kArms - 1); };
    const Placed body = paint([&](Canvas& c) { PaintBody(c, whole); });
    std::vector<Placed> heads, arms, wholeArms, castingReels, spinningReels;
    for (i32 h = 0; h < kHeadFrames; ++h)
        heads.push_back(paint([&](Canvas& c) { PaintHead(c, whole, static_cast<f32>(h) / (kHeadFrames - 1) * 2 - 1); }));
    for (i32 a = 0; a < kArms; ++a) {
        arms.push_back(paint([&](Canvas& c) { PaintArms(c, f, armAngle(a)); }));
        wholeArms.push_back(f.firstPerson ? paint([&](Canvas& c) { PaintArms(c, whole, armAngle(a)); }) : arms.back());
        castingReels.push_back(paint([&](Canvas& c) { PaintReel(c, f, armAngle(a), false); }));
        spinningReels.push_back(paint([&](Canvas& c) { PaintReel(c, f, armAngle(a), true); }));
    }
    Bytes built = gsb::BuildGsb(gsb);
    *tableBytes = std::move(built);

    gsa::Anim anim;
    anim.width = 640;
    anim.height = 480;
    anim.tagChunk = true;
    anim.tables.push_back({1, table});
    const auto frame = [&anim](std::initializer_list<Placed> parts) {
        gsa::Events e;
        for (const Placed& p : parts) e.Bitmap(1, p.index, p.x, p.y, 0);
        gsa::Frame fr;
        fr.width = 640;
        fr.height = 480;
        fr.events = e.words;
        anim.frames.push_back(std::move(fr));
        return static_cast<u16>(anim.frames.size() - 1);
    };
    // Records: the body (the base layer under the reel poses), the head
    // turned from left to right, then per arm pose the arms alone, the whole
    // figure (the casts; in first person the forearms alone), the whole
    // figure at full size (holding the fish), and the two reels.
    const u16 baseRecord = frame({body});
    std::vector<u16> headRecords, armRecords, castRecords, holdRecords, castingRecords, spinningRecords;
    for (const Placed& h : heads) headRecords.push_back(frame({h}));
    for (i32 a = 0; a < kArms; ++a) {
        armRecords.push_back(frame({arms[a]}));
        castRecords.push_back(f.firstPerson ? armRecords.back() : frame({body, arms[a], heads[kHeadFrames / 2]}));
        holdRecords.push_back(f.firstPerson ? frame({body, wholeArms[a], heads[kHeadFrames / 2]}) : castRecords.back());
        castingRecords.push_back(frame({castingReels[a]}));
        spinningRecords.push_back(frame({spinningReels[a]}));
    }

    auto addTag = [&anim](i32 id, i32 frames, const std::function<u16(i32)>& record) {
        anim.tags.push_back({static_cast<u16>(anim.frameMap.size()), static_cast<u16>(id)});
        for (i32 fr = 0; fr < frames; ++fr) anim.frameMap.push_back(record(fr));
    };
    auto arm = [](i32 fr, i32 frames) { return static_cast<std::size_t>(fr * (kArms - 1) / std::max(frames - 1, 1)); };
    addTag(1, 1, [&](i32) { return baseRecord; });
    addTag(2, kHeadFrames, [&](i32 fr) { return headRecords[static_cast<std::size_t>(fr)]; });
    for (i32 offset : {0, 1000, 2000}) {
        const std::vector<u16>& reelPose = offset == 0 ? armRecords : offset == 1000 ? castingRecords : spinningRecords;
        const std::vector<u16>& cast = offset == 0 ? castRecords : reelPose;
        const std::vector<u16>& hold = offset == 0 ? holdRecords : reelPose;
        for (i32 r = 0; r < 15; ++r)
            addTag(offset + 100 + r, kReelFrames, [&](i32 fr) { return reelPose[arm(fr % 2 + 3, kArms)]; });
        for (i32 base : {200, 300, 400})
            for (i32 t = 0; t < 7; ++t)
                addTag(offset + base + t, kCastFrames, [&](i32 fr) { return cast[arm(fr, kCastFrames)]; });
        addTag(offset + 600, kHoldFrames, [&](i32 fr) { return hold[arm(kHoldFrames - 1 - fr, kHoldFrames)]; });
    }
    return anim;
}

constexpr const char* kMotionNames[4] = {"M3Motion.gsa", "F3Motion.gsa", "M1Motion.gsa", "F1Motion.gsa"};
constexpr const char* kMotionTables[4] = {"M3Motion.gsb", "F3Motion.gsb", "M1Motion.gsb", "F1Motion.gsb"};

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
    for (i32 i = 0; i < 4; ++i) {
        Bytes table;
        const gsa::Anim anim = MotionAnim(i % 2, i / 2, kMotionTables[i], &table);
        out->push_back({kMotionNames[i], gsa::BuildGsa(anim)});
        out->push_back({kMotionTables[i], std::move(table)});
    }
    return true;
}

std::vector<std::string> AnglerMotionMembers() {
    std::vector<std::string> names;
    for (i32 i = 0; i < 4; ++i) {
        names.push_back(kMotionNames[i]);
        names.push_back(kMotionTables[i]);
    }
    return names;
}

}  // namespace mkdata
