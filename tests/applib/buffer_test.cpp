// Frame buffers: the ring and the current buffer, the default buffer, colour
// conversions, draw flags, the three clip-rectangle forms, allocation.
#include "applib/buffer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "applib/dirty.h"
#include "applib/input.h"
#include "applib/palette.h"
#include "applib/buffer_fixtures.h"

namespace {

using kvtest::ReportLog;

// Keeps the program palette as it was around a test that changes it.
class ProgramPaletteGuard {
public:
    // The snapshot is taken when the guard is constructed, so the guard has to be declared before
    // the test writes its first palette entry. A change made earlier would count as the state to
    // put back.
    ProgramPaletteGuard() : saved_(ProgramPalette()) {}
    ~ProgramPaletteGuard() { ProgramPalette().Copy(saved_); }
    // Copying is ruled out because two guards with the same snapshot would restore the palette
    // twice, and the later restore could wipe out changes made in between.
    ProgramPaletteGuard(const ProgramPaletteGuard&) = delete;
    ProgramPaletteGuard& operator=(const ProgramPaletteGuard&) = delete;

private:
    GSPalette saved_;
};

TEST(BufferRing, BuffersJoinAfterTheCurrentOneAndLeaveCleanly) {
    GSBuffer* def = GSBuffer::GetDefault();
    ASSERT_NE(def, nullptr);
    // The test starts from the default buffer being current. It ends in the same state, because
    // destroying the current buffer hands that role back to the default one.
    ASSERT_EQ(GSBuffer::GetCurrent(), def);
    EXPECT_EQ(CurrentBuffer().buffer, def);
    EXPECT_EQ(CurrentBuffer().width, 1);
    // The link is remembered instead of assumed, so the checks below hold whether the ring has
    // other buffers in it or closes on the default buffer itself.
    GSBuffer* const afterDefault = def->next;

    auto a = std::make_unique<GSBuffer>(10, 20, 8, true);
    EXPECT_EQ(def->next, a.get());
    EXPECT_EQ(a->next, afterDefault);
    EXPECT_EQ(a->type, GSBuffer::kMemory);
    EXPECT_EQ(a->drawFlags, GSBUF_TRANSPARENT);

    // SetCurrent answers with the buffer that was current before. The CurrentBuffer() record must
    // then show the size of the new one, 10 by 20 in place of the default buffer's width of 1.
    EXPECT_EQ(GSBuffer::SetCurrent(a.get()), def);
    EXPECT_EQ(CurrentBuffer().buffer, a.get());
    EXPECT_EQ(CurrentBuffer().width, 10);
    EXPECT_EQ(CurrentBuffer().height, 20);

    // A new buffer is linked behind the current one, not behind the default one. With a current,
    // the order becomes def, a, b, afterDefault.
    auto b = std::make_unique<GSBuffer>(4, 4, 16, true);
    EXPECT_EQ(a->next, b.get());
    EXPECT_EQ(b->next, afterDefault);
    GSBuffer::SetCurrent(b.get());
    // Setters called on the current buffer must also reach the CurrentBuffer() record. The
    // transparent bit in the expected flags was not set here; a buffer has it from construction.
    b->SetColor(GSCOLOR_RGB | 0x1234);
    b->SetFlags(GSBUF_FILLED);
    EXPECT_EQ(CurrentBuffer().colour, GSCOLOR_RGB | 0x1234u);
    EXPECT_EQ(CurrentBuffer().drawFlags, GSBUF_TRANSPARENT | GSBUF_FILLED);

    // The input state is global, so it is saved whole and put back once the check is done. It
    // points at b only to show that destroying a buffer clears a reference to it.
    const InputState inputBefore = gInput;
    gInput.buffer = b.get();
    b.reset();  // the current buffer goes: the default one takes over
    EXPECT_EQ(gInput.buffer, nullptr) << "the input state forgets the buffer";
    gInput = inputBefore;
    EXPECT_EQ(GSBuffer::GetCurrent(), def);
    EXPECT_EQ(CurrentBuffer().width, 1);
    // Destroying b also took it out of the middle of the ring, so a is linked to the old neighbour
    // again.
    EXPECT_EQ(a->next, afterDefault);

    a.reset();  // not current: only unlinked
    EXPECT_EQ(def->next, afterDefault);
    EXPECT_EQ(GSBuffer::GetCurrent(), def);
}

TEST(BufferRing, TheDefaultBufferIgnoresTheSetters) {
    GSBuffer* def = GSBuffer::GetDefault();
    ASSERT_TRUE(def->IsDefault());
    // Colour and flags are read first and compared afterwards, so the test depends on no
    // particular values in the default buffer.
    const u32 colour = def->colour;
    const u32 flags = def->drawFlags;
    // A setter called with a valid argument answers 0 on the default buffer, while the
    // out-of-range mask below gets the real flags back. The two answers come from different early
    // exits and both are pinned.
    EXPECT_EQ(def->SetColor(5), 0u);
    EXPECT_EQ(def->SetFlags(GSBUF_FILLED | GSBUF_DIRTY), 0u);
    EXPECT_EQ(def->ClearFlags(GSBUF_TRANSPARENT), 0u);
    EXPECT_EQ(def->SetFlags(0x1000), flags);  // an out-of-range mask still answers with the flags
    def->SetOrigin(7, 8);
    // The -1 is a marker: GetOrigin leaves its outputs alone on the default buffer. A stored
    // origin would show as 7 and a plain read of the field as 0.
    i32 x = -1, y = -1;
    def->GetOrigin(&x, &y);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(def->colour, colour);
    EXPECT_EQ(def->drawFlags, flags);
    EXPECT_EQ(def->dirty, nullptr);
    EXPECT_EQ(def->originX, 0);
}

TEST(BufferState, SetColorConvertsBetweenIndicesAndRgb555) {
    // The guard comes before the two entry writes below, which go to the palette shared by the
    // whole program.
    ProgramPaletteGuard guard;
    // A 16-bit buffer turns an index into a colour through the program palette. Entry 0x34 holds
    // (8, 16, 24), which gives the five-bit levels 1, 2 and 3 and so the value 0x0443. Colour
    // 0x1234 ends there because only its low byte, 0x34, is used as the index.
    ProgramPalette().entries[5] = {200, 100, 50, 0};
    ProgramPalette().entries[0x34] = {8, 16, 24, 0};

    GSBuffer b16(4, 4, 16, true);
    GSBuffer b8(4, 4, 8, true);
    GSBuffer b8bare(4, 4, 8, false);  // no palette yet
    ASSERT_NE(b8.palette, nullptr);
    ASSERT_EQ(b8bare.palette, nullptr);
    // Both entries are 2 away, per channel, from the colours searched for below: 0x7FFF expands to
    // (248, 248, 248) and 0x001F to (0, 0, 248). The expected indices 7 and 9 rely on no other
    // entry being closer.
    b8.palette->entries[7] = {250, 250, 250, 0};
    b8.palette->entries[9] = {0, 0, 250, 0};

    struct Case {
        GSBuffer* buffer;
        u32 in;
        u32 stored;
    } cases[] = {
        {&b16, 5, GSCOLOR_RGB | ToRGB555(200, 100, 50)},
        {&b16, 0x105, GSCOLOR_RGB | ToRGB555(200, 100, 50)},  // an index is masked to 0..255
        {&b16, 0x1234, GSCOLOR_RGB | ToRGB555(8, 16, 24)},
        {&b16, GSCOLOR_RGB | 0x1234, GSCOLOR_RGB | 0x1234},
        {&b8, GSCOLOR_RGB | 0x7FFF, 7},                       // nearest to (248, 248, 248)
        {&b8, GSCOLOR_RGB | 0x001F, 9},                       // nearest to (0, 0, 248)
        {&b8, 0x37, 0x37},
        {&b8, 0x1234, 0x34},
        {&b8bare, GSCOLOR_RGB | 0x7FFF, GSCOLOR_RGB | 0x7FFF},  // no palette: kept as given
    };
    for (const Case& c : cases) {
        // The cases share three buffers, so the old colour is read from the buffer just before the
        // call. That keeps the return-value check independent of the order of the cases.
        const u32 before = c.buffer->colour;
        EXPECT_EQ(c.buffer->SetColor(c.in), before);
        EXPECT_EQ(c.buffer->colour, c.stored) << std::hex << c.in;
    }
}

TEST(BufferState, FlagsMakeTheDirtyListAndReportTheirOldBits) {
    GSBuffer b(8, 8, 8, true);
    // A mask outside the valid range changes nothing and gets the complete flags as its answer.
    EXPECT_EQ(b.SetFlags(0x1000), GSBUF_TRANSPARENT);
    EXPECT_EQ(b.drawFlags, GSBUF_TRANSPARENT);
    EXPECT_EQ(b.dirty, nullptr);
    // For a valid mask the answer holds just those bits of the mask that were already set.
    // Transparent was on and filled was not, so transparent alone comes back.
    EXPECT_EQ(b.SetFlags(GSBUF_FILLED | GSBUF_TRANSPARENT), GSBUF_TRANSPARENT);
    EXPECT_EQ(b.dirty, nullptr);
    // Setting the dirty flag is what creates the list. It starts empty, with merging switched on.
    EXPECT_EQ(b.SetFlags(GSBUF_DIRTY), 0u);
    ASSERT_NE(b.dirty, nullptr);
    EXPECT_EQ(b.dirty->flags, GSDIRTY_MADE | GSDIRTY_MERGE);
    EXPECT_EQ(b.dirty->first, nullptr);
    // ClearFlags treats an out-of-range mask as SetFlags does: all three current flags are
    // reported and none is cleared. The next call shows the masked answer, where xor is absent
    // because it was not set.
    EXPECT_EQ(b.ClearFlags(0x5000), GSBUF_TRANSPARENT | GSBUF_FILLED | GSBUF_DIRTY);
    EXPECT_EQ(b.ClearFlags(GSBUF_TRANSPARENT | GSBUF_XOR), GSBUF_TRANSPARENT);
    EXPECT_EQ(b.drawFlags, GSBUF_FILLED | GSBUF_DIRTY);
    GSDirty* list = b.dirty;
    b.ClearFlags(GSBUF_DIRTY);
    b.SetFlags(GSBUF_DIRTY);
    EXPECT_EQ(b.dirty, list);  // made once
}

TEST(BufferState, BlitIndexFollowsTheFlags) {
    // Five flags are packed into bits 0 to 4 of the index, giving the values 1, 2, 4, 8 and 16.
    // With all of them set the index is 31, so a table indexed by it needs 32 entries.
    EXPECT_EQ(BlitIndex(0), 0u);
    EXPECT_EQ(BlitIndex(GSBUF_TRANSPARENT), 1u);
    EXPECT_EQ(BlitIndex(GSBUF_REMAP), 2u);
    EXPECT_EQ(BlitIndex(GSBUF_BEHIND), 4u);
    EXPECT_EQ(BlitIndex(GSBUF_STIPPLE), 8u);
    EXPECT_EQ(BlitIndex(GSBUF_XOR), 16u);
    EXPECT_EQ(BlitIndex(0xFFF), 31u);
    // Filled, dirty and scale do not take part in choosing a blit routine, so they must not
    // disturb the index.
    EXPECT_EQ(BlitIndex(GSBUF_FILLED | GSBUF_DIRTY | GSBUF_SCALE), 0u);
}

// ---- clip rectangles ---------------------------------------------------------------------

constexpr GSRect kStartClip{1, 2, 3, 4};

GSRect ClipOf(const GSBuffer& b) {
    GSRect r;
    b.GetClipRect(&r);
    return r;
}

bool Same(const GSRect& a, const GSRect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

TEST(BufferClip, RectangleFormClampsInPlaceAndRefusesWhatLiesOutside) {
    // The buffer is 100 by 50. A negative x is moved to 0 and the width pays for it: x = -10, w =
    // 50 becomes x = 0, w = 40. With w = 5 the width drops to -5 and the call is refused, yet the
    // caller's rectangle already holds the changed values. Reports quote the numbers as they were
    // passed in.
    struct Case {
        GSRect in;
        GSRect clip;      // kStartClip when refused
        GSRect after;     // the caller's rectangle afterwards
        const char* report;  // null: none
    } cases[] = {
        {{10, 5, 20, 10}, {10, 5, 20, 10}, {10, 5, 20, 10}, nullptr},
        {{0, 0, 100, 50}, {0, 0, 100, 50}, {0, 0, 100, 50}, nullptr},
        {{-10, 0, 50, 10}, {0, 0, 40, 10}, {0, 0, 40, 10},
         "SetClipRect, rect bigger than buffer size. \nx = -10 \ny = 0 \nw = 50\n h = 10"},
        {{90, 45, 30, 10}, {90, 45, 10, 5}, {90, 45, 10, 5},
         "SetClipRect, rect bigger than buffer size. \nx = 90 \ny = 45 \nw = 30\n h = 10"},
        {{101, 0, 5, 5}, kStartClip, {101, 0, 5, 5}, "SetClipRect, x > Buffer width. \nw = 101"},
        {{-10, 0, 5, 5}, kStartClip, {0, 0, -5, 5}, "SetClipRect, width < 0. \nx = -10, w = 5"},
        {{0, 60, 5, 5}, kStartClip, {0, 60, 5, 5}, "SetClipRect, y > Buffer height. \nh = 60"},
        {{0, -3, 5, 2}, kStartClip, {0, 0, 5, -1}, "SetClipRect, height < 0. \ny = -3, h = 2"},
    };
    GSBuffer b(100, 50, 8, false);
    for (const Case& c : cases) {
        // The clip is reset before each case, so a refused call can be recognised by kStartClip
        // still being there.
        b.SetClipRect(kStartClip.x, kStartClip.y, kStartClip.width, kStartClip.height);
        ReportLog log;
        GSRect r = c.in;
        b.SetClipRect(&r);
        EXPECT_TRUE(Same(ClipOf(b), c.clip)) << c.in.x << "," << c.in.y << "," << c.in.width << "," << c.in.height;
        EXPECT_TRUE(Same(r, c.after)) << c.in.x << "," << c.in.y;
        if (c.report == nullptr) {
            EXPECT_TRUE(ReportLog::Texts().empty());
        } else {
            // This has to be an ASSERT, since the next line indexes the first report and would
            // read past an empty list.
            ASSERT_EQ(ReportLog::Texts().size(), 1u);
            EXPECT_EQ(ReportLog::Texts()[0], c.report);
        }
    }
    const GSRect before = ClipOf(b);
    // The casts choose the overload; a bare nullptr would fit both pointer forms and not compile.
    b.SetClipRect(static_cast<GSRect*>(nullptr));  // nothing
    b.SetClipRect(static_cast<GSEdges*>(nullptr));
    EXPECT_TRUE(Same(ClipOf(b), before));
}

TEST(BufferClip, ValueFormClampsWithoutThePositionChecks) {
    // This form works on the net size. At x = 200 the net width is 100 - 200 = -100 and the call
    // is refused, while at (100, 50) it is exactly 0 by 0, which is accepted as an empty clip. The
    // report texts also differ from those of the rectangle form in their line breaks.
    struct Case {
        GSRect in;
        GSRect clip;
        const char* report;
    } cases[] = {
        {{5, 6, 7, 8}, {5, 6, 7, 8}, nullptr},
        {{-10, 0, 50, 10}, {0, 0, 40, 10},
         "SetClipRect, rect bigger than buffer size. x = -10 \ny = 0 \nw = 50\n h = 10"},
        {{0, 45, 10, 10}, {0, 45, 10, 5},
         "SetClipRect, rect bigger than buffer size. x = 0 \ny = 45 \nw = 10\n h = 10"},
        {{200, 0, 10, 10}, kStartClip, "SetClipRect, net width < 0. \nw = -100"},
        {{0, -20, 10, 10}, kStartClip, "SetClipRect, net height < 0. \nh = -10"},
        {{100, 50, 10, 10}, {100, 50, 0, 0},
         "SetClipRect, rect bigger than buffer size. x = 100 \ny = 50 \nw = 10\n h = 10"},
    };
    GSBuffer b(100, 50, 16, false);
    for (const Case& c : cases) {
        b.SetClipRect(kStartClip.x, kStartClip.y, kStartClip.width, kStartClip.height);
        ReportLog log;
        b.SetClipRect(c.in.x, c.in.y, c.in.width, c.in.height);
        EXPECT_TRUE(Same(ClipOf(b), c.clip)) << c.in.x << "," << c.in.y;
        if (c.report == nullptr) {
            EXPECT_TRUE(ReportLog::Texts().empty());
        } else {
            ASSERT_EQ(ReportLog::Texts().size(), 1u);
            EXPECT_EQ(ReportLog::Texts()[0], c.report);
        }
    }
}

TEST(BufferClip, EdgeFormClampsInPlace) {
    // Edges are given as left, top, right, bottom, and the clip width is right minus left: 10 to
    // 30 gives 20. Each edge is pulled to the buffer border without moving its opposite. Reversed
    // edges are refused with both the clip and the caller's structure unchanged.
    struct Case {
        GSEdges in;
        GSRect clip;
        GSEdges after;
        const char* report;
    } cases[] = {
        {{10, 5, 30, 15}, {10, 5, 20, 10}, {10, 5, 30, 15}, nullptr},
        {{-5, 0, 50, 10}, {0, 0, 50, 10}, {0, 0, 50, 10},
         "SetClipRect, pRect bigger than buffer size. \ntop = 0 \nleft = -5 \nright = 50 \nbottom = 10"},
        {{0, 0, 150, 10}, {0, 0, 100, 10}, {0, 0, 100, 10},
         "SetClipRect, pRect bigger than buffer size. \ntop = 0 \nleft = 0 \nright = 150 \nbottom = 10"},
        {{0, -4, 10, 80}, {0, 0, 10, 50}, {0, 0, 10, 50},
         "SetClipRect, pRect bigger than buffer size. \ntop = -4 \nleft = 0 \nright = 10 \nbottom = 80"},
        {{20, 0, 10, 10}, kStartClip, {20, 0, 10, 10}, "SetClipRect, right < left. \nright = 10 \nleft = 20"},
        {{0, 30, 10, 20}, kStartClip, {0, 30, 10, 20}, "SetClipRect, bottom < top. \nbottom = 20 \ntop = 30"},
    };
    GSBuffer b(100, 50, 8, false);
    for (const Case& c : cases) {
        b.SetClipRect(kStartClip.x, kStartClip.y, kStartClip.width, kStartClip.height);
        ReportLog log;
        GSEdges e = c.in;
        b.SetClipRect(&e);
        EXPECT_TRUE(Same(ClipOf(b), c.clip)) << c.in.left << "," << c.in.top << "," << c.in.right;
        EXPECT_EQ(e.left, c.after.left);
        EXPECT_EQ(e.top, c.after.top);
        EXPECT_EQ(e.right, c.after.right);
        EXPECT_EQ(e.bottom, c.after.bottom);
        if (c.report == nullptr) {
            EXPECT_TRUE(ReportLog::Texts().empty());
        } else {
            ASSERT_EQ(ReportLog::Texts().size(), 1u);
            EXPECT_EQ(ReportLog::Texts()[0], c.report);
        }
        // The right and bottom edges read back are exclusive. This is checked after refusals too,
        // where kStartClip {1, 2, 3, 4} must give right = 4 and bottom = 6.
        GSEdges edges;
        b.GetClipEdges(&edges);
        const GSRect clip = ClipOf(b);
        EXPECT_EQ(edges.right, clip.x + clip.width);
        EXPECT_EQ(edges.bottom, clip.y + clip.height);
    }
}

// ---- allocation and the bitmap view -------------------------------------------------------

TEST(BufferImage, StrideAllocationPaletteAndBitmapView) {
    // Rows are padded to a multiple of four bytes. Three 16-bit pixels take 6 bytes and get a
    // stride of 8, while 640 of them take 1280 and need no padding.
    struct Case {
        i32 width;
        i32 bits;
        i32 stride;
    } cases[] = {{3, 8, 4}, {4, 8, 4}, {5, 8, 8}, {1, 16, 4}, {3, 16, 8}, {640, 16, 1280}};
    for (const Case& c : cases) {
        GSBuffer b(c.width, 3, c.bits, true);
        EXPECT_EQ(b.stride, c.stride) << c.width << "x" << c.bits;
        EXPECT_EQ(b.bytesPerPixel, c.bits / 8);
        ASSERT_NE(b.pixels, nullptr);
        // Only the 8-bit buffers here own a palette, and the bitmap view hands out that palette's
        // 16-bit table as its remap table. A 16-bit view has a null one.
        EXPECT_EQ(b.palette != nullptr, c.bits == 8);
        const GSBitmap* view = b.AsBitmap();
        EXPECT_EQ(view->width, c.width);
        EXPECT_EQ(view->height, 3);
        EXPECT_EQ(view->bytesPerPixel, c.bits / 8);
        EXPECT_EQ(view->stride, c.stride);
        EXPECT_EQ(view->pixels, b.pixels);
        EXPECT_EQ(view->remap, c.bits == 8 ? b.palette->Table16() : nullptr);
    }

    GSBuffer later(8, 2, 8, false);
    EXPECT_EQ(later.pixels, nullptr);
    EXPECT_EQ(later.palette, nullptr);
    later.AllocateImage();
    ASSERT_NE(later.pixels, nullptr);
    // The address is kept to show that a second call does not replace the image, which would leave
    // earlier pixel pointers dangling.
    u8* const first = later.pixels;
    later.AllocateImage();  // already there: nothing
    EXPECT_EQ(later.pixels, first);

    GSBuffer empty(0, 5, 8, true);  // nothing to allocate
    EXPECT_EQ(empty.pixels, nullptr);
}

TEST(BufferImage, SetPaletteCopiesIntoTheOwnPalette) {
    GSPaletteEntry entries[2] = {{255, 255, 255, 0}, {8, 8, 8, 0}};
    // The two entries are placed from index 10 on, so white lands at 10 and (8, 8, 8) at 11. The
    // latter has level 1 in each channel, which makes 0x0421. Checking Table16 shows that the
    // derived table follows the entries.
    GSPalette source(entries, 10, 2);
    GSBuffer b8(2, 2, 8, true);
    b8.SetPalette(&source);
    EXPECT_EQ(b8.palette->entries[10].red, 255);
    EXPECT_EQ(b8.palette->Table16()[10], 0x7FFF);
    EXPECT_EQ(b8.palette->Table16()[11], 0x0421);
    b8.SetPalette(nullptr);  // nothing
    EXPECT_EQ(b8.palette->Table16()[10], 0x7FFF);
    GSBuffer b16(2, 2, 16, true);
    b16.SetPalette(&source);  // no palette of its own: nothing
    EXPECT_EQ(b16.palette, nullptr);
}

TEST(BufferState, OriginAndFont) {
    GSBuffer b(4, 4, 8, false);
    b.SetOrigin(3, -2);
    i32 x = 0, y = 0;
    b.GetOrigin(&x, &y);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, -2);
    // Either output pointer may be null when the caller wants just one coordinate.
    b.GetOrigin(nullptr, &y);
    b.GetOrigin(&x, nullptr);
    auto* font = reinterpret_cast<GSFont*>(&b);  // only stored, never used here
    EXPECT_EQ(b.SetFont(font), nullptr);
    EXPECT_EQ(b.SetFont(nullptr), font);
}

TEST(BufferState, ReverseBytes32) {
    u32 words[3] = {0x11223344u, 0xA0B0C0D0u, 0x000000FFu};
    ReverseBytes32(words, 3);
    EXPECT_EQ(words[0], 0x44332211u);
    EXPECT_EQ(words[1], 0xD0C0B0A0u);
    EXPECT_EQ(words[2], 0xFF000000u);
    // A count of zero and a null pointer must both be harmless. Reversing a word twice restores
    // it, so if the zero count still touched the first word it would read 0x11223344 again.
    ReverseBytes32(words, 0);
    ReverseBytes32(nullptr, 3);
    EXPECT_EQ(words[0], 0x44332211u);
}

}  // namespace
