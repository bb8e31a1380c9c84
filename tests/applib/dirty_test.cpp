// Dirty rectangles: trimming and merging while adding, the clip, lines as
// boxes, the node pool, and the flush to the target (plain and outlined).
#include "applib/dirty.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "applib/buffer.h"
#include "applib/buffer_fixtures.h"

namespace {

using kvtest::LoggingBuffer;
using kvtest::Pixel;

// The nodes of a list from the head, each checked for its area.
std::vector<GSRect> RectsOf(const GSDirty& list) {
    std::vector<GSRect> out;
    for (const GSDirtyNode* n = list.first; n != nullptr; n = n->next) {
        out.push_back(GSRect{n->left, n->top, n->right - n->left, n->bottom - n->top});
        EXPECT_EQ(n->area, (n->right - n->left) * (n->bottom - n->top));
    }
    return out;
}

// A list that gives its nodes back to the pool at the end.
struct List : GSDirty {
    explicit List(u32 listFlags) : GSDirty{} { flags = listFlags; }
    ~List() { Clear(); }
    List(const List&) = delete;
    List& operator=(const List&) = delete;
    std::vector<GSRect> Rects() const { return RectsOf(*this); }
};

std::string Text(const std::vector<GSRect>& rects) {
    std::string s;
    for (const GSRect& r : rects) {
        s += "(" + std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
             std::to_string(r.height) + ")";
    }
    return s;
}

TEST(DirtyAdd, TrimAndMergeTable) {
    struct Case {
        const char* name;
        u32 flags;
        std::vector<GSRect> added;
        const char* expected;  // nodes from the head
        i32 area;
    } cases[] = {
        {"same rectangle twice", GSDIRTY_MERGE, {{0, 0, 10, 10}, {0, 0, 10, 10}}, "(0,0,10,10)", 100},
        {"side by side", GSDIRTY_MERGE, {{0, 0, 10, 10}, {10, 0, 10, 10}}, "(0,0,20,10)", 200},
        {"gap of 5", GSDIRTY_MERGE, {{0, 0, 10, 10}, {15, 0, 10, 10}}, "(15,0,10,10)(0,0,10,10)", 200},
        {"gap of 1 (allowance 20)", GSDIRTY_MERGE, {{0, 0, 10, 10}, {11, 0, 10, 10}}, "(0,0,21,10)", 210},
        {"no merging", 0, {{0, 0, 10, 10}, {0, 0, 10, 10}}, "(0,0,10,10)(0,0,10,10)", 200},
        {"trim the bottom", GSDIRTY_TRIM, {{0, 5, 10, 10}, {0, 0, 10, 10}}, "(0,0,10,5)(0,5,10,10)", 150},
        {"trim the top", GSDIRTY_TRIM, {{0, 0, 10, 10}, {0, 5, 10, 10}}, "(0,10,10,5)(0,0,10,10)", 150},
        {"trim the right", GSDIRTY_TRIM, {{5, 0, 10, 10}, {0, 0, 10, 10}}, "(0,0,5,10)(5,0,10,10)", 150},
        {"trim the left", GSDIRTY_TRIM, {{0, 0, 10, 10}, {5, 0, 10, 10}}, "(10,0,5,10)(0,0,10,10)", 150},
        {"covered down to the bottom edge", GSDIRTY_TRIM, {{0, 0, 10, 10}, {2, 5, 5, 5}}, "(0,0,10,10)", 100},
        {"strictly inside is not cut", GSDIRTY_TRIM, {{0, 0, 10, 10}, {2, 2, 5, 5}}, "(2,2,5,5)(0,0,10,10)", 125},
        {"frozen", GSDIRTY_FROZEN | GSDIRTY_MERGE, {{0, 0, 10, 10}}, "", 0},
        {"empty", GSDIRTY_MERGE, {{0, 0, 0, 10}, {0, 0, 10, -1}}, "", 0},
        // X, Y, Z are in the list (X at the head); the new rectangle merges Y,
        // and only the union then pays off with X: the scan wraps round to it.
        {"merge after wrapping round", GSDIRTY_MERGE,
         {{100, 100, 10, 10}, {0, 0, 10, 10}, {0, 10, 20, 10}, {10, 0, 10, 10}}, "(0,0,20,20)(100,100,10,10)", 500},
    };
    for (const Case& c : cases) {
        List list(c.flags);
        i32 total = 0;
        for (const GSRect& r : c.added) total = list.Add(r.x, r.y, r.width, r.height, nullptr);
        EXPECT_EQ(Text(list.Rects()), c.expected) << c.name;
        EXPECT_EQ(list.totalArea, c.area) << c.name;
        EXPECT_EQ(total, c.area) << c.name;
    }
}

TEST(DirtyAdd, ClipAndBoundingBox) {
    List list(GSDIRTY_MERGE);
    const GSRect clip{0, 0, 8, 8};
    EXPECT_EQ(list.Add(5, 5, 10, 10, &clip), 9);
    EXPECT_EQ(list.Add(20, 0, 5, 5, &clip), 9);  // wholly outside
    EXPECT_EQ(Text(list.Rects()), "(5,5,3,3)");
    list.Add(-4, 2, 2, 2, nullptr);
    EXPECT_EQ(list.left, -4);
    EXPECT_EQ(list.top, 2);
    EXPECT_EQ(list.right, 8);
    EXPECT_EQ(list.bottom, 8);
    list.Clear();
    EXPECT_EQ(list.first, nullptr);
    EXPECT_EQ(list.totalArea, 0);
    EXPECT_EQ(list.left + list.top + list.right + list.bottom, 0);
    EXPECT_EQ(list.flags, GSDIRTY_MERGE);
}

TEST(DirtyPool, NodesAreRecycledAfterClear) {
    EXPECT_EQ(GSDirty::Init(-3), GSDirty::Init(0));
    List list(0);
    for (i32 i = 0; i < 2500; ++i) list.Add(i, 0, 1, 1, nullptr);
    const i32 made = GSDirty::Init(0);
    EXPECT_GE(made, 2500);
    list.Clear();
    for (i32 i = 0; i < 2500; ++i) list.Add(i, 0, 1, 1, nullptr);
    EXPECT_EQ(GSDirty::Init(0), made);
    EXPECT_EQ(GSDirty::Init(10), made + 10);
}

TEST(DirtyLine, BoxesAreWidenedAcrossTheRunAndLongSlopesSplit) {
    {
        List list(GSDIRTY_MADE | GSDIRTY_MERGE);
        list.AddLine(0, 0, 5, 2, nullptr);  // shallow: one row above and below
        list.AddLine(40, 0, 42, 10, nullptr);  // steep: one column each side
        list.AddLine(0, 50, 100, 50, nullptr);  // long but thin: one box
        EXPECT_EQ(Text(list.Rects()), "(0,49,101,3)(39,0,5,11)(0,-1,6,5)");
    }
    {
        List list(GSDIRTY_MADE | GSDIRTY_MERGE);
        list.AddLine(0, 0, 99, 99, nullptr);
        const std::vector<GSRect> rects = list.Rects();
        EXPECT_GT(rects.size(), 2u);
        EXPECT_LT(list.totalArea, 100 * 100 / 2);
        for (i32 i = 0; i < 100; ++i) {  // every pixel of the line is covered
            bool covered = false;
            for (const GSRect& r : rects) covered |= i >= r.x && i < r.x + r.width && i >= r.y && i < r.y + r.height;
            EXPECT_TRUE(covered) << i;
        }
        List again(GSDIRTY_MADE | GSDIRTY_MERGE);  // the split depth was restored
        again.AddLine(0, 0, 99, 99, nullptr);
        EXPECT_EQ(Text(again.Rects()), Text(rects));
    }
    {
        List frozen(GSDIRTY_FROZEN);
        frozen.AddLine(0, 0, 99, 99, nullptr);
        EXPECT_EQ(frozen.first, nullptr);
    }
}

// A source buffer presenting into a target buffer of the same size.
struct FlushFixture {
    LoggingBuffer source{16, 16, 8, true};
    GSBuffer target{16, 16, 8, true};

    FlushFixture() {
        kvtest::Fill(source, 7);
        kvtest::Fill(target, 0);
        source.target = &target;
        source.SetFlags(GSBUF_DIRTY);
        source.dirty->Add(2, 2, 3, 3, nullptr);
        source.dirty->Add(10, 10, 2, 2, nullptr);
    }
    i32 CountTarget(u32 v) const {
        i32 n = 0;
        for (i32 y = 0; y < 16; ++y)
            for (i32 x = 0; x < 16; ++x) n += Pixel(target, x, y) == v ? 1 : 0;
        return n;
    }
};

TEST(DirtyFlush, CopiesEveryRectangleAndKeepsTheList) {
    FlushFixture f;
    f.source.dirty->Flush(&f.source);
    EXPECT_EQ(f.CountTarget(7), 9 + 4);
    EXPECT_EQ(Pixel(f.target, 2, 2), 7u);
    EXPECT_EQ(Pixel(f.target, 11, 11), 7u);
    EXPECT_EQ(Pixel(f.target, 5, 5), 0u);
    EXPECT_EQ(f.source.log,
              "P1 Update(10,10,2,2) P1 P0 U0 U1 Update(2,2,3,3) P1 P0 U0 U1 U1 ");

    kvtest::Fill(f.target, 0);  // a second flush copies the same rectangles again
    GSBuffer* previous = GSBuffer::SetCurrent(&f.source);
    f.source.dirty->Flush(nullptr);
    GSBuffer::SetCurrent(previous);
    EXPECT_EQ(f.CountTarget(7), 13);
    EXPECT_EQ(Text(RectsOf(*f.source.dirty)), "(10,10,2,2)(2,2,3,3)");
}

TEST(DirtyFlush, OutlineModeDrawsFrozenOutlinesAndRestoresTheBuffer) {
    FlushFixture f;
    f.source.dirty->flags = GSDIRTY_OUTLINE | GSDIRTY_MERGE;
    f.source.SetColor(3);
    f.source.SetFlags(GSBUF_FILLED);
    f.source.SetClipRect(1, 1, 4, 4);
    f.source.dirty->Flush(&f.source);

    // The 3 x 3 rectangle: outline 3 around a centre of 7; the 2 x 2 one is all outline.
    EXPECT_EQ(Pixel(f.target, 2, 2), 3u);
    EXPECT_EQ(Pixel(f.target, 4, 3), 3u);
    EXPECT_EQ(Pixel(f.target, 3, 3), 7u);
    EXPECT_EQ(f.CountTarget(3), 8 + 4);
    EXPECT_EQ(Pixel(f.source, 3, 2), 3u);  // drawn on the buffer itself

    EXPECT_NE(f.source.drawFlags & GSBUF_FILLED, 0u);
    GSRect clip;
    f.source.GetClipRect(&clip);
    EXPECT_EQ(clip.x, 1);
    EXPECT_EQ(clip.width, 4);
    EXPECT_EQ(f.source.dirty->flags, GSDIRTY_OUTLINE | GSDIRTY_MERGE | GSDIRTY_MADE);
    EXPECT_EQ(Text(RectsOf(*f.source.dirty)), "(10,10,2,2)(2,2,3,3)");  // outlines not recorded
}

}  // namespace
