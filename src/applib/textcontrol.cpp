// Text controls: the shared layout and drawing, and the three ways of
// measuring and drawing runs of characters.
#include "applib/textcontrol.h"

#include <algorithm>
#include <cstring>

#include "base/paths.h"
#include "applib/bitmaptable.h"
#include "applib/dirty.h"
#include "applib/font.h"
#include "applib/palette.h"
#include "platform/win/gdi.h"

namespace {

// Breaks a control's text into lines and draws them through virtual measuring and drawing calls,
// so one layout serves library fonts, bitmap glyphs and GDI fonts. Build fills this single table,
// which the controls share, and Draw then places the lines by the control's flags. The next Build
// overwrites the table, so results must be read before another layout. Line entries point into the
// control's text and hold only while that text stays in place. A run length below 1 means the
// whole text, so callers must handle empty runs themselves.
GSTextLayout g_layout{};

// The unsigned cast keeps characters from 128 up from counting as blanks where char is signed.
bool Blank(char c) { return static_cast<u8>(c) <= 32; }

// n < 1, or n past the end: the whole text.
i32 RunLength(const char* text, i32 n) {
    // The text must be NUL-terminated even when n is given, because its full length bounds n.
    const i32 length = static_cast<i32>(std::strlen(text));
    return n < 1 || n > length ? length : n;
}

// Draws with the current buffer's clip rectangle narrowed on the right to
// right (never widened); nothing when that leaves no room.
template <typename DrawFn>
void DrawClippedRight(i32 right, DrawFn draw) {
    GSBuffer* buffer = GSBuffer::GetCurrent();
    if (!buffer) return;
    GSRect saved;
    buffer->GetClipRect(&saved);
    // With a clip from x 10, 100 wide, and right at 60, the width becomes min(110, 60) - 10 = 50.
    const i32 width = std::min(saved.x + saved.width, right) - saved.x;
    if (width <= 0) return;
    buffer->SetClipRect(saved.x, saved.y, width, saved.height);
    draw();
    // The clip rectangle belongs to the buffer and outlives this call, so later drawing needs it
    // back as it was.
    buffer->SetClipRect(saved.x, saved.y, saved.width, saved.height);
}

// The buffer colour as a GDI colour: an index is that palette entry, a
// 16-bit colour its RGB555 channels shifted up by 3.
win::COLORREF GdiColour(const GSBuffer& buffer) {
    const u32 c = buffer.colour;
    // A full channel of 31 becomes 248, since the low 3 bits stay zero.
    if (c & GSCOLOR_RGB)
        return win::RGB(static_cast<u8>(((c >> 10) & 31) << 3), static_cast<u8>(((c >> 5) & 31) << 3),
                        static_cast<u8>((c & 31) << 3));
    // A buffer without a palette of its own takes its index colours from the program palette.
    const GSPalette& palette = buffer.palette ? *buffer.palette : ProgramPalette();
    const GSPaletteEntry& e = palette.entries[c & 0xFF];
    return win::RGB(e.red, e.green, e.blue);
}

}  // namespace

// ---- the base class ----------------------------------------------------------------------

GSTextControl::GSTextControl(const char* text_, u32 flags_)
    : GSRect{0, 0, 0, 0}, text(text_), flags(flags_), firstLine(0) {}

// Stops at the first blank or at the end. When at stands on a blank the length is 0, and the
// measures then take the whole remaining text; Build meets this only where blanks open the text.
i32 GSTextControl::MeasureWord(const char* at, i32* width, i32* height) {
    i32 length = 0;
    while (at[length] != '\0' && !Blank(at[length])) ++length;
    *width = GetTextWidth(at, length);
    *height = GetTextHeight(at, length);
    return length;
}

i32 GSTextControl::GetTextWidth(const char* s, i32 n) {
    if (s == nullptr || *s == '\0') return 0;
    return RunLength(s, n);
}

i32 GSTextControl::GetTextHeight(const char* s, i32) { return s != nullptr && *s != '\0' ? 1 : 0; }

void GSTextControl::DrawLine(const char*, i32, i32, i32) {}

i32 GSTextControl::GetCharWidth(char c) {
    // The one-character string makes a NUL measure as empty text, which is 0 wide.
    const char s[2] = {c, '\0'};
    return GetTextWidth(s, 1);
}

// Walks the text word by word: it tests whether the word still fits, ends the line before it if
// not, then consumes the blanks behind it. Skipped lines go through the same steps but are not
// stored and add no height, so the first kept line is at y 0.
void GSTextLayout::Build(GSTextControl* control) {
    GSTextLayout& g = g_layout;
    g.width = 0;
    g.height = 0;
    g.count = 0;
    g.lines[0] = nullptr;
    if (control == nullptr || control->text == nullptr) return;

    const char* const text = control->text;
    const bool wrap = (control->flags & GSTEXT_WRAP) != 0;
    // Sums run in 64 bits because GetExtent sets the height to 0x7FFFFFFF, and adding a line
    // height to that would overflow 32 bits.
    const i64 space = control->GetTextWidth(" ", 1);
    const i64 base = control->GetTextHeight(" ", 1);
    // With height 20 and base 12, bottom is 20 and only one line fits; with the overrun flag it is
    // 32 and a second line, ending at 24, fits too.
    const i64 bottom = i64{control->height} + ((control->flags & GSTEXT_OVERRUN) ? base : 0);

    const char* pos = text;
    const char* lineStart = text;
    i64 lineWidth = 0;
    i64 lineHeight = base;
    i64 y = 0;
    i32 skip = control->firstLine;
    i32 stored = 0;
    bool stopped = false;  // ended early: the line being built is not counted

    // Ends the line at lineStart: skipped while lines remain to skip, else stored.
    auto endLine = [&]() {
        if (skip > 0) {
            --skip;
            return;
        }
        g.lines[stored++] = lineStart;
        y += lineHeight;
    };

    while (*pos != '\0' && !stopped) {
        if (stored >= GSTEXT_MAX_LINES) {
            stopped = true;
            break;
        }
        i32 wordWidth = 0, wordHeight = 0;
        const i32 wordLength = control->MeasureWord(pos, &wordWidth, &wordHeight);
        // Both the line so far and the next word must end above the bottom. Otherwise the open
        // line is dropped, and lineStart marks where the text not laid out begins.
        if (y + lineHeight > bottom || y + wordHeight > bottom) {
            stopped = true;
            break;
        }
        // With a control 100 wide, a line at 80 and a word of 30, 110 exceeds 100 and the word
        // moves down. While y is 0 a word at the start of its line is exempt, so an overwide first
        // word stays there; further down it leaves an empty line above itself.
        if ((pos != lineStart || y != 0) && lineWidth + wordWidth > control->width) {
            endLine();
            lineHeight = base;
            lineStart = pos;
            // The finished line is stored by now. Text without wrapping ends here, and so does
            // text whose next line has no slot or no height left.
            if (!wrap || stored >= GSTEXT_MAX_LINES || y + lineHeight > bottom || y + wordHeight > bottom) {
                stopped = true;
                break;
            }
        }
        // The tallest word sets the line's height.
        lineHeight = std::max<i64>(lineHeight, wordHeight);
        pos += wordLength;
        // An empty line so far (blanks open the text) measures nothing: a
        // count of 0 would measure the whole text.
        lineWidth = pos > lineStart ? control->GetTextWidth(lineStart, static_cast<i32>(pos - lineStart)) : 0;
        // Taken at the end of a word, so blanks that trail the line do not widen the block that
        // Draw aligns.
        g.width = static_cast<i32>(std::max<i64>(g.width, lineWidth));

        // Spaces add their width and line breaks end the line; other blanks are only stepped over.
        // The height test stops the walk once the line being built no longer fits.
        while (*pos != '\0' && Blank(*pos) && y + lineHeight <= bottom) {
            if (*pos == ' ') {
                // Counts the gap in the next wrap test; the next word measures the line afresh
                // from its start.
                lineWidth += space;
            } else if (*pos == '\n') {
                if (!wrap && skip == 0) {
                    // The first stored line break of an unwrapped text ends it.
                    endLine();
                    lineStart = pos + 1;
                    stopped = true;
                    break;
                }
                endLine();
                lineWidth = 0;
                lineHeight = base;
                lineStart = pos + 1;
                // With the table full the break is still consumed, so the outer loop continues at
                // the text after it.
                if (stored >= GSTEXT_MAX_LINES) {
                    ++pos;
                    break;
                }
            }
            ++pos;
        }
    }

    // Closes the last stored line: Draw finds a line's end from the entry that follows it.
    g.lines[stored] = lineStart;
    g.lines[stored + 1] = nullptr;
    g.count = stored + (!stopped && *text != '\0' ? 1 : 0);
    if (!stopped && *pos == '\0' && pos > text && pos[-1] != '\n') y += lineHeight;
    // Text that produced no height, such as an empty string, still reports one base line.
    g.height = static_cast<i32>(y != 0 ? std::min<i64>(y, 0x7FFFFFFF) : base);
}

const GSTextLayout& TextLayout() { return g_layout; }

void GSTextControl::Draw() {
    // The layout is made again for each drawing, since the shared table may hold another control's
    // lines.
    GSTextLayout::Build(this);
    const GSTextLayout& g = g_layout;
    i32 x0 = x, y0 = y;
    // A block 60 wide in a control 100 wide moves right by 20; a block wider than the control gets
    // a negative shift and sticks out on both sides.
    if (flags & (GSTEXT_CENTER | GSTEXT_CENTER_LINES)) x0 += (width - g.width) / 2;
    if (flags & GSTEXT_VCENTER) y0 += (height - g.height) / 2;
    // Copy the table: drawing may measure, and measuring never lays out, but
    // a subclass's drawing could.
    const i32 count = g.count;
    const char* lines[GSTEXT_MAX_LINES + 2];
    std::memcpy(lines, g.lines, sizeof(const char*) * static_cast<std::size_t>(count + 1));
    lines[count + 1] = nullptr;
    const i32 layoutWidth = g.width;

    for (i32 i = 0; i < count; ++i) {
        const char* start = lines[i];
        if (start == nullptr) break;
        // The next line's start is this line's end. Trimming blanks also drops the line break
        // itself, and alignment then measures only the visible part.
        const char* end = lines[i + 1] != nullptr ? lines[i + 1] : start + std::strlen(start);
        while (end > start && Blank(end[-1])) --end;
        const i32 length = static_cast<i32>(end - start);
        if (length < 1) {
            // An empty line (after a line break, a word too wide for the
            // control leaves one before it). A length of 0 would mean the
            // whole text to DrawLine and to the measures: nothing is drawn
            // and the line takes the base height the layout gave it.
            y0 += GetTextHeight(" ", 1);
            continue;
        }
        i32 offset = 0;
        // For a block of 60 and a line of 40, centring lines gives an offset of 10. Right
        // alignment gives 20, to the block's right edge; without block centring, a control 100
        // wide adds another 40, so the line ends at 100.
        if (flags & (GSTEXT_RIGHT | GSTEXT_CENTER_LINES)) {
            offset = layoutWidth - GetTextWidth(start, length);
            if (flags & GSTEXT_CENTER_LINES) offset /= 2;
            if ((flags & GSTEXT_RIGHT) && !(flags & GSTEXT_CENTER)) offset += width - layoutWidth;
        }
        if (*start != '\0' && *start != '\n') DrawLine(start, x0 + offset, y0, length);
        y0 += GetTextHeight(start, length);
    }
}

i32 GSTextControl::GetExtent(i32* outWidth, i32* outHeight) {
    if (text == nullptr) return 0;
    const u32 savedFlags = flags;
    const i32 savedHeight = height;
    // Wrapping and an unlimited height let the whole text be laid out. firstLine still applies, so
    // a caller that wants the full line count must set it to 0 first.
    flags |= GSTEXT_WRAP;
    height = 0x7FFFFFFF;
    GSTextLayout::Build(this);
    const i32 count = g_layout.count;
    // The results must be taken out here, before the second Build overwrites them.
    if (outWidth) *outWidth = g_layout.width;
    if (outHeight) *outHeight = g_layout.height;
    flags = savedFlags;
    height = savedHeight;
    // Leaves the shared table as the control's own settings would make it, for callers that read
    // TextLayout afterwards.
    GSTextLayout::Build(this);
    return count;
}

// ---- library font ----------------------------------------------------------------------------

GSFont* GSFontTextControl::Font(bool keep) {
    if (font != nullptr) return font;
    GSBuffer* buffer = GSBuffer::GetCurrent();
    GSFont* current = buffer ? buffer->font : nullptr;
    // Once stored, the font no longer follows the current buffer. Only width measuring passes
    // keep, and with no font at hand the field stays null and the next call looks again.
    if (keep) font = current;
    return current;
}

i32 GSFontTextControl::GetTextWidth(const char* s, i32 n) {
    if (s == nullptr || *s == '\0') return 0;
    GSFont* f = Font(true);
    if (f == nullptr) return 0;
    const i32 length = RunLength(s, n);
    i32 w = f->GetTextWidth(s, length, true);
    if (flags & GSTEXT_MNEMONIC) {
        // The difference is what one further '&' adds to a run. If "&" measures 9 and "&&" 17,
        // each mark takes 8 off the width; a pair loses 8 once, leaving one visible '&'.
        const i32 one = f->GetTextWidth("&", 1, true), two = f->GetTextWidth("&&", 2, true);
        for (i32 i = 0; i < length; ++i) {
            if (s[i] != '&') continue;
            w += one - two;
            if (i + 1 < length && s[i + 1] == '&') ++i;  // a pair counts once
        }
    }
    return w;
}

i32 GSFontTextControl::GetTextHeight(const char* s, i32 n) {
    if (s == nullptr || *s == '\0') return 0;
    GSFont* f = Font(false);
    return f ? f->GetTextHeight(s, RunLength(s, n)) : 0;
}

void GSFontTextControl::DrawLine(const char* s, i32 x, i32 y, i32 n) {
    if (s == nullptr || *s == '\0') return;
    GSFont* f = Font(false);
    GSBuffer* buffer = GSBuffer::GetCurrent();
    if (f == nullptr || buffer == nullptr) return;
    i32 length = RunLength(s, n);
    // The search is bounded by the run, so a mark further on in the text does not matter here.
    const char* amp = (flags & GSTEXT_MNEMONIC)
                          ? static_cast<const char*>(std::memchr(s, '&', static_cast<std::size_t>(length)))
                          : nullptr;
    if (amp == nullptr) {
        f->Draw(buffer, s, x, y, length);
        return;
    }
    const i32 underscore = GetTextWidth("_", 1);
    i32 searchFrom = 0;
    for (;;) {
        // The next '&' before the run's last character.
        i32 k = -1;
        // An '&' that ends the run has nothing to mark and is drawn as an ordinary character. In
        // "A&B&&C" the loop draws "A", underlines and draws "B", and the closing call draws "&C".
        for (i32 i = searchFrom; i < length - 1; ++i) {
            if (s[i] == '&') {
                k = i;
                break;
            }
        }
        if (k < 0) break;
        if (k > 0) {
            f->Draw(buffer, s, x, y, k);
            x += f->GetTextWidth(s, k, false);
        }
        const char next = s[k + 1];
        if (next != '&') {
            const i32 charWidth = GetCharWidth(next);
            // A character at least 2 narrower than the underscore gets a line one pixel longer on
            // both sides. At x 20, with the character 4 wide and the underscore 8, it runs from 19
            // to 25. The clip cuts the rest of the underscore off.
            const bool narrow = charWidth <= underscore - 2;
            const i32 ux = narrow ? x - 1 : x;
            DrawClippedRight(x + charWidth + (narrow ? 1 : 0), [&] { f->Draw(buffer, "_", ux, y, 1); });
        }
        // Only the '&' is dropped; the character behind it stays in the run and is drawn by a
        // later Draw, on top of its underline.
        s += k + 1;
        length -= k + 1;
        searchFrom = next == '&' ? 1 : 0;  // the second '&' of a pair is drawn as it is
    }
    if (length > 0) f->Draw(buffer, s, x, y, length);
}

// ---- bitmap glyphs -----------------------------------------------------------------------------

const GSBitmap* GSBitmapTextControl::Glyph(u8 c) {
    if (table == nullptr) return nullptr;
    // The range is checked only when the table has a count; with 0, GetBitmap is still asked.
    if (table->count != 0 && c >= table->count) return nullptr;
    return table->GetBitmap(c);
}

i32 GSBitmapTextControl::GetTextWidth(const char* s, i32 n) {
    if (s == nullptr || *s == '\0') return 0;
    const i32 length = RunLength(s, n);
    i32 w = 0;
    for (i32 i = 0; i < length; ++i) {
        // A lone '&' takes no width. In "a&&b" the first '&' is counted and the second is not, so
        // the pair is one glyph wide.
        if ((flags & GSTEXT_MNEMONIC) && s[i] == '&' && !(i + 1 < length && s[i + 1] == '&')) continue;
        // Characters without a glyph add nothing, matching DrawLine, which does not advance for
        // them.
        if (const GSBitmap* g = Glyph(static_cast<u8>(s[i]))) w += g->width;
    }
    return w;
}

i32 GSBitmapTextControl::GetTextHeight(const char* s, i32) {
    if (s == nullptr || *s == '\0' || table == nullptr) return 0;
    // A table without a count is asked for a bitmap first, before the loop reads the count.
    if (table->count == 0) table->GetBitmap(0);
    i32 h = 0;
    // The height is that of the tallest bitmap in the table, whatever the text, so lines are
    // evenly spaced.
    for (i32 i = 0; i < table->count; ++i) h = std::max<i32>(h, table->bitmaps[i].height);
    return h;
}

void GSBitmapTextControl::DrawLine(const char* s, i32 x, i32 y, i32 n) {
    if (s == nullptr || *s == '\0') return;
    GSBuffer* buffer = GSBuffer::GetCurrent();
    if (buffer == nullptr) return;
    const i32 length = RunLength(s, n);
    for (i32 i = 0; i < length; ++i) {
        u8 c = static_cast<u8>(s[i]);
        if ((flags & GSTEXT_MNEMONIC) && c == '&') {
            if (i + 1 < length && s[i + 1] == '&') {
                ++i;  // "&&": one '&'
            } else {
                const GSBitmap* under = Glyph('_');
                const GSBitmap* marked = i + 1 < length ? Glyph(static_cast<u8>(s[i + 1])) : nullptr;
                if (under && marked) {
                    // The same rule as for library fonts: a glyph at least 2 narrower than the
                    // underscore gets one extra pixel on both sides.
                    const bool narrow = marked->width <= under->width - 2;
                    const i32 ux = narrow ? x - 1 : x;
                    DrawClippedRight(x + marked->width + (narrow ? 1 : 0), [&] { buffer->Draw(under, ux, y, 0); });
                }
                // x stays where it is, so the marked glyph is drawn over its underline in the next
                // round.
                continue;
            }
        }
        if (const GSBitmap* g = Glyph(c)) {
            buffer->Draw(g, x, y, 0);
            x += g->width;
        }
    }
}

// ---- Windows font --------------------------------------------------------------------------------

namespace {

win::SIZE Extent(win::HFONT font, const char* s, i32 n) {
    win::SIZE size{0, 0};
    win::HDC dc = win::GetDC(nullptr);
    if (dc == nullptr) return size;
    // The font must be deselected again before the context is released. Without a font, previous
    // stays null and the context's own font measures the text.
    win::HGDIOBJ previous = font ? win::SelectObject(dc, font) : nullptr;
    win::GetTextExtentPoint32A(dc, s, RunLength(s, n), &size);
    if (previous) win::SelectObject(dc, previous);
    win::ReleaseDC(nullptr, dc);
    return size;
}

}  // namespace

i32 GSWinTextControl::GetTextWidth(const char* s, i32 n) {
    if (s == nullptr || *s == '\0') return 0;
    return Extent(font, s, n).cx;
}

i32 GSWinTextControl::GetTextHeight(const char* s, i32 n) {
    if (s == nullptr || *s == '\0') return 0;
    return Extent(font, s, n).cy;
}

void GSWinTextControl::DrawLine(const char* s, i32 x, i32 y, i32 n) {
    if (s == nullptr || *s == '\0') return;
    GSBuffer* buffer = GSBuffer::GetCurrent();
    if (buffer == nullptr) return;
    win::HDC dc = buffer->GetDC();
    if (dc == nullptr) return;
    const i32 length = RunLength(s, n);
    win::HGDIOBJ previous = font ? win::SelectObject(dc, font) : nullptr;
    // Keeps what the buffer already shows behind the characters.
    win::SetBkMode(dc, win::TRANSPARENT);
    win::SetTextColor(dc, GdiColour(*buffer));
    win::TextOutA(dc, x, y, s, length);
    // TextOutA draws straight on the device context, so the area it covers is reported to the
    // dirty list here.
    if ((buffer->drawFlags & GSBUF_DIRTY) && buffer->dirty != nullptr) {
        win::SIZE size{0, 0};
        win::GetTextExtentPoint32A(dc, s, length, &size);
        buffer->dirty->Add(x, y, size.cx, size.cy, nullptr);
    }
    // The old font goes back before the context is given up.
    if (previous) win::SelectObject(dc, previous);
    buffer->ReleaseDC(dc);
}

// ---- the text controls of interface buttons ------------------------------------------------

GSTextControl* ReplaceTextControl(GSTextControl** slot, u32 kind, const char* fontName, const char* tableName) {
    if (kind == GSTEXTCONTROL_KIND_FONT) {
        auto* control = new GSFontTextControl(nullptr, 7);
        // Flags 7 are wrap, centre and vertical centre (1 + 2 + 4). Deleting the old control does
        // not remove its font, so a caller who owns that resource must fetch it beforehand.
        delete *slot;
        *slot = control;
        if (fontName) {
            GSFont* font = LoadFont(fontName);
            if (!font) font = LoadFont(GetFileNamePart(fontName));
            control->font = font;
        }
        return control;
    }
    if (kind == GSTEXTCONTROL_KIND_BITMAP) {
        auto* control = new GSBitmapTextControl(nullptr, 0);
        delete *slot;
        *slot = control;
        if (tableName) control->table = LoadBitmapTable(tableName, 0);
        return control;
    }
    return nullptr;
}

GSResource* ControlResource(GSTextControl* control) {
    // A cast of a null control gives null, so null falls through to the last return.
    if (auto* f = dynamic_cast<GSFontTextControl*>(control)) return f->font;
    if (auto* b = dynamic_cast<GSBitmapTextControl*>(control)) return b->table;
    return nullptr;
}
