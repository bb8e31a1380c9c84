// Animations: the writer's layout, a recording subclass that checks the
// events of a frame with mirror, flip, scaling and tags, the base operations
// drawing into a real buffer with sound hooks, file versions, frame boxes,
// loading and locking of frames, and files with damaged counts, frame maps,
// offsets, slots and event lists.
#include "applib/anim.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/lasterror.h"
#include "base/names.h"
#include "base/paths.h"
#include "applib/bitmaptable.h"
#include "applib/buffer.h"
#include "applib/sound_stand_in.h"
#include "applib/buffer_fixtures.h"
#include "gsa/gsa_writer.h"
#include "gsb/gsb_writer.h"
#include "support/tempdir.h"

namespace {

using Log = std::vector<std::string>;

// Records each of the six operations, with the current buffer's fill flag and
// colour for rectangles and lines.
class RecordingAnim : public GSAnim {
public:
    // The overrides do not call the base class, so a recorded frame draws no pixels and plays
    // nothing; the log is the only result and its order is the order of the events. The last
    // number is the options word, after the draw flags have been worked in.
    void DrawBitmap(const GSBitmap* b, i32 x, i32 y, u32 o) override {
        log.push_back("bmp " + Size(b->width, b->height) + " " + Pos(x, y) + " o" + std::to_string(o));
    }
    // DrawFrame comes here instead of DrawBitmap once a scale factor differs from 1. The bitmap's
    // own size stands before the arrow and the size on screen after it.
    void DrawBitmapScaled(const GSBitmap* b, i32 x, i32 y, i32 w, i32 h, u32 o) override {
        log.push_back("bmps " + Size(b->width, b->height) + "->" + Size(w, h) + " " + Pos(x, y) + " o" +
                      std::to_string(o));
    }
    void FillRect(const GSRect* r) override {
        // The colour and the fill flag are not parameters. They are set on the current buffer
        // before the call, so they have to be read here, at the time of the call, and a buffer
        // must be current.
        const GSBuffer* buffer = GSBuffer::GetCurrent();
        log.push_back("rect " + Pos(r->x, r->y) + " " + Size(r->width, r->height) +
                      ((buffer->drawFlags & GSBUF_FILLED) ? " fill c" : " line c") + std::to_string(buffer->colour));
    }
    void DrawLine(const GSLine* l) override {
        log.push_back("line " + Pos(l->x1, l->y1) + " " + Pos(l->x2, l->y2) + " c" +
                      std::to_string(GSBuffer::GetCurrent()->colour));
    }
    // A plain sound event arrives with the parameters 1 0 0 -1 0. One with two values of its own
    // puts them in the first two places, so 303 with 4 and -5 logs 4 -5 0 -1 0.
    void PlaySound(i32 id, i32 p1, i32 p2, i32 p3, i32 p4, i32 p5) override {
        log.push_back("play " + std::to_string(id) + " " + std::to_string(p1) + " " + std::to_string(p2) + " " +
                      std::to_string(p3) + " " + std::to_string(p4) + " " + std::to_string(p5));
    }
    void StopSound(i32 id) override { log.push_back("stop " + std::to_string(id)); }

    Log log;

private:
    static std::string Pos(i32 x, i32 y) { return std::to_string(x) + "," + std::to_string(y); }
    static std::string Size(i32 w, i32 h) { return std::to_string(w) + "x" + std::to_string(h); }
};

// Takes the calls that arrive through the sound hooks. Playing and stopping reach it only from an
// animation that keeps the base operations, but LoadFrame reports its sounds here for a
// RecordingAnim too, because loading is not one of the overridden operations.
class FakeSound : public apptest::SoundStandIn {
public:
    void* Play(i32 id, i32 p1, i32 p2, i32 p3, i32 p4, i32 p5) override {
        log.push_back("play " + std::to_string(id) + " " + std::to_string(p1) + " " + std::to_string(p2) + " " +
                      std::to_string(p3) + " " + std::to_string(p4) + " " + std::to_string(p5));
        return nullptr;
    }
    void Stop(i32 id) override { log.push_back("stop " + std::to_string(id)); }
    void Load(i32 id) override { log.push_back("load " + std::to_string(id)); }
    i32 Pause(i32 id, i32 pause) override {
        log.push_back("pause " + std::to_string(id) + " " + std::to_string(pause));
        return 0;
    }
    Log log;
};

// Bitmap b of a fixture table: (b + 1) * 10 + pixel number, row by row.
gsb::RawBitmap MakeBitmap(u32 w, u32 h, u32 b) {
    // A stored row can be longer than w. Pixels are placed by stride but numbered by w, so the
    // padding stays 0 and the numbers run on from row to row: in a 5x4 bitmap 0, row 3 column 0 is
    // 10 + 3 * 5 = 25. The numbers are unique within one bitmap only, since bitmap 1 starts at 20
    // while a 5x4 bitmap 0 runs up to 29.
    const u32 stride = static_cast<u32>(BitmapStride(1, static_cast<i32>(w)));
    std::vector<u8> data(static_cast<std::size_t>(stride) * h, 0);
    for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x) data[y * stride + x] = static_cast<u8>((b + 1) * 10 + y * w + x);
    return gsb::RawBitmap{w, h, gsb::PackBlock(data, 0)};
}

// Gives each test its own directory with three bitmap tables, a current 64 x 48 buffer and
// installed sound hooks. Animations obtained through Load are released in TearDown; one fetched
// with LoadAnim directly has to be added to loaded by the test, unless it is an object already
// listed there.
class Anims : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.Valid());
        // a.gsb: 5x4 and 2x2; b.gsb: 6x1 and 3x2; c.gsb: 4x4.
        WriteTable("a.gsb", {{5, 4}, {2, 2}});
        WriteTable("b.gsb", {{6, 1}, {3, 2}});
        WriteTable("c.gsb", {{4, 4}});
        previousBuffer = GSBuffer::SetCurrent(&buffer);
        sound.Install();
        // Colour 3 and a clear fill flag are the known state that tests compare with after
        // DrawFrame, to see that drawing put both back.
        buffer.SetColor(3);
        buffer.ClearFlags(GSBUF_FILLED);
    }
    void TearDown() override {
        // The animations go first, while the buffer and the hooks still exist. The old buffer must
        // be current again before the fixture's members are destroyed, or the current buffer would
        // point at a dead object.
        for (GSAnim* a : loaded) Release(a);
        GSBuffer::SetCurrent(previousBuffer);
    }

    void WriteTable(const std::string& name, const std::vector<std::pair<u32, u32>>& sizes) {
        gsb::RawGsb gsb;
        for (std::size_t i = 0; i < sizes.size(); ++i)
            gsb.bitmaps.push_back(MakeBitmap(sizes[i].first, sizes[i].second, static_cast<u32>(i)));
        // A failed ASSERT only leaves this helper, not SetUp, so the test would still run and then
        // fail where it needs the table.
        ASSERT_TRUE(gsb::WriteFile(dir.Host(name), gsb::BuildGsb(gsb)));
    }

    // Writes the animation and loads it (into the object when given).
    GSAnim* Load(const std::string& name, const gsa::Anim& anim, GSAnim* into = nullptr) {
        // This is EXPECT and not ASSERT because ASSERT returns without a value and cannot be used
        // in a function that returns a pointer. A failed load gives null and is not listed, so
        // callers check the result themselves.
        EXPECT_TRUE(gsa::WriteGsa(dir.Host(name), anim));
        GSAnim* a = LoadAnim(name.c_str(), into);
        if (a != nullptr) loaded.push_back(a);
        return a;
    }
    RecordingAnim* LoadRecording(const std::string& name, const gsa::Anim& anim) {
        // The cast holds because LoadAnim hands back the object it was given. A failed load passes
        // through as null.
        return static_cast<RecordingAnim*>(Load(name, anim, new RecordingAnim()));
    }

    static void Release(GSAnim* a) {
        // Remove drops one reference and returns true for the last one. The loop therefore clears
        // extra references from shared loads too, and an object must be in loaded only once, or
        // the second round would call Remove on an animation that is already gone.
        while (!a->Remove()) {
        }
    }

    TempDir dir{true};
    GSBuffer buffer{64, 48, 8, true};
    // The buffer that was current before the test, put back by TearDown.
    GSBuffer* previousBuffer = nullptr;
    FakeSound sound;
    std::vector<GSAnim*> loaded;
};

// The events frame: box (4, 6, 20, 10) inside an animation of 40 x 30.
gsa::Events FrameEvents() {
    // Positions are relative to the frame's box. A bitmap event gives table id, bitmap number, x,
    // y and options; a rectangle gives x, y, width, height, outline colour and fill. Nothing
    // carries five words that must be stepped over, and it leaves no line in the log, so a wrong
    // step would spoil the last sound.
    gsa::Events ev;
    ev.Bitmap(1, 0, 2, 1, 0)  // a.gsb 5x4
        .Bitmap(2, 1, 7, 2, 1)  // b.gsb 3x2, mirrored
        .Rect(1, 2, 6, 3, 7, gsa::Events::Filled(9))
        .Line(0, 0, 5, 8, 4)
        .Sound(301)
        .StopSound(302)
        .Nothing(1, 2, 3, 4, 5)
        .SoundAB(303, 4, -5);
    return ev;
}

// Twelve frames through a frame map onto two records; tag 5 starts at frame
// 0 (record 0, empty), tag 9 at frame 8 (the events frame).
gsa::Anim TaggedAnim() {
    // The frame map turns a frame number into a record number, so 12 frames share 2 records. A tag
    // is a pair of first frame and id, and it reaches to the next tag or to the end: tag 5 covers
    // frames 0 to 7, tag 9 frames 8 to 11.
    gsa::Anim a;
    a.width = 40;
    a.height = 30;
    a.frames.push_back({.x = 0, .y = 0, .width = 8, .height = 8});
    a.frames.push_back({.x = 4, .y = 6, .width = 20, .height = 10, .events = FrameEvents().words});
    a.frameMap = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1};
    a.tags = {{0, 5}, {8, 9}};
    a.tables = {{1, "a.gsb"}, {2, "b.gsb"}};
    return a;
}

// Checks the writer against bytes written out by hand, so that the loading tests below rest on a
// known layout. The 64 bytes are 14 + 10 of header, 4 of map, 2 x 12 of records, 4 of tag and 8 of
// events. Record 1 starts at word 3 because Sound(7) takes two words and its end word one.
TEST(GsaWriter, LaysOutTheChunksFieldByField) {
    gsa::Anim a;
    a.width = 40;
    a.height = 30;
    a.frameMap = {1, 0};
    a.frames.push_back({.x = 1, .y = 2, .width = 3, .height = 4, .events = gsa::Events().Sound(7).words});
    a.frames.push_back({.x = -1, .y = 0, .width = 5, .height = 6});
    a.tags = {{0, 5}};
    a.tables = {{1, "a.gsb"}};
    const std::vector<u8> want = {
        'A', 'N', 'M', ':', 0x40, 0, 0, 0,                          // chunk of 64 bytes
        'G', 'S', 0xED, 0x03, 2, 0, 2, 0, 1, 0, 8, 0, 0, 0,         // "GS", 1005, A, B, C, D
        40, 0, 30, 0, 0, 0, 0, 0, 0, 0,                             // width, height, 6 unused
        1, 0, 0, 0,                                                 // frame map
        1, 0, 2, 0, 3, 0, 4, 0, 0, 0, 0, 0,                         // record 0, offset 0
        0xFF, 0xFF, 0, 0, 5, 0, 6, 0, 3, 0, 0, 0,                   // record 1, offset 3
        0, 0, 5, 0,                                                 // tag
        5, 0, 7, 0, 0, 0, 0, 0,                                     // events
        'T', 'A', 'G', ':', 10, 0, 0, 0, 1, 0, 1, 0, 'a', '.', 'g', 's', 'b', 0};
    EXPECT_EQ(gsa::BuildGsa(a), want);

    // Before 1002 no padding; before 1005 a u16 data length.
    a.version = 1001;
    // The length at byte 18 is now two bytes and is followed at once by width, height and the
    // frame map. The 8 bytes of the chunk's own header are not part of the 52.
    const std::vector<u8> old = gsa::BuildGsa(a);
    ASSERT_GE(old.size(), 26u);
    EXPECT_EQ(old[4], 52);  // 16 + 4 + 2 x 10 + 4 + 8
    EXPECT_EQ(std::vector<u8>(old.begin() + 18, old.begin() + 26), (std::vector<u8>{8, 0, 40, 0, 30, 0, 1, 0}));
}

TEST_F(Anims, RecordingSubclassSeesTheFrameEventsWithMirrorFlipAndTags) {
    RecordingAnim* anim = LoadRecording("walk.gsa", TaggedAnim());
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(anim->frameCount, 12);
    // The slot count is the highest table id plus one. Ids 1 and 2 give three slots, and slot 0
    // stays empty.
    EXPECT_EQ(anim->slotCount, 3);

    const i32 first = anim->GetTagFirstFrame(9);
    ASSERT_EQ(first, 8);
    // Draw flags toggle the option bits of a bitmap event instead of replacing them: the second
    // bitmap is stored mirrored with option 1, so drawing the frame mirrored gives option 0, and
    // flipping it gives 3.
    struct Case {
        u32 flags;
        Log want;
    };
    // Mirroring reflects within the animation's width of 40, not within the frame's box. The first
    // bitmap is 5 wide at 4 + 2 = 6, so it moves from 106 to 100 + 40 - 6 - 5 = 129. Flipping does
    // the same with the height: 200 + 30 - 7 - 4 = 219. Line ends have no size to subtract, so x
    // 104 becomes 100 + 40 - 4 = 136.
    const Case cases[] = {
        {0,
         {"bmp 5x4 106,207 o0", "bmp 3x2 111,208 o1", "rect 105,208 6x3 fill c9", "rect 105,208 6x3 line c7",
          "line 104,206 109,214 c4", "play 301 1 0 0 -1 0", "stop 302", "play 303 4 -5 0 -1 0"}},
        {GSA_MIRROR,
         {"bmp 5x4 129,207 o1", "bmp 3x2 126,208 o0", "rect 129,208 6x3 fill c9", "rect 129,208 6x3 line c7",
          "line 136,206 131,214 c4", "play 301 1 0 0 -1 0", "stop 302", "play 303 4 -5 0 -1 0"}},
        {GSA_FLIP,
         {"bmp 5x4 106,219 o2", "bmp 3x2 111,220 o3", "rect 105,219 6x3 fill c9", "rect 105,219 6x3 line c7",
          "line 104,224 109,216 c4", "play 301 1 0 0 -1 0", "stop 302", "play 303 4 -5 0 -1 0"}},
        {GSA_MIRROR | GSA_FLIP,
         {"bmp 5x4 129,219 o3", "bmp 3x2 126,220 o2", "rect 129,219 6x3 fill c9", "rect 129,219 6x3 line c7",
          "line 136,224 131,216 c4", "play 301 1 0 0 -1 0", "stop 302", "play 303 4 -5 0 -1 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        anim->log.clear();
        EXPECT_TRUE(anim->DrawFrame(first, 100, 200, c.flags));
        EXPECT_EQ(anim->log, c.want);
        // Flag 8 and the colour are as they were.
        EXPECT_EQ(buffer.drawFlags & GSBUF_FILLED, 0u);
        EXPECT_EQ(buffer.colour, 3u);
    }

    // The tag's other frames use the same record; frames of tag 5 are empty.
    anim->log.clear();
    // Frame 8 + 4 - 1 = 11 is the last one, so this also covers the upper end of the range.
    EXPECT_TRUE(anim->DrawFrame(first + anim->GetTagFrameCount(9) - 1, 100, 200, 0));
    EXPECT_EQ(anim->log.size(), 8u);
    anim->log.clear();
    EXPECT_TRUE(anim->DrawFrame(anim->GetTagFirstFrame(5), 100, 200, 0));
    EXPECT_TRUE(anim->log.empty());
    // Out of range: nothing.
    EXPECT_FALSE(anim->DrawFrame(12, 0, 0, 0));
    EXPECT_FALSE(anim->DrawFrame(-1, 0, 0, 0));
    EXPECT_TRUE(anim->log.empty());
}

TEST_F(Anims, TagQueries) {
    GSAnim* anim = Load("tags.gsa", TaggedAnim());
    ASSERT_NE(anim, nullptr);
    struct Case {
        i32 tag, first, count;
    };
    // Tag -1 stands for the whole animation: its count is all 12 frames, and the first frame asked
    // for it is also 12, one past the last. An unknown tag gives -1 and 0.
    for (const Case& c : {Case{5, 0, 8}, Case{9, 8, 4}, Case{7, -1, 0}, Case{-1, 12, 12}}) {
        EXPECT_EQ(anim->GetTagFirstFrame(c.tag), c.first) << c.tag;
        EXPECT_EQ(anim->GetTagFrameCount(c.tag), c.count) << c.tag;
    }
    struct FrameCase {
        i32 frame, tag;
    };
    // GetFrameTag reports a tag only at the frame where it starts. Frame 3 lies within tag 5 and
    // still gives 0; -1 is kept for frames out of range.
    for (const FrameCase& c : {FrameCase{0, 5}, FrameCase{8, 9}, FrameCase{3, 0}, FrameCase{11, 0},
                               FrameCase{12, -1}, FrameCase{-1, -1}})
        EXPECT_EQ(anim->GetFrameTag(c.frame), c.tag) << c.frame;

    // Without tags.
    gsa::Anim plain;
    plain.frames.resize(3);
    GSAnim* untagged = Load("plain.gsa", plain);
    ASSERT_NE(untagged, nullptr);
    EXPECT_EQ(untagged->GetFrameTag(0), 0);
    EXPECT_EQ(untagged->GetTagFrameCount(5), 0);
    EXPECT_EQ(untagged->GetTagFirstFrame(5), -1);
    EXPECT_EQ(untagged->GetTagFrameCount(-1), 3);
}

TEST_F(Anims, FilledRectangleOutlinedOnlyInAnotherColour) {
    struct Case {
        i32 outline;
        u32 fill;
        Log want;
    };
    // When outline and fill have the same colour, the filled rectangle already covers its edge and
    // the second call is left out. A fill colour without the Filled mark is ignored, so only the
    // outline is drawn.
    const Case cases[] = {
        {7, gsa::Events::Filled(9), {"rect 1,2 6x3 fill c9", "rect 1,2 6x3 line c7"}},
        {9, gsa::Events::Filled(9), {"rect 1,2 6x3 fill c9"}},
        {7, 9, {"rect 1,2 6x3 line c7"}},
    };
    i32 n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outline);
        gsa::Anim a;
        a.frames.push_back({.width = 20, .height = 10, .events = gsa::Events().Rect(1, 2, 6, 3, c.outline, c.fill).words});
        // The flag starts out set here, the reverse of the fixture's state. An outline has to
        // clear it for its own call, and DrawFrame has to set it again afterwards.
        buffer.SetFlags(GSBUF_FILLED);
        RecordingAnim* anim = LoadRecording("rect" + std::to_string(n++) + ".gsa", a);
        ASSERT_NE(anim, nullptr);
        EXPECT_TRUE(anim->DrawFrame(0, 0, 0, 0));
        EXPECT_EQ(anim->log, c.want);
        EXPECT_EQ(buffer.drawFlags & GSBUF_FILLED, GSBUF_FILLED);
        EXPECT_EQ(buffer.colour, 3u);
    }
}

TEST_F(Anims, ScaledPositionsAndSizes) {
    RecordingAnim* anim = LoadRecording("scaled.gsa", TaggedAnim());
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(anim->scaleXNum, 1);
    EXPECT_EQ(anim->scaleYDen, 1);
    // Only one factor per axis changes, which gives 2/1 across and 1/2 down. The offset within the
    // animation is scaled and the draw position is not: the first bitmap lands at 100 + (4 + 2) *
    // 2 = 112 and 200 + (6 + 1) / 2 = 203, with the half cut off. The 3 high rectangle becomes 1
    // high in the same way.
    anim->scaleXNum = 2;
    anim->scaleYDen = 2;
    EXPECT_TRUE(anim->DrawFrame(8, 100, 200, 0));
    const Log want = {"bmps 5x4->10x2 112,203 o0",
                      "bmps 3x2->6x1 122,204 o1",
                      "rect 110,204 12x1 fill c9",
                      "rect 110,204 12x1 line c7",
                      "line 108,203 118,207 c4",
                      "play 301 1 0 0 -1 0",
                      "stop 302",
                      "play 303 4 -5 0 -1 0"};
    EXPECT_EQ(anim->log, want);

    // A zero in any of the four factors, numerators included, refuses the whole frame, and the
    // sounds with it. Each value is put back at the end of its round, so only one factor is zero
    // at a time.
    for (i32 GSAnim::*factor : {&GSAnim::scaleXNum, &GSAnim::scaleXDen, &GSAnim::scaleYNum, &GSAnim::scaleYDen}) {
        const i32 kept = anim->*factor;
        anim->*factor = 0;
        anim->log.clear();
        EXPECT_FALSE(anim->DrawFrame(8, 100, 200, 0));
        EXPECT_TRUE(anim->log.empty());
        anim->*factor = kept;
    }
}

TEST_F(Anims, BaseOperationsDrawIntoTheCurrentBufferAndPlayThroughTheHooks) {
    gsa::Anim a;
    a.width = 20;
    a.height = 10;
    a.frames.push_back({.width = 20,
                        .height = 10,
                        .events = gsa::Events()
                                      .Bitmap(1, 0, 2, 1, 0)
                                      .Rect(10, 2, 5, 4, 7, gsa::Events::Filled(9))
                                      .Line(0, 9, 19, 9, 4)
                                      .Sound(11)
                                      .SoundAB(12, 3, 4)
                                      .StopSound(13)
                                      .words});
    a.tables = {{1, "a.gsb"}};
    GSAnim* anim = Load("real.gsa", a);
    ASSERT_NE(anim, nullptr);
    // The buffer is cleared to 0 so that the pixels just outside each shape can prove that nothing
    // was drawn there.
    kvtest::Fill(buffer, 0);
    ASSERT_TRUE(anim->DrawFrame(0, 0, 0, GSA_MIRROR));

    // The 5x4 bitmap, mirrored, at 20 - 2 - 5 = 13: its row 0 reads 14..10.
    for (i32 x = 0; x < 5; ++x) EXPECT_EQ(kvtest::Pixel(buffer, 13 + x, 1), static_cast<u32>(14 - x)) << x;
    // The bitmap's top is at y 1, so y 4 shows its row 3. Mirrored, column 0 is the rightmost of x
    // 13 to 17, and its value is 10 + 3 * 5 = 25.
    EXPECT_EQ(kvtest::Pixel(buffer, 17, 4), 25u);  // row 3, column 0
    EXPECT_EQ(kvtest::Pixel(buffer, 12, 1), 0u);
    EXPECT_EQ(kvtest::Pixel(buffer, 18, 1), 0u);
    // The rectangle at 20 - 10 - 5 = 5: filled with 9, outlined with 7.
    EXPECT_EQ(kvtest::Pixel(buffer, 5, 2), 7u);
    // The rectangle is 5 x 4 and covers x 5 to 9 and y 2 to 5, so this is the corner opposite the
    // first one. Only x 6 to 8 and y 3 to 4 keep the fill colour.
    EXPECT_EQ(kvtest::Pixel(buffer, 9, 5), 7u);
    EXPECT_EQ(kvtest::Pixel(buffer, 6, 3), 9u);
    EXPECT_EQ(kvtest::Pixel(buffer, 8, 4), 9u);
    EXPECT_EQ(kvtest::Pixel(buffer, 10, 3), 0u);
    // The line from x 20 to x 1 on row 9.
    EXPECT_EQ(kvtest::Pixel(buffer, 0, 9), 0u);
    EXPECT_EQ(kvtest::Pixel(buffer, 1, 9), 4u);
    // Mirrored line ends are 20 - 0 = 20 and 20 - 19 = 1. With no width to subtract, the line
    // reaches one pixel past the animation's columns 0 to 19 and leaves column 0 empty.
    EXPECT_EQ(kvtest::Pixel(buffer, 20, 9), 4u);
    EXPECT_EQ(kvtest::Pixel(buffer, 21, 9), 0u);

    EXPECT_EQ(sound.log, (Log{"play 11 1 0 0 -1 0", "play 12 3 4 0 -1 0", "stop 13"}));
    EXPECT_EQ(buffer.colour, 3u);
    EXPECT_EQ(buffer.drawFlags & GSBUF_FILLED, 0u);

    // Without the sound library's answers the sounds go nowhere.
    gGSSoundHooks = GSSoundHooks{};
    sound.log.clear();
    EXPECT_TRUE(anim->DrawFrame(0, 0, 0, 0));
    EXPECT_TRUE(sound.log.empty());
}

TEST_F(Anims, VersionsBefore1002SwapTheMirrorBitsOfBitmapEvents) {
    struct Case {
        i32 version;
        std::string want;
    };
    // Each frame stores the options 0, 1, 2, 3 in that order. In the old versions bits 1 and 2
    // trade places, so 1 reads as 2 and 2 as 1, while 0 and 3 look the same either way.
    const Case cases[] = {
        {1000, "o0 o2 o1 o3"}, {1001, "o0 o2 o1 o3"}, {1002, "o0 o1 o2 o3"},
        {1004, "o0 o1 o2 o3"}, {1005, "o0 o1 o2 o3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        gsa::Anim a;
        a.version = c.version;
        a.frames.push_back({.width = 10, .height = 10});  // a frame before, so offsets matter
        a.frames.push_back({.width = 10,
                            .height = 10,
                            .events = gsa::Events()
                                          .Bitmap(1, 0, 0, 0, 0)
                                          .Bitmap(1, 0, 0, 0, 1)
                                          .Sound(1)
                                          .Bitmap(1, 0, 0, 0, 2)
                                          .Bitmap(1, 0, 0, 0, 3)
                                          .words});
        a.tables = {{1, "a.gsb"}};
        RecordingAnim* anim = LoadRecording("v" + std::to_string(c.version) + ".gsa", a);
        ASSERT_NE(anim, nullptr);
        ASSERT_TRUE(anim->DrawFrame(1, 0, 0, 0));
        std::string got;
        // Keeps the last two characters of each bitmap line, the o and its digit, which is enough
        // because the options stay below 10. The sound between the bitmaps has another length, so
        // a walk that stepped wrongly would misread the bitmaps after it; it makes the fifth entry
        // in the log.
        for (const std::string& line : anim->log)
            if (line.rfind("bmp", 0) == 0) got += (got.empty() ? "" : " ") + line.substr(line.size() - 2);
        EXPECT_EQ(got, c.want);
        EXPECT_EQ(anim->log.size(), 5u);
    }
    // Too new.
    gsa::Anim a;
    a.version = 1006;
    // Clears any earlier error, so the code checked below must come from this load.
    SetLastErr(0);
    EXPECT_EQ(Load("new.gsa", a), nullptr);
    EXPECT_EQ(GetLastErr(), GSERR_BAD_FILE);
}

TEST_F(Anims, FrameRectangles) {
    GSAnim* anim = Load("rects.gsa", TaggedAnim());
    ASSERT_NE(anim, nullptr);
    GSRect r{};
    ASSERT_TRUE(anim->GetFrameRect(8, &r));
    EXPECT_EQ((std::vector<i32>{r.x, r.y, r.width, r.height}), (std::vector<i32>{4, 6, 20, 10}));
    // Every frame lies inside 40 x 30: the union is the animation's box.
    ASSERT_TRUE(anim->GetFrameRect(GSA_ALL_FRAMES, &r));
    EXPECT_EQ((std::vector<i32>{r.x, r.y, r.width, r.height}), (std::vector<i32>{0, 0, 40, 30}));
    EXPECT_FALSE(anim->GetFrameRect(12, &r));
    // Here -1 is simply out of range. GSA_ALL_FRAMES is a different value, unlike the -1 that the
    // tag queries take for all frames.
    EXPECT_FALSE(anim->GetFrameRect(-1, &r));

    gsa::Anim wide;
    wide.width = 20;
    wide.height = 10;
    wide.frames.push_back({.x = -3, .y = 2, .width = 10, .height = 40});
    wide.frames.push_back({.x = 2, .y = 1, .width = 4, .height = 4});
    GSAnim* other = Load("wide.gsa", wide);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(other->GetFrameRect(GSA_ALL_FRAMES, &r));
    // The union starts from the animation's own 20 x 10 box. The first frame spans x -3 to 7 and y
    // 2 to 42, so the result runs from -3 to 20, 23 wide, and from 0 to 42.
    EXPECT_EQ((std::vector<i32>{r.x, r.y, r.width, r.height}), (std::vector<i32>{-3, 0, 23, 42}));
}

TEST_F(Anims, LoadFrameAndLockFrameTouchTheTablesTheFrameUses) {
    gsa::Anim a;
    a.frames.push_back({.width = 10,
                        .height = 10,
                        .events = gsa::Events()
                                      .Bitmap(1, 0, 0, 0, 0)
                                      .Bitmap(1, 1, 0, 0, 0)
                                      .Bitmap(2, 1, 0, 0, 0)
                                      .Sound(21)
                                      .SoundAB(22, 0, 0)
                                      .StopSound(23)
                                      .words});
    a.tables = {{1, "a.gsb"}, {2, "b.gsb"}, {3, "c.gsb"}};
    GSAnim* anim = Load("frames.gsa", a);
    ASSERT_NE(anim, nullptr);
    ASSERT_EQ(anim->slotCount, 4);
    GSBitmapTable* ta = anim->tables[1];
    GSBitmapTable* tb = anim->tables[2];
    GSBitmapTable* tc = anim->tables[3];
    ASSERT_TRUE(ta && tb && tc);
    EXPECT_EQ(anim->tables[0], nullptr);

    anim->LoadFrame(0);
    // Both kinds of play event load their sound. The stop event does not, since stopping needs no
    // sound data.
    EXPECT_EQ(sound.log, (Log{"load 21", "load 22"}));
    // The count is checked before indexing, because a table has no bitmaps until something loads
    // it.
    ASSERT_GT(ta->count, 1);
    EXPECT_NE(ta->bitmaps[0].pixels, nullptr);
    EXPECT_NE(ta->bitmaps[1].pixels, nullptr);
    ASSERT_GT(tb->count, 1);
    EXPECT_NE(tb->bitmaps[1].pixels, nullptr);
    EXPECT_EQ(tc->count, 0);  // not used by the frame: not even its header read

    anim->LockFrame(0, 1);
    // Two events of the frame use the first table, yet it is locked once: the lock is per table
    // and not per event. That keeps a later call with -1 in balance.
    EXPECT_EQ((std::vector<i32>{ta->locks, tb->locks, tc->locks}), (std::vector<i32>{1, 1, 0}));
    anim->LockFrame(GSA_ALL_FRAMES, 1);
    // With GSA_ALL_FRAMES each table gets one lock, even the third, which no frame draws from.
    EXPECT_EQ((std::vector<i32>{ta->locks, tb->locks, tc->locks}), (std::vector<i32>{2, 2, 1}));
    anim->LockFrame(GSA_ALL_FRAMES, -1);
    anim->LockFrame(0, -1);
    EXPECT_EQ((std::vector<i32>{ta->locks, tb->locks, tc->locks}), (std::vector<i32>{0, 0, 0}));
    anim->LockFrame(5, 1);  // out of range: nothing
    EXPECT_EQ(ta->locks, 0);

    sound.log.clear();
    anim->LoadFrame(GSA_ALL_FRAMES);
    // Loading all frames works through the tables and leaves the sounds alone, unlike loading a
    // single frame.
    EXPECT_TRUE(sound.log.empty());
    ASSERT_EQ(tc->count, 1);
    EXPECT_NE(tc->bitmaps[0].pixels, nullptr);
}

TEST_F(Anims, SharedLoadsAndRemovalReleaseTheTables) {
    GSAnim* first = Load("shared.gsa", TaggedAnim());
    ASSERT_NE(first, nullptr);
    // The same name returns the object that is already loaded, with one more reference. It is not
    // added to loaded, where it already stands.
    GSAnim* second = LoadAnim("shared.gsa", nullptr);
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->refs, 2);
    EXPECT_NE(FindResource("a.gsb"), nullptr);
    EXPECT_FALSE(first->Remove());
    EXPECT_NE(FindResource("a.gsb"), nullptr);
    // The test drops the last reference itself, so TearDown must no longer know the object.
    loaded.clear();
    EXPECT_TRUE(first->Remove());
    EXPECT_EQ(FindResource("shared.gsa"), nullptr);
    EXPECT_EQ(FindResource("a.gsb"), nullptr);
    EXPECT_EQ(FindResource("b.gsb"), nullptr);

    // The bitmap tables are found in the animation's directory.
    dir.MakeDir("sub");
    gsb::RawGsb seven;
    // The size 7x1 occurs in no other table, so the log shows which a.gsb was opened: the one
    // beside the animation and not the 5x4 one in the directory above.
    seven.bitmaps.push_back(MakeBitmap(7, 1, 0));
    ASSERT_TRUE(gsb::WriteFile(dir.Host("sub/a.gsb"), gsb::BuildGsb(seven)));
    gsa::Anim a;
    a.frames.push_back({.width = 10, .height = 10, .events = gsa::Events().Bitmap(1, 0, 0, 0, 0).words});
    a.tables = {{1, "a.gsb"}};
    ASSERT_TRUE(gsa::WriteGsa(dir.Host("sub/nested.gsa"), a));
    auto* nested = static_cast<RecordingAnim*>(LoadAnim("sub\\nested.gsa", new RecordingAnim()));
    ASSERT_NE(nested, nullptr);
    loaded.push_back(nested);
    ASSERT_TRUE(nested->DrawFrame(0, 0, 0, 0));
    EXPECT_EQ(nested->log, (Log{"bmp 7x1 0,0 o0"}));
}

TEST_F(Anims, DuplicateTableNamesEndTheSlotSearch) {
    gsa::Anim a;
    a.frames.push_back(
        {.width = 10, .height = 10, .events = gsa::Events().Bitmap(1, 0, 0, 0, 0).Bitmap(2, 1, 0, 0, 0).words});
    // Id 1 twice with one name, and one name twice under id 0 (which takes
    // the first free id): four entries read, two ids in the table.
    a.tables = {{1, "a.gsb"}, {1, "a.gsb"}, {0, "b.gsb"}, {0, "b.gsb"}};
    RecordingAnim* anim = LoadRecording("dup.gsa", a);
    ASSERT_NE(anim, nullptr);
    // Id 0 asks for a free id and gets 2, so the highest id is 2 and there are three slots,
    // although the file lists four entries.
    EXPECT_EQ(anim->slotCount, 3);
    ASSERT_TRUE(anim->DrawFrame(0, 0, 0, 0));
    EXPECT_EQ(anim->log, (Log{"bmp 5x4 0,0 o0", "bmp 3x2 0,0 o0"}));
    EXPECT_EQ(NameTableGet(NAME_DOMAIN_ANIM_TAGS, 1), nullptr);  // the domain is cleared again

    // One table under two ids: held twice, released twice.
    gsa::Anim twice;
    twice.tables = {{2, "c.gsb"}, {5, "c.gsb"}};
    GSAnim* other = Load("twice.gsa", twice);
    ASSERT_NE(other, nullptr);
    // Ids 2 and 5 give six slots. Both used slots hold the same table with one reference each, so
    // removing the animation has to release it once per slot.
    EXPECT_EQ(other->slotCount, 6);
    ASSERT_NE(other->tables[2], nullptr);
    EXPECT_EQ(other->tables[2], other->tables[5]);
    EXPECT_EQ(other->tables[2]->refs, 2);

    // No "TAG:" chunk: one empty slot, bitmap events are skipped.
    gsa::Anim bare;
    bare.tagChunk = false;
    bare.frames.push_back({.width = 10, .height = 10, .events = gsa::Events().Bitmap(1, 0, 0, 0, 0).Sound(4).words});
    RecordingAnim* noTags = LoadRecording("bare.gsa", bare);
    ASSERT_NE(noTags, nullptr);
    // Slot 1 does not exist here, so the bitmap event is passed over, and the walk goes on to the
    // sound behind it.
    EXPECT_EQ(noTags->slotCount, 1);
    ASSERT_TRUE(noTags->DrawFrame(0, 0, 0, 0));
    EXPECT_EQ(noTags->log, (Log{"play 4 1 0 0 -1 0"}));
}

TEST_F(Anims, DamagedFramesAndEventsAreCheckedAgainstTheData) {
    // All these faults are in the content and not in the counts, so the file still loads; each one
    // has to be caught when the frame is used.
    gsa::Anim a;
    a.tables = {{1, "a.gsb"}, {2, "b.gsb"}};
    // Record 0: bitmap events naming no table or no bitmap, then a sound.
    a.frames.push_back({.width = 10,
                        .height = 10,
                        .events = gsa::Events()
                                      .Bitmap(9, 0, 0, 0, 0)
                                      .Bitmap(-1, 0, 0, 0, 0)
                                      .Bitmap(0, 0, 0, 0, 0)
                                      .Bitmap(1, -1, 0, 0, 0)
                                      .Bitmap(1, -2, 0, 0, 0)
                                      .Bitmap(1, 50, 0, 0, 0)
                                      .Sound(1)
                                      .words});
    // Record 1: an unknown event type ends the walk.
    a.frames.push_back({.width = 10, .height = 10, .events = gsa::Events().Sound(2).Raw({12, 5, 3}).Sound(3).words});
    // Record 2: the data ends inside a line event.
    a.frames.push_back({.width = 10, .height = 10, .events = gsa::Events().Sound(4).Raw({4, 1, 2}).words, .noEnd = true});
    // Record 3: an offset beyond the data.
    a.frames.push_back({.width = 10, .height = 10, .noEnd = true, .offset = 60000});
    // Frame 4 names record 9, which does not exist.
    a.frameMap = {0, 1, 2, 3, 9};
    // Words after the event data (the frame map, then this tag) are never read as events.
    a.tags = {{5, 42}};
    // The words 5, 42 of the tag have the form of a sound event, so a walk that ran past the end
    // of the data could show up as sound 42 in a log.
    RecordingAnim* anim = LoadRecording("bad.gsa", a);
    ASSERT_NE(anim, nullptr);

    struct Case {
        i32 frame;
        bool drawn;
        Log want;
        Log loads;
    };
    // A frame with a valid record counts as drawn even when its events break off or its offset is
    // bad; only frame 4, which has no record, returns false. In record 1 the words 5, 3 after the
    // unknown type look like sound 3, but the length of that type is unknown, so nothing behind it
    // may be played or loaded.
    const Case cases[] = {
        {0, true, {"play 1 1 0 0 -1 0"}, {"load 1"}},
        {1, true, {"play 2 1 0 0 -1 0"}, {"load 2"}},
        {2, true, {"play 4 1 0 0 -1 0"}, {"load 4"}},
        {3, true, {}, {}},
        {4, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        anim->log.clear();
        // Mirroring needs the bitmap's width to find the position, so a bad table or bitmap number
        // has to be noticed before the position is worked out.
        EXPECT_EQ(anim->DrawFrame(c.frame, 0, 0, GSA_MIRROR), c.drawn);
        EXPECT_EQ(anim->log, c.want);
        sound.log.clear();
        anim->LoadFrame(c.frame);
        EXPECT_EQ(sound.log, c.loads);
        // Only slot 1 of record 0 names a table.
        anim->LockFrame(c.frame, 1);
        // Locking looks at the table id alone: the events with bitmap numbers -1, -2 and 50 still
        // lock table 1, once in all.
        EXPECT_EQ(anim->tables[1]->locks, c.frame == 0 ? 1 : 0);
        EXPECT_EQ(anim->tables[2]->locks, 0);
        anim->LockFrame(c.frame, -1);
    }
    GSRect r{};
    // The box comes from the record, so it is available for frame 3 in spite of its bad offset and
    // missing for frame 4.
    EXPECT_FALSE(anim->GetFrameRect(4, &r));
    EXPECT_TRUE(anim->GetFrameRect(3, &r));
}

TEST_F(Anims, OffsetsPastSixtyFourKWordsCarryOver) {
    gsa::Anim a;
    // A zero word ends a frame's events, so the two filler frames draw nothing and only take up
    // room. The third record starts at word 80000, which does not fit its 16-bit offset; the low
    // 16 bits are 80000 - 65536 = 14464.
    const std::vector<u16> filler(39999, 0);  // 40000 words with the end word
    a.frames.push_back({.width = 1, .height = 1, .events = filler});
    a.frames.push_back({.width = 1, .height = 1, .events = filler});
    a.frames.push_back({.width = 1, .height = 1, .events = gsa::Events().Sound(77).words});  // at 80000
    RecordingAnim* anim = LoadRecording("long.gsa", a);
    ASSERT_NE(anim, nullptr);
    ASSERT_TRUE(anim->DrawFrame(2, 0, 0, 0));
    EXPECT_EQ(anim->log, (Log{"play 77 1 0 0 -1 0"}));
    // The log alone would not show where the events were found; this fixes the exact word.
    EXPECT_EQ(anim->frames[2].events, anim->events + 80000);
}

TEST_F(Anims, MalformedFilesAreRefused) {
    // Each case damages one field of an animation that otherwise loads, so the refusal can only
    // come from that field.
    struct Case {
        const char* what;
        void (*damage)(gsa::Anim&);
        i32 error;  // -1: left alone
    };
    // 0xFFFF and 0x8000 are -1 and -32768 as signed 16-bit counts. 0x7FFFFFF0 is only 16 below the
    // point where a signed 32-bit sum overflows, so adding the sizes of the other parts to it
    // would go negative and slip under a plain comparison with the chunk size.
    const Case cases[] = {
        {"signature", [](gsa::Anim& a) { a.signature = "GX"; }, -1},
        {"version", [](gsa::Anim& a) { a.version = 1006; }, GSERR_BAD_FILE},
        {"negative map length", [](gsa::Anim& a) { a.mapCount = 0xFFFF; }, GSERR_BAD_FILE},
        {"negative record count", [](gsa::Anim& a) { a.recordCount = 0x8000; }, GSERR_BAD_FILE},
        {"map past the chunk", [](gsa::Anim& a) { a.mapCount = 5000; }, GSERR_BAD_FILE},
        {"records past the chunk", [](gsa::Anim& a) { a.recordCount = 300; }, GSERR_BAD_FILE},
        {"tags past the chunk", [](gsa::Anim& a) { a.tagCount = 300; }, GSERR_BAD_FILE},
        {"huge event data", [](gsa::Anim& a) { a.eventBytes = 0x7FFFFFF0; }, GSERR_BAD_FILE},
        {"event data past the chunk (u16)",
         [](gsa::Anim& a) {
             // Version 1003 still has the two-byte length, where 0xFFFF means 65535 bytes, more
             // than the chunk holds.
             a.version = 1003;
             a.eventBytes = 0xFFFF;
         },
         GSERR_BAD_FILE},
    };
    i32 n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gsa::Anim a = TaggedAnim();
        c.damage(a);
        // 77 is a marker: a wrong signature must return null and leave it in place, while the
        // other cases must replace it with GSERR_BAD_FILE.
        SetLastErr(77);
        EXPECT_EQ(Load("m" + std::to_string(n++) + ".gsa", a), nullptr);
        EXPECT_EQ(GetLastErr(), c.error == -1 ? 77 : c.error);
    }
    // Nothing was left registered.
    EXPECT_EQ(FindResource("a.gsb"), nullptr);
    // A file without "ANM:", and no file.
    EXPECT_EQ(LoadAnim("a.gsb", nullptr), nullptr);
    // Both calls return null, whether the file exists without being an animation or does not exist
    // at all.
    EXPECT_EQ(LoadAnim("missing.gsa", nullptr), nullptr);
    // The undamaged file loads.
    EXPECT_NE(Load("good.gsa", TaggedAnim()), nullptr);
}

}  // namespace
