// Library fonts: loading ".gsf" files, building fonts from Windows outline
// fonts, measuring and drawing text, and the blend cache of 8-bit drawing.
#include "applib/font.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/endian.h"
#include "base/gsbfile.h"
#include "base/lasterror.h"
#include "base/memory.h"
#include "applib/buffer.h"
#include "applib/failreport.h"
#include "applib/palette.h"
#include "platform/win/gdi.h"

namespace {

// Shared by all fonts and buffers. BlendCache creates it, FreeBlendCache destroys it, and
// NearestIndex copes with it being null.
GSBlendCache* g_blendCache = nullptr;

// The whole text when n < 0, else at most n characters.
i32 TextLength(const char* text, i32 n) {
    i32 length = 0;
    while (text[length] != '\0' && (n < 0 || length < n)) ++length;
    return length;
}

// Reads count bytes; what the file does not hold reads as 0.
void ReadBytes(GSFile& file, void* out, u32 count) {
    // Zeroing the missing tail lets the callers go without an end-of-file check: a truncated font
    // yields zero fields and clear pixels instead of uninitialised memory.
    const u32 got = file.Read(out, count);
    if (got < count) std::memset(static_cast<u8*>(out) + got, 0, count - got);
}

u16 ReadU16(GSFile& file) {
    // Assembled from single bytes, low byte first, so the result does not depend on the host's
    // byte order.
    u8 b[2];
    ReadBytes(file, b, 2);
    return static_cast<u16>(b[0] | (b[1] << 8));
}

u32 ReadU32(GSFile& file) {
    u8 b[4];
    ReadBytes(file, b, 4);
    return le::LoadU32(b);
}

// Bytes of data a glyph needs and where they start; false for a negative size.
bool GlyphSpan(const GSGlyph& g, bool coverage, u64* start, u64* bytes) {
    // The fields are signed and may come straight from a file, and a negative size cast to u64
    // would become enormous.
    if (g.width < 0 || g.height < 0) return false;
    // Worked in 64 bits so that offset * 4 and the later start + bytes cannot wrap. A 1-bit glyph
    // 33 wide and 10 high at offset 5 has (33 + 31) / 32 = 2 words a row, so it starts at byte 20
    // and takes 80 bytes.
    const u64 w = static_cast<u64>(g.width), h = static_cast<u64>(g.height);
    if (coverage) {
        *start = g.offset;
        *bytes = w * h;
    } else {
        *start = u64{g.offset} * 4;
        *bytes = ((w + 31) / 32) * 4 * h;
    }
    return true;
}

// ---- the blend cache ---------------------------------------------------------------

GSBlendCache* BlendCache() {
    if (g_blendCache) return g_blendCache;
    auto* cache = new (std::nothrow) GSBlendCache;
    if (!cache) return nullptr;
    // Plain new leaves the struct's fields uninitialised, so each one is set by hand. The cleared
    // valid flags are what keep an index from being used before a search has filled it.
    std::memset(cache->valid, 0, sizeof cache->valid);
    std::memset(cache->index, 0, sizeof cache->index);
    cache->palette = new (std::nothrow) GSPalette(nullptr, false);
    if (!cache->palette) {
        delete cache;
        return nullptr;
    }
    cache->complete = false;
    cache->misses = 0;
    // Published only once fully built, so a failed allocation leaves the global null and the next
    // call tries again.
    g_blendCache = cache;
    return cache;
}

// Brings the cache in line with a palette in two steps: entries pointing at a palette colour that
// has changed are dropped, then every invalid entry is searched again. Without memory for the
// cache it does nothing, and drawing falls back to direct searches.
void UpdateBlendCache(const GSPalette& palette) {
    GSBlendCache* cache = BlendCache();
    if (!cache) return;
    if (!palette.Equals(*cache->palette)) {
        for (u32 e = 0; e < 32768; ++e) {
            if (!cache->valid[e]) continue;
            const GSPaletteEntry& now = palette.entries[cache->index[e]];
            const GSPaletteEntry& was = cache->palette->entries[cache->index[e]];
            if (now.red != was.red || now.green != was.green || now.blue != was.blue) cache->valid[e] = 0;
        }
        // Must follow the loop above, which compares the new palette with the old copy.
        cache->palette->Copy(palette);
        cache->complete = false;
    }
    // A full fill costs up to 32768 palette searches. The complete flag spares later draws with an
    // unchanged palette even the scan for gaps.
    if (!cache->complete) {
        for (u32 e = 0; e < 32768; ++e) {
            if (cache->valid[e]) continue;
            // Unpacks the 15-bit number into bytes: red from bits 10-14, green from 5-9, blue from
            // 0-4, each placed in the top five bits. For e = 0x7C00 this gives 248, 0, 0.
            const u8 rgb[3] = {static_cast<u8>((e >> 7) & 248), static_cast<u8>((e >> 2) & 248),
                               static_cast<u8>((e * 8) & 248)};
            cache->index[e] = static_cast<u8>(palette.FindNearest(rgb, 10, 236));
            cache->valid[e] = 1;
        }
        cache->complete = true;
    }
}

// The palette index nearest to a mixed colour (through the cache when there is one).
u8 NearestIndex(const GSPalette& palette, const u8 rgb[3]) {
    // Reads the global directly instead of calling BlendCache, so drawing a pixel never allocates.
    GSBlendCache* cache = g_blendCache;
    if (!cache) return static_cast<u8>(palette.FindNearest(rgb, 10, 236));
    const u32 e = ToRGB555(rgb[0], rgb[1], rgb[2]);
    if (!cache->valid[e]) {
        // The search uses the colour rebuilt from the entry number, not the caller's exact one.
        // The stored index therefore does not depend on which of the colours sharing an entry came
        // first, and it matches what UpdateBlendCache would store.
        const u8 key[3] = {static_cast<u8>((e >> 7) & 248), static_cast<u8>((e >> 2) & 248),
                           static_cast<u8>((e * 8) & 248)};
        cache->index[e] = static_cast<u8>(palette.FindNearest(key, 10, 236));
        cache->valid[e] = 1;
        ++cache->misses;
    }
    return cache->index[e];
}

// ---- glyph drawing -------------------------------------------------------------------

struct Clip {
    // Right and bottom lie one past the last pixel drawn.
    i32 left, top, right, bottom;
};

// Draws one glyph with its top-left at gx, gy, clipped.
void DrawGlyph(const GSFont& font, const GSGlyph& g, GSBuffer& buffer, const Clip& clip, i32 gx, i32 gy) {
    if (!buffer.pixels || !font.data || g.width <= 0 || g.height <= 0) return;
    // From here on only the overlap of glyph and clip rectangle is visited, so x - gx and y - gy
    // always stay inside the glyph's own rows and columns.
    const i32 x0 = std::max(gx, clip.left), x1 = std::min(gx + g.width, clip.right);
    const i32 y0 = std::max(gy, clip.top), y1 = std::min(gy + g.height, clip.bottom);
    if (x0 >= x1 || y0 >= y1) return;
    const bool coverage = font.IsCoverage();
    const u32 colour = buffer.colour;
    const GSPalette* palette = buffer.palette ? buffer.palette : &ProgramPalette();

    for (i32 y = y0; y < y1; ++y) {
        const i32 row = y - gy;
        u8* target = buffer.pixels + static_cast<std::ptrdiff_t>(y) * buffer.stride;
        if (!coverage) {
            // Rows are padded to whole 32-bit words. Column 37 is in word 1 under the mask
            // 0x80000000 >> 5, which is bit 26.
            const u32 words = (static_cast<u32>(g.width) + 31) / 32;
            const u8* src = font.data + u64{g.offset} * 4 + u64{words} * 4 * static_cast<u32>(row);
            for (i32 x = x0; x < x1; ++x) {
                const i32 col = x - gx;
                const u32 word = le::LoadU32(src + (col / 32) * 4);
                if (!(word & (0x80000000u >> (col % 32)))) continue;
                if (buffer.bytesPerPixel == 2) {
                    target[2 * x] = static_cast<u8>(colour);
                    // Only 15 bits carry colour in a 16-bit pixel, so the top bit is written as 0.
                    target[2 * x + 1] = static_cast<u8>((colour >> 8) & 0x7F);
                } else if (buffer.bytesPerPixel == 1) {
                    target[x] = static_cast<u8>(colour);
                }
            }
            continue;
        }
        const u8* src = font.data + g.offset + static_cast<u64>(g.width) * static_cast<u32>(row);
        for (i32 x = x0; x < x1; ++x) {
            const u32 a = src[x - gx];
            if (a == 0) continue;
            if (buffer.bytesPerPixel == 2) {
                u8* p = target + 2 * x;
                // Solid coverage is stored directly because the blend divides by 256, not 255: a
                // component of 31 at coverage 255 over black would come out as 31 * 255 / 256 =
                // 30.
                if (a == 255) {
                    p[0] = static_cast<u8>(colour);
                    p[1] = static_cast<u8>((colour >> 8) & 0x7F);
                    continue;
                }
                const u32 old = static_cast<u32>(p[0] | (p[1] << 8));
                u32 mixed = 0;
                // Blends the three 5-bit components one at a time. With 0 beneath, a colour of 31
                // and coverage 128, the result is 31 * 128 / 256 = 15.
                for (int shift : {10, 5, 0}) {
                    const u32 o = (old >> shift) & 31, c = (colour >> shift) & 31;
                    mixed |= ((o * (255 - a) + c * a) / 256) << shift;
                }
                p[0] = static_cast<u8>(mixed);
                p[1] = static_cast<u8>(mixed >> 8);
            } else if (buffer.bytesPerPixel == 1) {
                if (a == 255) {
                    target[x] = static_cast<u8>(colour);
                    continue;
                }
                const GSPaletteEntry& o = palette->entries[target[x]];
                const GSPaletteEntry& c = palette->entries[colour & 0xFF];
                // An 8-bit pixel is an index, so the blend is made on the palette's colours and
                // then mapped back to an index. The two weights add up to 255, which keeps each
                // sum at or below 254 and within a byte.
                const u8 rgb[3] = {static_cast<u8>((o.red * (255 - a)) / 256 + (c.red * a) / 256),
                                   static_cast<u8>((o.green * (255 - a)) / 256 + (c.green * a) / 256),
                                   static_cast<u8>((o.blue * (255 - a)) / 256 + (c.blue * a) / 256)};
                target[x] = NearestIndex(*palette, rgb);
            }
        }
    }
}

}  // namespace

// ---- resource ------------------------------------------------------------------------

GSFont::~GSFont() { MemFree(data); }

// While other references remain, the base class returns false and nothing is touched. After true
// the object no longer exists, so the caller must drop its pointer.
bool GSFont::Remove() {
    if (!GSResource::Remove()) return false;
    MemFree(data);
    // The destructor passes data to MemFree as well, so the pointer is cleared to keep the block
    // from being released twice.
    data = nullptr;
    if (GSBuffer* start = GSBuffer::GetCurrent()) {
        GSBuffer* b = start;
        // Detaches the font from the buffers before it is deleted, so that none of them draws with
        // a dangling pointer. The walk ends on returning to its start or on a null link.
        do {
            if (b->font == this) b->SetFont(nullptr);
            b = b->next;
        } while (b != nullptr && b != start);
    }
    delete this;
    return true;
}

// ---- checks and reduction ---------------------------------------------------------------

i32 GSFont::CheckGlyphs() {
    // DrawGlyph and Reduce index the data without bounds checks and rely on this having run on
    // glyphs read from a file.
    i32 emptied = 0;
    const bool coverage = IsCoverage();
    for (GSGlyph& g : glyphs) {
        u64 start = 0, bytes = 0;
        const bool sane = GlyphSpan(g, coverage, &start, &bytes);
        // A glyph without data passes whatever its offset, since nothing is read for it. With 100
        // bytes of data, a glyph starting at 96 and needing 8 would end at 104 and is emptied.
        if (sane && (bytes == 0 || (data != nullptr && start + bytes <= dataSize))) continue;
        // Advance and cell height are kept, so an emptied glyph still takes its place in the text.
        g.offset = 0;
        g.width = 0;
        g.height = 0;
        ++emptied;
    }
    return emptied;
}

// Each 8 by 8 block of 1-bit pixels becomes one coverage byte holding its share of set pixels. The
// new block is built beside the old one, so nothing is lost when the allocation fails.
bool GSFont::Reduce() {
    if (IsCoverage()) return true;
    // Sizes of the reduced glyphs, packed one after the other.
    u64 needed = 0;
    for (const GSGlyph& g : glyphs) {
        if (g.width > 0 && g.height > 0)
            needed += u64{(static_cast<u32>(g.width) + 7) / 8} * ((static_cast<u32>(g.height) + 7) / 8);
    }
    // An eighth of the old data can be too small, because partial blocks round up: a glyph 33 wide
    // and 1 high has 8 bytes of data, an eighth of which is 1, yet it needs 5 coverage bytes.
    const u64 size = std::max<u64>((u64{dataSize} + 7) / 8, needed);
    u8* reduced = static_cast<u8*>(MemAlloc(static_cast<std::size_t>(size == 0 ? 1 : size), MEM_ZERO));
    if (!reduced) return false;

    u32 out = 0;
    for (GSGlyph& g : glyphs) {
        const i32 w = std::max<i32>(0, g.width), h = std::max<i32>(0, g.height);
        const i32 nw = (w + 7) / 8, nh = (h + 7) / 8;
        const u32 srcStride = ((static_cast<u32>(w) + 31) / 32) * 4;
        for (i32 oy = 0; oy < nh; ++oy) {
            for (i32 ox = 0; ox < nw; ++ox) {
                u32 bits = 0;
                // A block cut off by the bottom edge counts its missing rows as clear, which makes
                // that edge lighter.
                for (i32 r = oy * 8; r < oy * 8 + 8 && r < h; ++r) {
                    // Byte ox of the row: the word holding it is little-endian with
                    // its leftmost pixel in bit 31, so the byte sits at 3 - ox % 4.
                    const u8* word = data + u64{g.offset} * 4 + u64{srcStride} * static_cast<u32>(r) + (ox / 4) * 4;
                    bits += static_cast<u32>(std::popcount(word[3 - ox % 4]));
                }
                // A half-filled block gives 4 * 32 = 128. A full one gives 256, which would wrap
                // to 0 in a byte without the limit of 255.
                reduced[out + static_cast<u32>(oy * nw + ox)] = static_cast<u8>(std::min<u32>(255, 4 * bits));
            }
        }
        // The metrics shrink with the pixels and round up, so that an advance of 17 becomes 3 and
        // a thin glyph keeps at least one column.
        g.xOffset = static_cast<i16>((g.xOffset + 7) / 8);
        g.yOffset = static_cast<i16>((g.yOffset + 7) / 8);
        g.width = static_cast<i16>((g.width + 7) / 8);
        g.advance = static_cast<i16>((g.advance + 7) / 8);
        g.cellHeight = static_cast<i16>((g.cellHeight + 7) / 8);
        g.height = static_cast<i16>((g.height + 7) / 8);
        // Replaced only after the loops above have read the old data through it. The unit changes
        // here from words to bytes.
        g.offset = out;
        out += static_cast<u32>(nw * nh);
    }
    MemFree(data);
    data = reduced;
    dataSize = static_cast<u32>(size);
    // GSF_REDUCED makes IsCoverage true, which switches GlyphSpan and DrawGlyph to the byte
    // layout. Clearing GSF_SUPERSAMPLED marks the reduction as done.
    flags = (flags & ~(GSF_SUPERSAMPLED | GSF_COVERAGE)) | GSF_REDUCED;
    return true;
}

// ---- loading --------------------------------------------------------------------------------

GSFont* LoadFont(const char* name) {
    if (name == nullptr || *name == '\0') return nullptr;
    // The cast turns away a resource of another type registered under the same name. Each
    // successful call is to be matched by one Remove.
    if (GSFont* loaded = dynamic_cast<GSFont*>(FindResource(name))) {
        loaded->AddRef(1);
        return loaded;
    }
    GSBFile file;
    if (!file.Open(name, "rb") || !file.FindChunk("GSF:", 1)) return nullptr;
    const u32 chunkEnd = file.GetChunkOffset() + file.GetChunkLength();

    const u16 version = ReadU16(file);
    if (version > GSF_VERSION) return nullptr;
    GSFont* font = new (std::nothrow) GSFont;
    if (!font) return nullptr;
    // Versions before 1001 have no face name and those before 1002 no flags. The fields then keep
    // their defaults, so such a font is treated as plain 1-bit.
    if (version >= 1001) file.ReadString(font->faceName, GSF_FACE_MAX);
    if (version >= 1002) font->flags = ReadU32(file);
    for (GSGlyph& g : font->glyphs) {
        if (version >= 1002) {
            u8 r[16];
            ReadBytes(file, r, sizeof r);
            g.offset = le::LoadU32(r);
            g.xOffset = static_cast<i16>(r[4] | (r[5] << 8));
            g.yOffset = static_cast<i16>(r[6] | (r[7] << 8));
            g.width = static_cast<i16>(r[8] | (r[9] << 8));
            g.height = static_cast<i16>(r[10] | (r[11] << 8));
            g.advance = static_cast<i16>(r[12] | (r[13] << 8));
            g.cellHeight = static_cast<i16>(r[14] | (r[15] << 8));
        } else {
            u8 r[8];
            ReadBytes(file, r, sizeof r);
            g.offset = static_cast<u32>(r[0] | (r[1] << 8));
            // In the short record only the two offsets are signed: a byte of 0xFE is an offset of
            // -2, while as a width it is 254.
            g.xOffset = static_cast<i8>(r[2]);
            g.yOffset = static_cast<i8>(r[3]);
            g.width = r[4];
            g.height = r[5];
            g.advance = r[6];
            g.cellHeight = r[7];
        }
    }
    // The data size counts only what the chunk holds.
    u32 size = ReadU32(file);
    const i32 at = file.Tell();
    // Comparing before subtracting keeps a position past the chunk from wrapping to a huge
    // remainder. With the chunk ending at 1000 and the position at 900, a stated size of 500 is
    // cut to 100.
    const u32 left = at >= 0 && static_cast<u32>(at) < chunkEnd ? chunkEnd - static_cast<u32>(at) : 0;
    if (size > left) size = left;
    // At least one byte is requested, so that a null result means failure even for a font without
    // data.
    font->data = static_cast<u8*>(MemAlloc(size == 0 ? 1 : size, MEM_ZERO));
    if (!font->data) {
        delete font;
        return nullptr;
    }
    font->dataSize = size;
    ReadBytes(file, font->data, size);
    file.Close();

    // Has to come before Reduce, which reads every glyph's rows unchecked.
    font->CheckGlyphs();
    if ((font->flags & GSF_SUPERSAMPLED) && !font->Reduce()) {
        delete font;
        return nullptr;
    }
    // Registered last, so a font that failed to load can never be found by name. Until then a
    // plain delete is enough to discard it.
    font->Register(name);
    return font;
}

// ---- building from a Windows font ------------------------------------------------------------

GSFont* GSFont::Add(win::HFONT handle, i32 mode) {
    if (handle == nullptr) return nullptr;
    win::LOGFONTA logical{};
    if (win::GetObjectA(handle, sizeof logical, &logical) == 0) {
        SetLastErr(GSERR_BAD_FILE);
        return nullptr;
    }
    char face[GSF_FACE_SIZE] = {};
    std::memcpy(face, logical.lfFaceName, GSF_FACE_SIZE - 1);
    char name[GSF_FACE_SIZE + 32];
    // The handle's value is part of the name, which lets a later call with the same handle find
    // this font and keeps two handles with the same face apart.
    std::snprintf(name, sizeof name, "%s.%p", face, static_cast<void*>(handle));
    if (GSFont* built = dynamic_cast<GSFont*>(FindResource(name))) {
        built->AddRef(1);
        return built;
    }

    win::HDC dc = win::GetDC(nullptr);
    win::HGDIOBJ previous = win::SelectObject(dc, handle);
    GSFont* font = nullptr;
    // Runs on every return below: the previous font is selected back before the device context is
    // released, so the caller's font does not stay selected in it.
    struct Restore {
        win::HDC dc;
        win::HGDIOBJ previous;
        ~Restore() {
            if (previous) win::SelectObject(dc, previous);
            win::ReleaseDC(nullptr, dc);
        }
    } restore{dc, previous};

    win::OUTLINETEXTMETRICA otm{};
    if (previous == nullptr || win::GetOutlineTextMetricsA(dc, sizeof otm, &otm) == 0) {
        SetLastErr(GSERR_BAD_FILE);
        return nullptr;
    }
    const bool oneBit = mode == 0 || mode == 4;
    const win::UINT format = oneBit ? win::GGO_BITMAP : win::GGO_GRAY8_BITMAP;
    // The fraction comes before the whole part in each pair, so {0, 1} is 1.0 and glyphs are
    // neither scaled nor turned.
    const win::MAT2 identity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};

    win::GLYPHMETRICS metrics[GSF_GLYPHS];
    u32 sizes[GSF_GLYPHS];
    bool blank[GSF_GLYPHS];
    u64 total = 0;
    // First pass: with no buffer given, the call returns only the bytes needed, so that one block
    // can be allocated for all glyphs.
    for (i32 c = 0; c < GSF_GLYPHS; ++c) {
        const win::DWORD size =
            win::GetGlyphOutlineA(dc, static_cast<win::UINT>(c), format, &metrics[c], 0, nullptr, &identity);
        if (size == win::GDI_ERROR) {
            SetLastErr(GSERR_BAD_FILE);
            return nullptr;
        }
        blank[c] = size == 0;
        // A size of 0 means a glyph without ink, such as a space. It still gets zeroed room for
        // its black box, because its width and height are taken from the metrics later: a box 5
        // wide and 1 high reserves 8 bytes.
        sizes[c] = blank[c] ? ((metrics[c].gmBlackBoxX + 3) & ~3u) * metrics[c].gmBlackBoxY : size;
        // 1-bit offsets are counted in words, so each glyph has to end on a multiple of four bytes
        // for the next one to be addressable.
        if (sizes[c] % 4 != 0) FailureReport("GSFont::Add : glyph %d has an odd size (%u bytes)", c, sizes[c]);
        total += sizes[c];
    }
    // Offsets and dataSize hold 32 bits.
    if (total > 0xFFFFFFFFu) return nullptr;

    font = new (std::nothrow) GSFont;
    if (!font) return nullptr;
    font->data = static_cast<u8*>(MemAlloc(total == 0 ? 1 : static_cast<std::size_t>(total), MEM_ZERO));
    if (!font->data) {
        delete font;
        return nullptr;
    }
    font->dataSize = static_cast<u32>(total);
    std::memcpy(font->faceName, face, GSF_FACE_SIZE);

    u32 offset = 0;
    for (i32 c = 0; c < GSF_GLYPHS; ++c) {
        // Second pass: fetches the pixels at the running offset, which must grow by the same sizes
        // the first pass added up. Blank glyphs are skipped, their room being zero already.
        if (!blank[c] && win::GetGlyphOutlineA(dc, static_cast<win::UINT>(c), format, &metrics[c], sizes[c],
                                               font->data + offset, &identity) == win::GDI_ERROR) {
            delete font;
            SetLastErr(GSERR_BAD_FILE);
            return nullptr;
        }
        const win::GLYPHMETRICS& gm = metrics[c];
        GSGlyph& g = font->glyphs[c];
        g.offset = oneBit ? offset / 4 : offset;
        g.xOffset = static_cast<i16>(gm.gmptGlyphOrigin.x);
        // Windows measures the origin upward from the baseline, the font downward from the text's
        // top line. An ascent of 12 and an origin of 9 put the glyph 3 rows down.
        g.yOffset = static_cast<i16>(otm.otmTextMetrics.tmAscent - gm.gmptGlyphOrigin.y);
        // Windows pads grey rows to four bytes and DrawGlyph steps by the width, so a box 5 wide
        // must be stored as 8. Mode 4 keeps the true width, since Reduce works out the padded row
        // itself.
        g.width = static_cast<i16>(mode == 4 ? gm.gmBlackBoxX : (gm.gmBlackBoxX + 3) & ~3u);
        g.height = static_cast<i16>(gm.gmBlackBoxY);
        g.advance = gm.gmCellIncX;
        g.cellHeight = static_cast<i16>(otm.otmTextMetrics.tmHeight);
        offset += sizes[c];
    }

    if (oneBit) {
        // Windows puts the leftmost pixel in the top bit of the first byte. Reversing each word
        // moves it to bit 31, the layout that both DrawGlyph and Reduce expect, so this has to
        // precede the reduction.
        ReverseBytes32(reinterpret_cast<u32*>(font->data), static_cast<i32>(font->dataSize / 4));
        if (mode == 4 && !font->Reduce()) {
            delete font;
            return nullptr;
        }
    } else {
        // Windows grey levels run from 0 to 64. Scaling takes 64 to exactly 255, which DrawGlyph
        // treats as solid, and 32 to 127.
        for (u32 i = 0; i < font->dataSize; ++i) font->data[i] = static_cast<u8>(font->data[i] * 255 / 64);
        font->flags = GSF_COVERAGE;
    }
    font->Register(name);
    return font;
}

// ---- measuring -------------------------------------------------------------------------------

i32 GSFont::GetTextWidth(const char* text, i32 n, bool fullLast) const {
    // These checks guarantee at least one character, which the access to text[length - 1] below
    // depends on.
    if (text == nullptr || *text == '\0' || n == 0) return 0;
    const i32 length = TextLength(text, n);
    i32 width = 0;
    // The cast to u8 matters where char is signed: characters above 127 would otherwise index
    // before the table.
    for (i32 i = 0; i < length - 1; ++i) width += glyphs[static_cast<u8>(text[i])].advance;
    const GSGlyph& last = glyphs[static_cast<u8>(text[length - 1])];
    // With two advances of 10 and a last glyph of x offset 1 and width 12, the width is 10 + 13 =
    // 23 with fullLast and 20 without.
    width += fullLast && last.width != 0 ? last.xOffset + last.width : last.advance;
    return width;
}

i32 GSFont::GetTextHeight(const char* text, i32 n) const {
    if (text == nullptr) return 0;
    const i32 length = TextLength(text, n);
    i32 height = 0;
    for (i32 i = 0; i < length; ++i) height = std::max<i32>(height, glyphs[static_cast<u8>(text[i])].cellHeight);
    return height;
}

i32 GSFont::GetMaxHeight() const {
    i32 height = 0;
    for (const GSGlyph& g : glyphs) height = std::max<i32>(height, g.cellHeight);
    return height;
}

// ---- drawing ---------------------------------------------------------------------------------

void GSFont::Draw(GSBuffer* buffer, const char* text, i32 x, i32 y, i32 n) {
    if (buffer == nullptr) buffer = GSBuffer::GetCurrent();
    if (buffer == nullptr || text == nullptr) return;
    const Clip clip = {buffer->clipX, buffer->clipY, buffer->clipX + buffer->clipWidth,
                       buffer->clipY + buffer->clipHeight};
    // Glyph 0's cell height stands for the height of the whole line in this early test. Exact
    // clipping is left to DrawGlyph.
    if (y >= clip.bottom || y + glyphs[0].cellHeight < clip.top || x >= clip.right) return;

    i32 left = n;  // characters still to draw (negative: no limit)
    const char* p = text;
    // Moves the pen past glyphs wholly left of the clip rectangle without drawing them. It stops
    // at the first that reaches the edge, and the drawing loop carries on with the same p, x and
    // left.
    while (*p != '\0' && left != 0) {
        const GSGlyph& g = glyphs[static_cast<u8>(*p)];
        if (x + g.xOffset + g.width >= clip.left) break;
        x += g.advance;
        ++p;
        if (left > 0) --left;
    }
    if (*p == '\0' || left == 0) return;

    // Done once per call and before any pixel is drawn, so that the pixel loop finds its blended
    // colours by lookup.
    if (IsCoverage() && buffer->bytesPerPixel == 1 && buffer->palette != nullptr) UpdateBlendCache(*buffer->palette);
    // Every early return lies above this line, so each Prepare is matched by the Unprepare at the
    // end.
    buffer->Prepare(0);
    while (*p != '\0' && left != 0) {
        const GSGlyph& g = glyphs[static_cast<u8>(*p)];
        // The pen moves rightward, so the rest of the text is given up at the first glyph starting
        // beyond the right edge.
        if (x + g.xOffset >= clip.right) break;
        DrawGlyph(*this, g, *buffer, clip, x + g.xOffset, y + g.yOffset);
        x += g.advance;
        ++p;
        if (left > 0) --left;
    }
    buffer->Unprepare(0);
}

// ---- the blend cache ----------------------------------------------------------------------------

const GSBlendCache* GetBlendCache() { return g_blendCache; }

void FreeBlendCache() {
    if (!g_blendCache) return;
    // The palette copy belongs to the cache and goes with it. A pointer obtained earlier from
    // GetBlendCache is invalid after this.
    delete g_blendCache->palette;
    delete g_blendCache;
    g_blendCache = nullptr;
}
