// Text controls: the layout on the base class, alignment when drawing,
// GetExtent, the font, bitmap and Windows subclasses, and the maker the
// interface buttons share.
#include "applib/textcontrol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/memory.h"
#include "applib/bitmaptable.h"
#include "applib/buffer.h"
#include "applib/dirty.h"
#include "applib/font.h"
#include "applib/palette.h"
#include "applib/buffer_fixtures.h"
#include "font/gsf_writer.h"
#include "gsb/gsb_writer.h"
#include "platform/win/gdi.h"
#include "platform/win/gdi_objects.h"
#include "support/tempdir.h"

namespace {

// The lines of the last layout, each cut before the blanks that end it.
std::vector<std::string> LaidOutLines() {
    const GSTextLayout& l = TextLayout();
    std::vector<std::string> out;
    for (i32 i = 0; i < l.count; ++i) {
        const char* start = l.lines[i];
        const char* end = l.lines[i + 1] ? l.lines[i + 1] : start + std::strlen(start);
        while (end > start && static_cast<u8>(end[-1]) <= 32) --end;
        out.emplace_back(start, end);
    }
    return out;
}

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Characters 2 pixels wide, lines 3 high; records what it is asked to draw.
class RecordingControl : public GSTextControl {
public:
    using GSTextControl::GSTextControl;
    i32 GetTextWidth(const char* s, i32 n) override { return 2 * GSTextControl::GetTextWidth(s, n); }
    i32 GetTextHeight(const char* s, i32 n) override { return 3 * GSTextControl::GetTextHeight(s, n); }
    void DrawLine(const char* s, i32 px, i32 py, i32 n) override {
        calls.push_back(std::string(s, static_cast<std::size_t>(n)) + "@" + std::to_string(px) + "," +
                        std::to_string(py));
    }
    std::vector<std::string> calls;
};

}  // namespace

// ---- layout ------------------------------------------------------------------------------

TEST(TextLayoutTest, BaseClassLayoutTable) {
    struct Case {
        const char* what;
        std::string text;
        u32 flags;
        i32 width;
        i32 height;
        i32 firstLine;
        std::vector<std::string> lines;
        i32 layoutWidth;
        i32 layoutHeight;
    };
    const Case cases[] = {
        {"wraps", "aa bb cc", GSTEXT_WRAP, 5, 100, 0, {"aa bb", "cc"}, 5, 2},
        {"no wrap stops at the first word that does not fit", "aa bb cc", 0, 5, 100, 0, {"aa bb"}, 5, 1},
        {"an exact-width line fits", "aa bb cc", GSTEXT_WRAP, 8, 100, 0, {"aa bb cc"}, 8, 1},
        {"one short", "aa bb cc", GSTEXT_WRAP, 7, 100, 0, {"aa bb", "cc"}, 5, 2},
        {"line breaks", "ab\ncd", GSTEXT_WRAP, 10, 100, 0, {"ab", "cd"}, 2, 2},
        {"a closing line break adds no height", "ab\ncd\n", GSTEXT_WRAP, 10, 100, 0, {"ab", "cd", ""}, 2, 2},
        {"no wrap stops at the first line break", "ab\ncd", 0, 10, 100, 0, {"ab"}, 2, 1},
        {"first line skipped", "ab\ncd\nef", GSTEXT_WRAP, 10, 100, 1, {"cd", "ef"}, 2, 2},
        {"first line skipped by a wrap", "aa bb cc", GSTEXT_WRAP, 5, 100, 1, {"cc"}, 5, 1},
        {"first line skipped without wrap", "ab\ncd\nef", 0, 10, 100, 1, {"cd"}, 2, 1},
        {"a wide first word stays", "abcdefgh", GSTEXT_WRAP, 3, 100, 0, {"abcdefgh"}, 8, 1},
        {"a wide word after a break gets an empty line first",
         "ab\nabcdefgh",
         GSTEXT_WRAP,
         3,
         100,
         0,
         {"ab", "", "abcdefgh"},
         8,
         3},
        {"stops at the bottom", "ab\ncd\nef", GSTEXT_WRAP, 10, 2, 0, {"ab", "cd"}, 2, 2},
        {"one line past the bottom", "ab\ncd\nef", GSTEXT_WRAP | GSTEXT_OVERRUN, 10, 2, 0, {"ab", "cd", "ef"}, 2, 3},
        {"nothing fits", "ab", GSTEXT_WRAP, 10, 0, 0, {}, 0, 1},
        {"empty text", "", GSTEXT_WRAP, 10, 100, 0, {}, 0, 1},
        {"one character", "x", GSTEXT_WRAP, 10, 100, 0, {"x"}, 1, 1},
        {"'&' is a character of the base class", "a&b c", GSTEXT_WRAP | GSTEXT_MNEMONIC, 3, 100, 0, {"a&b", "c"}, 3, 2},
        {"blanks between words count", "a  b\tc", GSTEXT_WRAP, 4, 100, 0, {"a  b", "c"}, 4, 2},
        // A text that starts with a blank: the empty line so far measures
        // nothing (not the whole text), so the line does not break there.
        {"a leading blank counts as a blank", " 1/ 5/2027\n 4/10/2027", GSTEXT_WRAP, 10, 100, 0,
         {" 1/ 5/2027", " 4/10/2027"}, 10, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GSTextControl control(c.text.c_str(), c.flags);
        control.width = c.width;
        control.height = c.height;
        control.firstLine = c.firstLine;
        GSTextLayout::Build(&control);
        EXPECT_EQ(LaidOutLines(), c.lines);
        EXPECT_EQ(TextLayout().count, static_cast<i32>(c.lines.size()));
        EXPECT_EQ(TextLayout().width, c.layoutWidth);
        EXPECT_EQ(TextLayout().height, c.layoutHeight);
        // The table ends with a null: after the last line, or after the end
        // of the last line when the layout stopped early.
        const i32 n = TextLayout().count;
        EXPECT_TRUE(TextLayout().lines[n] == nullptr || TextLayout().lines[n + 1] == nullptr);
    }
}

TEST(TextLayoutTest, StopsAt500Lines) {
    for (const std::string& text : {Repeat("x\n", 600), Repeat("x ", 600), Repeat("\n", 700)}) {
        GSTextControl control(text.c_str(), GSTEXT_WRAP);
        control.width = 1;
        control.height = 100000;
        GSTextLayout::Build(&control);
        EXPECT_EQ(TextLayout().count, GSTEXT_MAX_LINES);
        EXPECT_EQ(TextLayout().height, GSTEXT_MAX_LINES);
        EXPECT_NE(TextLayout().lines[GSTEXT_MAX_LINES], nullptr);  // where line 500 would start
        EXPECT_EQ(TextLayout().lines[GSTEXT_MAX_LINES + 1], nullptr);
    }
}

TEST(TextLayoutTest, NothingWithoutAControlOrText) {
    GSTextControl control("abc", 0);
    control.width = 10;
    control.height = 10;
    GSTextLayout::Build(&control);
    ASSERT_EQ(TextLayout().count, 1);
    GSTextLayout::Build(nullptr);
    EXPECT_EQ(TextLayout().count, 0);
    EXPECT_EQ(TextLayout().lines[0], nullptr);
    GSTextControl empty(nullptr, 0);
    GSTextLayout::Build(&empty);
    EXPECT_EQ(TextLayout().count, 0);
}

TEST(TextLayoutTest, GetExtent) {
    GSTextControl control("aa bb cc", 0);
    control.width = 5;
    control.height = 1;
    i32 w = -1, h = -1;
    EXPECT_EQ(control.GetExtent(&w, &h), 2);  // wrapped, with no height limit
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(control.flags, 0u);
    EXPECT_EQ(control.height, 1);
    EXPECT_EQ(TextLayout().count, 1);  // laid out again with its own flags

    GSTextControl one("x", 0);
    EXPECT_EQ(one.GetExtent(&w, &h), 1);
    EXPECT_EQ(h, 1);
    GSTextControl empty("", 0);
    EXPECT_EQ(empty.GetExtent(&w, &h), 0);
    GSTextControl none(nullptr, 0);
    w = h = 77;
    EXPECT_EQ(none.GetExtent(&w, &h), 0);
    EXPECT_EQ(w, 77);
    EXPECT_EQ(h, 77);
}

TEST(TextLayoutTest, BaseMeasuring) {
    GSTextControl control("", 0);
    EXPECT_EQ(control.GetTextWidth("abcd", 2), 2);
    EXPECT_EQ(control.GetTextWidth("abcd", 0), 4);
    EXPECT_EQ(control.GetTextWidth("abcd", 9), 4);
    EXPECT_EQ(control.GetTextWidth(nullptr, 3), 0);
    EXPECT_EQ(control.GetTextHeight("a", 1), 1);
    EXPECT_EQ(control.GetTextHeight("", 1), 0);
    EXPECT_EQ(control.GetCharWidth('q'), 1);
    i32 w = 0, h = 0;
    EXPECT_EQ(control.MeasureWord("abc def", &w, &h), 3);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(control.MeasureWord(" def", &w, &h), 0);
    EXPECT_EQ(control.MeasureWord("\xE9t\xE9 x", &w, &h), 3);  // characters above 127 belong to words
}

// ---- drawing and alignment ---------------------------------------------------------------------

TEST(TextControlDrawTest, Alignment) {
    struct Case {
        u32 flags;
        i32 height;
        i32 firstLine;
        const char* text;
        std::vector<std::string> calls;
    };
    // The control stands at 10, 20 and is 20 wide; "ab" is 4 wide, "abcd" 8,
    // lines are 3 high.
    const Case cases[] = {
        {GSTEXT_WRAP, 30, 0, "ab\nabcd", {"ab@10,20", "abcd@10,23"}},
        {GSTEXT_WRAP | GSTEXT_CENTER, 30, 0, "ab\nabcd", {"ab@16,20", "abcd@16,23"}},
        {GSTEXT_WRAP | GSTEXT_RIGHT, 30, 0, "ab\nabcd", {"ab@26,20", "abcd@22,23"}},
        {GSTEXT_WRAP | GSTEXT_CENTER_LINES, 30, 0, "ab\nabcd", {"ab@18,20", "abcd@16,23"}},
        {GSTEXT_WRAP | GSTEXT_CENTER | GSTEXT_RIGHT, 30, 0, "ab\nabcd", {"ab@20,20", "abcd@16,23"}},
        {GSTEXT_WRAP | GSTEXT_VCENTER, 30, 0, "ab\nabcd", {"ab@10,32", "abcd@10,35"}},
        {GSTEXT_VCENTER, 30, 0, "ab\nabcd", {"ab@10,33"}},  // unwrapped: the first line only
        {GSTEXT_VCENTER | GSTEXT_OVERRUN | GSTEXT_WRAP, 4, 0, "ab\nabcd", {"ab@10,19", "abcd@10,22"}},
        {GSTEXT_WRAP, 30, 1, "ab\nabcd", {"abcd@10,20"}},
        {GSTEXT_WRAP, 30, 0, "ab\n\ncd", {"ab@10,20", "cd@10,26"}},
        {GSTEXT_WRAP, 30, 0, "ab  \ncd ", {"ab@10,20", "cd@10,23"}},
        // Empty laid-out lines draw nothing: a word wider than the control
        // after a line break, and a line of blanks.
        {GSTEXT_WRAP, 30, 0, "ab\nabcdefghijkl cd", {"ab@10,20", "abcdefghijkl@10,26", "cd@10,29"}},
        {GSTEXT_WRAP | GSTEXT_RIGHT, 30, 0, "ab\nabcdefghijkl cd", {"ab@26,20", "abcdefghijkl@6,26", "cd@26,29"}},
        {GSTEXT_WRAP, 30, 0, "ab\n   \ncd", {"ab@10,20", "cd@10,26"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " " << c.text);
        RecordingControl control(c.text, c.flags);
        control.x = 10;
        control.y = 20;
        control.width = 20;
        control.height = c.height;
        control.firstLine = c.firstLine;
        control.Draw();
        EXPECT_EQ(control.calls, c.calls);
    }
}

// ---- library font --------------------------------------------------------------------------------

namespace {

// A 1-bit font whose glyphs are 4 x 5 boxes with the character code in
// their middle row; 'm' is 6 wide; '_' is a 6 x 1 bar under the glyphs.
gsf::Image PatternFont() {
    gsf::Image image;
    for (gsf::Glyph& g : image.glyphs) g.cellHeight = 8;
    auto add = [&](u8 c, i16 w, i16 h, i16 yOffset, const std::vector<u32>& rows) {
        image.glyphs[c] = {static_cast<u32>(image.data.size() / 4), 0, yOffset, w, h, static_cast<i16>(w + 1), 8};
        for (u32 r : rows)
            for (int i = 0; i < 4; ++i) image.data.push_back(static_cast<u8>(r >> (8 * i)));
    };
    for (int c = 33; c < 127; ++c) {
        const i16 w = c == 'm' ? 6 : 4;
        const u32 full = w == 6 ? 0xFC000000u : 0xF0000000u;
        const u32 code = (static_cast<u32>(c) & 0xF) << 28;
        add(static_cast<u8>(c), w, 5, 1, {full, 0x90000000u, code, 0x90000000u, full});
    }
    add('_', 6, 1, 7, {0xFC000000u});
    image.glyphs[u8' '] = {0, 0, 0, 0, 0, 3, 8};
    return image;
}

class FontControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch_.Valid());
        ASSERT_TRUE(gsf::Write(scratch_.Host("pattern.gsf"), PatternFont()));
        font_ = LoadFont("pattern.gsf");
        ASSERT_NE(font_, nullptr);
        previous_ = GSBuffer::SetCurrent(&buffer_);
        kvtest::Fill(buffer_, 0);
        buffer_.SetColor(5);
    }
    void TearDown() override {
        GSBuffer::SetCurrent(previous_);
        if (font_) font_->Remove();
    }
    // Pixels of the font drawing the text plainly at x, y.
    std::vector<u32> Plain(const char* text, i32 x, i32 y) {
        GSBuffer other(buffer_.width, buffer_.height, 8, true);
        kvtest::Fill(other, 0);
        other.SetColor(5);
        font_->Draw(&other, text, x, y, -1);
        return kvtest::Pixels(other);
    }
    TempDir scratch_{true};
    GSFont* font_ = nullptr;
    GSBuffer buffer_{48, 12, 8, true};
    GSBuffer* previous_ = nullptr;
};

}  // namespace

TEST_F(FontControlTest, MeasuresWithTheFont) {
    GSFontTextControl control("", 0);
    control.font = font_;
    EXPECT_EQ(control.GetTextWidth("ab", 0), 5 + 4);  // the last glyph counts its ink
    EXPECT_EQ(control.GetTextWidth("ab ", 0), 10 + 3);
    EXPECT_EQ(control.GetTextHeight("ab", 0), 8);
    EXPECT_EQ(control.GetTextWidth("", 0), 0);
    // With mnemonics an '&' takes one advance off; a pair counts as one '&'.
    control.flags = GSTEXT_MNEMONIC;
    EXPECT_EQ(control.GetTextWidth("ab&cd", 0), control.GetTextWidth("abcd", 0));
    EXPECT_EQ(control.GetTextWidth("a&&b", 0), control.GetTextWidth("a&b", 0) + 5);
    control.flags = 0;
    EXPECT_EQ(control.GetTextWidth("ab&cd", 0), 4 * 5 + 4);
}

TEST_F(FontControlTest, TakesTheCurrentBuffersFont) {
    GSFontTextControl control("ab", 0);
    EXPECT_EQ(control.GetTextWidth("ab", 0), 0);  // the buffer has none yet
    buffer_.SetFont(font_);
    EXPECT_EQ(control.GetTextWidth("ab", 0), 9);
    EXPECT_EQ(control.font, font_);
    // Measuring heights and drawing use the buffer's font without keeping it.
    GSFontTextControl other("ab", 0);
    EXPECT_EQ(other.GetTextHeight("ab", 0), 8);
    EXPECT_EQ(other.font, nullptr);
    buffer_.SetFont(nullptr);
}

TEST_F(FontControlTest, MnemonicsUnderlineWithoutShowingTheMark) {
    GSFontTextControl control("ab&cd", GSTEXT_MNEMONIC);
    control.font = font_;
    control.DrawLine("ab&cd", 3, 2, 0);
    // "abcd" as it is, and '_' under 'c' (4 wide, at most the underscore's
    // width - 2: one pixel further left, clipped one pixel past its width).
    std::vector<u32> expected = Plain("abcd", 3, 2);
    const i32 cx = 3 + 10;
    for (i32 x = cx - 1; x < cx + 5; ++x) expected[static_cast<std::size_t>(9 * 48 + x)] = 5;
    EXPECT_EQ(kvtest::Pixels(buffer_), expected);

    // A wide character: the bar starts at its left edge and is cut at its width.
    kvtest::Fill(buffer_, 0);
    control.DrawLine("&mix", 3, 2, 0);
    expected = Plain("mix", 3, 2);
    for (i32 x = 3; x < 3 + 6; ++x) expected[static_cast<std::size_t>(9 * 48 + x)] = 5;
    EXPECT_EQ(kvtest::Pixels(buffer_), expected);

    // "&&" shows one '&' and underlines nothing; a closing '&' is shown.
    kvtest::Fill(buffer_, 0);
    control.DrawLine("a&&b&", 3, 2, 0);
    EXPECT_EQ(kvtest::Pixels(buffer_), Plain("a&b&", 3, 2));

    // Without the flag the mark is an ordinary character.
    kvtest::Fill(buffer_, 0);
    control.flags = 0;
    control.DrawLine("ab&cd", 3, 2, 0);
    EXPECT_EQ(kvtest::Pixels(buffer_), Plain("ab&cd", 3, 2));
}

TEST_F(FontControlTest, TheUnderlineKeepsToTheClip) {
    GSFontTextControl control("", GSTEXT_MNEMONIC);
    control.font = font_;
    buffer_.SetClipRect(0, 0, 14, 12);
    control.DrawLine("ab&cd", 3, 2, 0);
    GSRect clip;
    buffer_.GetClipRect(&clip);
    EXPECT_EQ(clip.width, 14);  // restored
    for (i32 y = 0; y < 12; ++y)
        for (i32 x = 14; x < 48; ++x) ASSERT_EQ(kvtest::Pixel(buffer_, x, y), 0u) << x << "," << y;
    EXPECT_EQ(kvtest::Pixel(buffer_, 12, 9), 5u);  // the bar's visible part
}

TEST_F(FontControlTest, DrawsLaidOutText) {
    GSFontTextControl control("ab cd ef", GSTEXT_WRAP | GSTEXT_RIGHT);
    control.font = font_;
    control.x = 2;
    control.width = 20;
    control.height = 12;
    control.Draw();
    // "ab cd" (5 + 4 + 3 + 5 + 4) is wider than 20: "cd" would start a second
    // line, which the height of 12 (lines of 8) leaves out.
    const GSTextLayout& l = TextLayout();
    ASSERT_EQ(l.count, 1);
    EXPECT_EQ(l.height, 8);
    std::vector<u32> expected = Plain("ab", 2 + 20 - 9, 0);
    EXPECT_EQ(kvtest::Pixels(buffer_), expected);
}

TEST_F(FontControlTest, AWideWordAfterALineBreakIsDrawnOnce) {
    // "widest" (6 x 5 - 1 = 29 pixels) is wider than the control: after the
    // break an empty line comes first, then "widest", then "cd".
    GSBuffer tall(48, 40, 8, true);
    GSBuffer* previous = GSBuffer::SetCurrent(&tall);
    kvtest::Fill(tall, 0);
    tall.SetColor(5);
    GSFontTextControl control("ab\nwidest cd", GSTEXT_WRAP);
    control.font = font_;
    control.x = 1;
    control.width = 20;
    control.height = 40;
    control.Draw();
    GSBuffer::SetCurrent(previous);

    GSTextLayout::Build(&control);
    const std::vector<std::string> lines = {"ab", "", "widest", "cd"};
    EXPECT_EQ(LaidOutLines(), lines);
    GSBuffer expected(48, 40, 8, true);
    kvtest::Fill(expected, 0);
    expected.SetColor(5);
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (!lines[i].empty()) font_->Draw(&expected, lines[i].c_str(), 1, 8 * static_cast<i32>(i), -1);
    EXPECT_EQ(kvtest::Pixels(tall), kvtest::Pixels(expected));
}

// ---- bitmap glyphs --------------------------------------------------------------------------------

TEST(BitmapTextControlTest, MeasuresAndDrawsGlyphBitmaps) {
    // Bitmap n is the glyph of character n: 'a' 2 x 3 of 1s, 'b' 3 x 4 of 2s,
    // '&' 2 x 2 of 3s, '_' 4 x 5 with a bottom row of 4s; everything else
    // missing.
    std::vector<gsb::Image> images(128);
    auto glyph = [&](char c, i32 w, i32 h, u8 v) {
        images[static_cast<u8>(c)] = {w, h, std::vector<u8>(static_cast<std::size_t>(w * h), v)};
    };
    glyph('a', 2, 3, 1);
    glyph('b', 3, 4, 2);
    glyph('&', 2, 2, 3);
    images['_'] = {4, 5, std::vector<u8>(20, 0)};
    for (int i = 16; i < 20; ++i) images['_'].pixels[static_cast<std::size_t>(i)] = 4;
    GSBitmapTable* table = gsb::MakeTable(1, images);
    ASSERT_NE(table, nullptr);
    for (i32 i = 0; i < table->count; ++i) {
        if (table->bitmaps[i].width == 0) {
            MemFree(table->bitmaps[i].pixels);
            table->bitmaps[i].pixels = nullptr;
        }
    }

    GSBitmapTextControl control("", 0);
    control.table = table;
    EXPECT_EQ(control.GetTextWidth("ab", 0), 5);
    EXPECT_EQ(control.GetTextWidth("axb\xE9", 0), 5);  // no bitmap: nothing
    EXPECT_EQ(control.GetTextHeight("a", 0), 5);       // the tallest of the table
    EXPECT_EQ(control.GetTextWidth("a&b", 0), 7);
    control.flags = GSTEXT_MNEMONIC;
    EXPECT_EQ(control.GetTextWidth("a&b", 0), 5);
    EXPECT_EQ(control.GetTextWidth("a&&b", 0), 7);

    GSBuffer buffer(12, 6, 8, true);
    kvtest::Fill(buffer, 0);
    GSBuffer* previous = GSBuffer::SetCurrent(&buffer);
    control.DrawLine("a&b&&", 1, 1, 0);
    GSBuffer::SetCurrent(previous);
    // 'a' at 1..2, 'b' at 3..5 with '_' under it at 3..6 cut to 3 + 3
    // (3 wide is not narrow), then one '&' at 6..7.
    const std::vector<std::string> rows = {
        "000000000000", "011222330000", "011222330000", "011222000000", "000222000000", "000444000000",
    };
    for (i32 y = 0; y < 6; ++y)
        for (i32 x = 0; x < 12; ++x)
            EXPECT_EQ(kvtest::Pixel(buffer, x, y), static_cast<u32>(rows[y][x] - '0')) << x << "," << y;
    while (table->refs > 1) table->Remove();
    table->Remove();
}

// ---- Windows font ------------------------------------------------------------------------------------

namespace {

// A 16-bit memory buffer with a device context over a bitmap of its size.
class DcBuffer : public GSBuffer {
public:
    DcBuffer() : GSBuffer(80, 24, 16, true) {
        dc_ = win::CreateCompatibleDC(nullptr);
        bitmap_ = win::gdi::CreateBitmapObject(80, 24, 16, false);
        old_ = win::SelectObject(dc_, bitmap_);
    }
    ~DcBuffer() override {
        win::SelectObject(dc_, old_);
        win::DeleteObject(bitmap_);
        win::DeleteDC(dc_);
    }
    win::HDC GetDC() override {
        ++gets;
        return dc_;
    }
    void ReleaseDC(win::HDC dc) override {
        if (dc == dc_) ++releases;
    }
    win::gdi::Surface Surface() { return win::gdi::FindBitmap(bitmap_)->GetSurface(); }
    win::HDC dc() const { return dc_; }
    int gets = 0;
    int releases = 0;

private:
    win::HDC dc_;
    win::HBITMAP bitmap_;
    win::HGDIOBJ old_;
};

int InkCount(const win::gdi::Surface& s, u32 value) {
    int n = 0;
    for (win::LONG y = 0; y < s.height; ++y)
        for (win::LONG x = 0; x < s.width; ++x) n += win::gdi::GetPixel(s, x, y) == value;
    return n;
}


TEST(WinTextControlTest, MeasuresWithGdi) {
    win::HFONT font = win::CreateFontA(-18, 0, 0, 0, win::FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    GSWinTextControl control("", 0);
    control.font = font;
    win::HDC dc = win::CreateCompatibleDC(nullptr);
    win::HGDIOBJ old = win::SelectObject(dc, font);
    win::SIZE size{};
    win::GetTextExtentPoint32A(dc, "Lunker", 6, &size);
    EXPECT_EQ(control.GetTextWidth("Lunker", 0), size.cx);
    EXPECT_EQ(control.GetTextHeight("Lunker", 0), size.cy);
    win::GetTextExtentPoint32A(dc, "Lun", 3, &size);
    EXPECT_EQ(control.GetTextWidth("Lunker", 3), size.cx);
    EXPECT_EQ(control.GetTextWidth("Lunker", 99), control.GetTextWidth("Lunker", 0));  // n kept to the text
    EXPECT_EQ(control.GetTextWidth("", 0), 0);
    EXPECT_EQ(control.GetTextHeight(nullptr, 0), 0);
    // No font: the device context's (the system font, cell 16).
    control.font = nullptr;
    EXPECT_EQ(control.GetTextHeight("x", 0), 16);
    win::SelectObject(dc, old);
    win::DeleteDC(dc);
    win::DeleteObject(font);
}

TEST(WinTextControlTest, DrawsOnTheBuffersDeviceContext) {
    win::HFONT font = win::CreateFontA(-14, 0, 0, 0, win::FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    DcBuffer buffer;
    GSBuffer* previous = GSBuffer::SetCurrent(&buffer);
    buffer.SetColor(GSCOLOR_RGB | 0x7C1F);
    buffer.SetFlags(GSBUF_DIRTY);
    const win::gdi::Surface s = buffer.Surface();
    const u32 background = win::gdi::PixelValue(s, win::RGB(0, 0, 0));

    GSWinTextControl control("", 0);
    control.font = font;
    control.DrawLine("Bass", 4, 3, 0);
    EXPECT_EQ(buffer.gets, 1);
    EXPECT_EQ(buffer.releases, 1);
    // The colour: RGB555 channels shifted up by 3; the background stays (transparent).
    const int ink = InkCount(s, 0x7C1F);
    EXPECT_GT(ink, 20);
    EXPECT_EQ(ink + InkCount(s, background), 80 * 24);
    // The font was put back.
    win::HGDIOBJ system = win::GetStockObject(win::SYSTEM_FONT);
    EXPECT_EQ(win::SelectObject(buffer.dc(), system), system);
    // The text's extent went to the dirty list.
    win::SIZE size{};
    win::HDC measure = win::CreateCompatibleDC(nullptr);
    win::HGDIOBJ old = win::SelectObject(measure, font);
    win::GetTextExtentPoint32A(measure, "Bass", 4, &size);
    win::SelectObject(measure, old);
    win::DeleteDC(measure);
    ASSERT_NE(buffer.dirty, nullptr);
    EXPECT_EQ(buffer.dirty->left, 4);
    EXPECT_EQ(buffer.dirty->top, 3);
    EXPECT_EQ(buffer.dirty->right, 4 + size.cx);
    EXPECT_EQ(buffer.dirty->bottom, 3 + size.cy);

    // A buffer without a device context draws nothing.
    GSBuffer plain(10, 10, 16, true);
    GSBuffer::SetCurrent(&plain);
    control.DrawLine("Bass", 0, 0, 0);
    GSBuffer::SetCurrent(previous);
    win::DeleteObject(font);
}

TEST(WinTextControlTest, PaletteColoursAndBufferDrawText) {
    DcBuffer buffer;
    GSBuffer* previous = GSBuffer::SetCurrent(&buffer);
    // A palette index on a buffer without its own palette: the program palette's entry.
    GSPalette& program = ProgramPalette();
    const GSPaletteEntry saved = program.entries[12];
    program.entries[12] = {0, 255, 0, 0};
    buffer.colour = 12;
    GSBuffer::SetCurrent(previous);
    // DrawText without a font: a temporary Windows control on this buffer (flags 7).
    buffer.DrawText("Perch", 2, 2);
    EXPECT_EQ(GSBuffer::GetCurrent(), previous);
    EXPECT_GT(InkCount(buffer.Surface(), (31u << 5)), 10);
    EXPECT_EQ(buffer.releases, 1);
    program.entries[12] = saved;
}

TEST(ReplaceTextControlTest, MakesTheKindInPlaceOfTheOldControl) {
    GSTextControl* slot = nullptr;
    GSTextControl* font = ReplaceTextControl(&slot, GSTEXTCONTROL_KIND_FONT, "missing.gsf", nullptr);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(slot, font);
    EXPECT_NE(dynamic_cast<GSFontTextControl*>(slot), nullptr);
    EXPECT_EQ(ControlResource(slot), nullptr) << "a font that is not there loads nothing";
    // The font control is deleted here (under AddressSanitizer a leak fails the run).
    GSTextControl* bitmap = ReplaceTextControl(&slot, GSTEXTCONTROL_KIND_BITMAP, nullptr, nullptr);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(slot, bitmap);
    EXPECT_NE(dynamic_cast<GSBitmapTextControl*>(slot), nullptr);
    EXPECT_EQ(ReplaceTextControl(&slot, 3, "missing.gsf", "missing.gsb"), nullptr);
    EXPECT_EQ(slot, bitmap) << "another kind leaves the slot alone";
    delete slot;
}

}  // namespace
