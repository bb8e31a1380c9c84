// Glyph-sheet fonts for the tests and the sample data.
#include "gfxfont/gfxfont_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "core/persist.h"
#include "platform/win/gdi.h"
#include "platform/win/gdi_font.h"

namespace gfxfont {

// ---- VectorStream ------------------------------------------------------------------

bool VectorStream::SetPosition(i32 to) {
    // Moving the position ends an end-of-stream state, so a reader can go back after a short read.
    // Other errors stay and make the call fail; Rewind clears those too.
    if (status == STRM_EOS) status = STRM_OK;
    if (status != STRM_OK) return false;
    // The position just past the last byte is allowed, which is where appending starts.
    if (to < 0 || static_cast<std::size_t>(to) > bytes.size()) {
        status = STRM_IO_ERROR;
        return false;
    }
    pos = static_cast<u32>(to);
    return true;
}

u32 VectorStream::GetCapability(i32 what) {
    switch (what) {
        case STRM_CAP_KIND: return STRM_KIND_MEMORY;
        case STRM_CAP_WRITE:
        case STRM_CAP_READ:
        case STRM_CAP_POSITION: return 1;
        default: return 0;
    }
}

bool VectorStream::Write(u32 size, const void* data) {
    if (status != STRM_OK) return false;
    if (size == 0) return true;
    // Writing replaces bytes in place and grows the vector only for what passes the end: 4 bytes
    // at position 8 of 10 give 12.
    if (pos + static_cast<std::size_t>(size) > bytes.size()) bytes.resize(pos + static_cast<std::size_t>(size));
    std::memcpy(bytes.data() + pos, data, size);
    pos += size;
    return true;
}

bool VectorStream::Read(u32 size, void* data) {
    if (status != STRM_OK) return false;
    if (size == 0) return true;
    // The subtraction needs pos to be no larger than the vector. SetPosition and Write keep it so;
    // a caller who shrinks the public bytes has to Rewind first.
    const std::size_t left = bytes.size() - pos;
    // A short read still delivers what is left before it fails. Reading exactly up to the end
    // succeeds and leaves the status OK.
    if (size > left) {
        if (left > 0) std::memcpy(data, bytes.data() + pos, left);
        pos = static_cast<u32>(bytes.size());
        status = STRM_EOS;
        return false;
    }
    std::memcpy(data, bytes.data() + pos, size);
    pos += size;
    return true;
}

void VectorStream::Rewind() {
    pos = 0;
    status = STRM_OK;
}

// ---- building -------------------------------------------------------------------------

std::unique_ptr<GFXFont> BuildFont(const FontDesc& desc) {
    // Sheets stop at 256 pixels a side because a glyph's position on its sheet is stored in bytes.
    const i32 sheetW = std::clamp(desc.sheetWidth, 1, 256);
    const i32 sheetH = std::clamp(desc.sheetHeight, 1, 256);

    // Check the glyphs and find the code range.
    std::map<u32, std::size_t> byCode;
    i32 tallest = 0;
    i32 widest = 0;
    for (std::size_t i = 0; i < desc.glyphs.size(); ++i) {
        const Glyph& g = desc.glyphs[i];
        const i32 h = static_cast<i32>(g.rows.size());
        // The first row gives the width the others must match. A glyph without rows is accepted as
        // 0 x 0 and still takes a place in the map.
        const i32 w = h > 0 ? static_cast<i32>(g.rows[0].size()) : 0;
        for (const std::string& row : g.rows)
            if (static_cast<i32>(row.size()) != w) return nullptr;
        if (w > sheetW || h > sheetH) return nullptr;
        if (!byCode.emplace(g.code, i).second) return nullptr;
        tallest = std::max(tallest, h);
        widest = std::max(widest, w);
    }
    if (!byCode.empty()) {
        const u32 first = byCode.begin()->first;
        const u32 last = byCode.rbegin()->first;
        // The first code and the map's length are stored as signed 16-bit numbers. Codes 32 to
        // 126, for example, need a map of 95 entries.
        if (first > 0x7FFF || last - first + 1 > 0x7FFF) return nullptr;
    }

    auto font = std::make_unique<GFXFont>();
    font->flags = desc.flags;
    font->layoutFlags = desc.layoutFlags;
    font->height = desc.height != 0 ? desc.height : tallest;
    font->advance = desc.advance != 0 ? desc.advance : widest;
    font->foreground = desc.foreground;
    font->background = desc.background;
    font->baseline = desc.baseline;
    font->xScale = desc.xScale;
    font->yScale = desc.yScale;
    font->spacing = desc.spacing;

    // Pack the glyphs in shelves, in the order given.
    struct Place {
        i32 sheet, x, y;
    };
    // Places are worked out before any sheet exists, because the number of sheets is known only
    // when all glyphs are packed.
    std::vector<Place> places(desc.glyphs.size());
    i32 sheets = desc.glyphs.empty() ? 0 : 1;
    i32 penX = 0, shelfY = 0, shelfH = 0;
    for (std::size_t i = 0; i < desc.glyphs.size(); ++i) {
        const Glyph& g = desc.glyphs[i];
        const i32 h = static_cast<i32>(g.rows.size());
        const i32 w = h > 0 ? static_cast<i32>(g.rows[0].size()) : 0;
        // On a 64 x 64 sheet, glyphs of 20 x 10 go three to a shelf; the fourth starts at x = 0, y
        // = 10. Six shelves fit, so the 19th glyph opens a second sheet.
        if (penX + w > sheetW) {
            penX = 0;
            shelfY += shelfH;
            shelfH = 0;
        }
        // Tested for each glyph, not just for new shelves, since a taller glyph can outgrow the
        // shelf it would join. Earlier sheets are not revisited for leftover room.
        if (shelfY + h > sheetH) {
            ++sheets;
            penX = 0;
            shelfY = 0;
            shelfH = 0;
        }
        places[i] = Place{sheets - 1, penX, shelfY};
        penX += w;
        shelfH = std::max(shelfH, h);
    }
    // The glyph record holds its sheet index in one byte.
    if (sheets > 255) return nullptr;

    GFXBitmapArray& array = font->sheets;
    if (sheets > 0) {
        // Zeroed memory, so that sheets not yet created are null pointers if a later one fails and
        // the half-built font is dropped.
        array.bitmaps = static_cast<GFXBitmap**>(std::calloc(static_cast<std::size_t>(sheets), sizeof(GFXBitmap*)));
        if (array.bitmaps == nullptr) return nullptr;
        array.count = sheets;
        for (i32 s = 0; s < sheets; ++s) {
            array.bitmaps[s] = GFXBitmap::Create(sheetW, sheetH, 8);
            if (array.bitmaps[s] == nullptr) return nullptr;
        }
    }

    font->glyphCount = static_cast<i32>(desc.glyphs.size());
    if (font->glyphCount > 0) {
        font->glyphs = static_cast<GFXGlyph*>(std::calloc(desc.glyphs.size(), sizeof(GFXGlyph)));
        if (font->glyphs == nullptr) return nullptr;
    }
    for (std::size_t i = 0; i < desc.glyphs.size(); ++i) {
        const Glyph& g = desc.glyphs[i];
        const Place& p = places[i];
        const i32 h = static_cast<i32>(g.rows.size());
        const i32 w = h > 0 ? static_cast<i32>(g.rows[0].size()) : 0;
        GFXBitmap* sheet = array.bitmaps[p.sheet];
        for (i32 y = 0; y < h; ++y)
            for (i32 x = 0; x < w; ++x) {
                const char c = g.rows[y][x];
                // Any character other than '.' and ' ' counts as ink, not just '#'. Rows are
                // stride bytes apart, which need not equal the sheet's width.
                sheet->pixels[(p.y + y) * sheet->stride + p.x + x] = (c == '.' || c == ' ') ? 0 : desc.ink;
            }
        font->glyphs[i] = GFXGlyph{static_cast<u8>(p.sheet), static_cast<u8>(p.x), static_cast<u8>(p.y),
                                   static_cast<u8>(w), static_cast<u8>(h), g.drop, {0, 0}};
    }

    if (!byCode.empty()) {
        const u32 first = byCode.begin()->first;
        const u32 count = byCode.rbegin()->first - first + 1;
        font->firstChar = static_cast<i16>(first);
        font->mapCount = static_cast<i16>(count);
        font->map = static_cast<i16*>(std::malloc(count * sizeof(i16)));
        if (font->map == nullptr) return nullptr;
        for (u32 i = 0; i < count; ++i) font->map[i] = -1;
        // Entries are positions in the given glyph list, not in code order: glyphs for 67 and then
        // 65 give the map 1, -1, 0.
        for (const auto& [code, index] : byCode) font->map[code - first] = static_cast<i16>(index);
    }
    return font;
}

std::vector<u8> FontBytes(GFXFont& font) {
    VectorStream out;
    // A failed store drops whatever was already written, so an empty result is the sign of
    // failure.
    if (Persistent::Base::Store(&font, &out) != Persistent::PERSIST_OK) return {};
    return std::move(out.bytes);
}

bool WriteFontFile(const std::string& hostPath, GFXFont& font) {
    // The bytes are made before the file is opened, so a font that cannot be stored leaves an
    // existing file untouched.
    const std::vector<u8> bytes = FontBytes(font);
    if (bytes.empty()) return false;
    std::FILE* f = std::fopen(hostPath.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The file is closed even after a short write, and the close is checked too, as buffered bytes
    // may fail only then.
    return std::fclose(f) == 0 && ok;
}

FontDesc DescFromSystemFont(const char* faceName, i32 pixelHeight, u8 first, u8 last) {
    FontDesc desc;
    win::LOGFONTA logical{};
    // A negative height asks Windows for the character height; a positive one would mean the whole
    // cell including internal leading.
    logical.lfHeight = -pixelHeight;
    logical.lfWeight = 400;
    std::snprintf(logical.lfFaceName, sizeof logical.lfFaceName, "%s", faceName != nullptr ? faceName : "");
    win::gdi::Font font(logical);
    if (!font.Realize()) return desc;
    const i32 ascent = font.Metrics().tmAscent;
    const i32 descent = font.Metrics().tmDescent;
    const i32 cellH = std::clamp(ascent + descent, 1, 255);

    desc.flags = 1 | GFXFont::kRecolourable;
    desc.height = cellH;
    desc.baseline = ascent - 1;
    desc.sheetWidth = 256;
    desc.sheetHeight = 256;
    // The counter is wider than u8 so that the loop ends when last is 255.
    for (u32 c = first; c <= last; ++c) {
        const win::gdi::GlyphImage* image = font.Mono(static_cast<u8>(c));
        // A character without an image is left out, and BuildFont marks it -1 if it lies between
        // others.
        if (image == nullptr) continue;
        const i32 cellW = std::clamp<i32>(image->advance, 1, 255);
        Glyph g;
        g.code = c;
        g.drop = static_cast<i8>(std::clamp(descent - 1, -128, 127));
        g.rows.assign(static_cast<std::size_t>(cellH), std::string(static_cast<std::size_t>(cellW), '.'));
        if (!image->empty) {
            for (u32 y = 0; y < image->height; ++y) {
                // originY is the height of the image's top row above the baseline: with an ascent
                // of 12 and originY 9, the image starts in cell row 3.
                const i32 row = ascent - image->originY + static_cast<i32>(y);
                if (row < 0 || row >= cellH) continue;
                for (u32 x = 0; x < image->width; ++x) {
                    const i32 col = image->originX + static_cast<i32>(x);
                    // Ink that overhangs the advance width, on either side, is cut off.
                    if (col < 0 || col >= cellW) continue;
                    // The leftmost pixel is a byte's top bit: x = 10 is tested in byte 1 with mask
                    // 0x20.
                    const u8 byte = image->bits[y * image->stride + x / 8];
                    if (byte & (0x80 >> (x % 8))) g.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = '#';
                }
            }
        }
        desc.glyphs.push_back(std::move(g));
    }
    return desc;
}

}  // namespace gfxfont
