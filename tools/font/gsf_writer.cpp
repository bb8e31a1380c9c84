/*
 * Lays out library fonts as little-endian bytes and edits them while they are still a plain image.
 * Body produces the chunk's contents from an Image; Build puts the tag and size in front for a
 * host file, while WriteFromOutline passes the same contents to a chunk file that supplies the
 * header. ImageOf copies a live GSFont into an Image, so the bytes no longer depend on the font
 * once it is removed. ComposeGlyph works on such an image and must run before the image is
 * written.
 */
#include "font/gsf_writer.h"

#include <algorithm>
#include <cstring>

#include "base/gsbfile.h"
#include "applib/font.h"
#include "common/bytes.h"
#include "common/cli.h"
#include "platform/win/gdi.h"

namespace gsf {
namespace {

using le::PutU16;
using le::PutU32;

// The chunk's data: everything after the chunk header.
std::vector<u8> Body(const Image& image) {
    std::vector<u8> out;
    PutU16(out, image.version);
    // The version is compared, not checked: anything below 1001 gets the oldest layout, anything
    // from 1002 up the newest.
    if (image.version >= 1001) {
        // As GSFile::WriteString with a limit of 31: a face of 31 characters
        // or more fills the field without its NUL.
        const std::size_t n = std::min<std::size_t>(image.face.size(), GSF_FACE_MAX);
        out.insert(out.end(), image.face.begin(), image.face.begin() + static_cast<long>(n));
        // The field's length varies: a face of 5 characters takes 6 bytes, an empty one a single
        // NUL.
        if (n < static_cast<std::size_t>(GSF_FACE_MAX)) out.push_back(0);
    }
    if (image.version >= 1002) PutU32(out, image.flags);
    for (const Glyph& g : image.glyphs) {
        if (image.version >= 1002) {
            PutU32(out, g.offset);
            // A record here is 4 + 6 * 2 = 16 bytes; negative offsets go out in two's complement.
            for (i16 v : {g.xOffset, g.yOffset, g.width, g.height, g.advance, g.cellHeight})
                PutU16(out, static_cast<u16>(v));
        } else {
            // Values too large for the 8-byte record lose their high bits: an offset of 70000 is
            // written as 4464, a width of 300 as 44.
            PutU16(out, g.offset & 0xFFFF);
            out.push_back(static_cast<u8>(g.xOffset));
            out.push_back(static_cast<u8>(g.yOffset));
            for (i16 v : {g.width, g.height, g.advance, g.cellHeight}) out.push_back(static_cast<u8>(v));
        }
    }
    // A given size is written even when it disagrees with the data; the bytes that follow are
    // still data.size() in number.
    PutU32(out, image.dataSizeField < 0 ? static_cast<u32>(image.data.size()) : static_cast<u32>(image.dataSizeField));
    out.insert(out.end(), image.data.begin(), image.data.end());
    return out;
}

}  // namespace

std::vector<u8> Build(const Image& image) {
    const std::vector<u8> body = Body(image);
    std::vector<u8> out = {'G', 'S', 'F', ':'};
    // The size counts the body alone, without the 8 bytes of tag and size.
    PutU32(out, static_cast<u32>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

bool Write(const std::string& hostPath, const Image& image) { return cli::WriteHostFile(hostPath, Build(image)); }

Image ImageOf(const GSFont& font) {
    Image image;
    image.version = 1002;
    // The length is bounded by the array, because a face that fills it has no NUL.
    image.face = std::string(font.faceName, strnlen(font.faceName, sizeof font.faceName));
    image.flags = font.flags;
    for (int i = 0; i < 256; ++i) {
        const GSGlyph& g = font.glyphs[i];
        image.glyphs[i] = Glyph{g.offset, g.xOffset, g.yOffset, g.width, g.height, g.advance, g.cellHeight};
    }
    if (font.data) image.data.assign(font.data, font.data + font.dataSize);
    return image;
}

namespace {

// Ink of one glyph pixel: 0..255 (1-bit glyphs give 0 or 255).
struct GlyphInk {
    const Image& image;
    // True: one byte per pixel, and glyph offsets count bytes. False: one bit per pixel, rows
    // padded to 32-bit words, and offsets count words.
    bool coverage;

    std::size_t RowWords(const Glyph& g) const { return (static_cast<std::size_t>(g.width) + 31) / 32; }
    // Bytes the glyph's data reaches past the start of the data block.
    std::size_t End(const Glyph& g) const {
        const std::size_t rows = static_cast<std::size_t>(std::max<i16>(g.height, 0));
        // A 1-bit glyph at offset 10, 33 wide and 5 high, has 2 words a row and ends at (10 + 5 *
        // 2) * 4 = 80 bytes.
        return coverage ? g.offset + rows * static_cast<std::size_t>(std::max<i16>(g.width, 0))
                        : (g.offset + rows * RowWords(g)) * 4;
    }
    u8 At(const Glyph& g, i32 x, i32 y) const {
        if (coverage) return image.data[g.offset + static_cast<std::size_t>(y) * g.width + x];
        // The leftmost pixel is the top bit of its word: x = 33 is bit 30 of the row's second
        // word.
        const std::size_t word = (g.offset + static_cast<std::size_t>(y) * RowWords(g) + x / 32) * 4;
        u32 bits = 0;
        for (std::size_t i = 0; i < 4; ++i) bits |= static_cast<u32>(image.data[word + i]) << (8 * i);
        return (bits >> (31 - x % 32) & 1) != 0 ? 255 : 0;
    }
};

}  // namespace

// Two passes over the text: the first measures and checks, the second draws into a separate
// buffer. The image is changed only after the last return of false.
bool ComposeGlyph(Image* image, u8 character, const std::string& text) {
    if (image == nullptr || text.empty()) return false;
    const GlyphInk ink{*image, (image->flags & (GSF_COVERAGE | GSF_REDUCED)) != 0};
    // The ink box of the text, the pen starting at 0 and the text's top line at 0.
    i32 pen = 0, left = 0, top = 0, right = 0, bottom = 0, cell = 0;
    bool any = false;
    for (char c : text) {
        const Glyph& g = image->glyphs[static_cast<u8>(c)];
        // At has no bounds test of its own, so the drawing pass relies on this check.
        if (ink.End(g) > image->data.size()) return false;
        cell = std::max<i32>(cell, g.cellHeight);
        if (g.width > 0 && g.height > 0) {
            const i32 x0 = pen + g.xOffset, y0 = g.yOffset;
            // The first inked glyph sets the box outright; taking the minimum with the initial 0
            // would stretch a box that starts at x = 2 back to the origin.
            left = any ? std::min(left, x0) : x0;
            top = any ? std::min(top, y0) : y0;
            right = any ? std::max(right, x0 + g.width) : x0 + g.width;
            bottom = any ? std::max(bottom, y0 + g.height) : y0 + g.height;
            any = true;
        }
        // Glyphs without ink, such as a space, still move the pen and count for the cell height.
        pen += g.advance;
    }
    Glyph out;
    out.advance = static_cast<i16>(pen);
    out.cellHeight = static_cast<i16>(cell);
    if (any) {
        out.xOffset = static_cast<i16>(left);
        out.yOffset = static_cast<i16>(top);
        out.width = static_cast<i16>(right - left);
        out.height = static_cast<i16>(bottom - top);
    }
    // The pixels, each the strongest ink any of the text's glyphs lays there.
    std::vector<u8> pixels(static_cast<std::size_t>(out.width) * out.height, 0);
    // The pen must retrace the first pass exactly, or pixels would land outside the measured box.
    pen = 0;
    for (char c : text) {
        const Glyph& g = image->glyphs[static_cast<u8>(c)];
        for (i32 y = 0; y < g.height; ++y) {
            for (i32 x = 0; x < g.width; ++x) {
                u8& p = pixels[static_cast<std::size_t>(g.yOffset + y - out.yOffset) * out.width +
                               (pen + g.xOffset + x - out.xOffset)];
                // The maximum keeps an empty pixel of one glyph from erasing the ink of a
                // neighbour it overlaps.
                p = std::max(p, ink.At(g, x, y));
            }
        }
        pen += g.advance;
    }
    if (ink.coverage) {
        out.offset = static_cast<u32>(image->data.size());
        image->data.insert(image->data.end(), pixels.begin(), pixels.end());
    } else {
        // The offset counts words, so the data is first padded: 10 bytes become 12 and the glyph
        // starts at word 3.
        image->data.resize((image->data.size() + 3) / 4 * 4, 0);
        out.offset = static_cast<u32>(image->data.size() / 4);
        const std::size_t words = (static_cast<std::size_t>(out.width) + 31) / 32;
        for (i32 y = 0; y < out.height; ++y) {
            for (std::size_t w = 0; w < words; ++w) {
                u32 bits = 0;
                for (i32 b = 0; b < 32; ++b) {
                    const std::size_t x = w * 32 + static_cast<std::size_t>(b);
                    // Columns past the width stay 0, filling up the row's last word.
                    if (x < static_cast<std::size_t>(out.width) && pixels[static_cast<std::size_t>(y) * out.width + x] != 0)
                        bits |= 1u << (31 - b);
                }
                PutU32(image->data, bits);
            }
        }
    }
    // Stored last, since the character may occur in the text itself and its old shape is needed
    // until now. The old pixels stay in the data.
    image->glyphs[character] = out;
    return true;
}

namespace {

win::HFONT OutlineFont(const char* face, i32 height, i32 weight, i32 width = 0) {
    return win::CreateFontA(height, width, 0, 0, weight, 0, 0, 0, win::ANSI_CHARSET, 0, 0, 0, 0, face);
}

}  // namespace

GSFont* BuildFromOutline(const char* face, i32 height, i32 weight, i32 mode, i32 width) {
    win::HFONT handle = OutlineFont(face, height, weight, width);
    if (!handle) return nullptr;
    GSFont* font = GSFont::Add(handle, mode);
    // A built font is registered under its face name and the handle's
    // address, so the handle stays alive: a later font could otherwise get
    // the same address and be taken for this one.
    static std::vector<win::HFONT> kept;
    // Nothing takes handles off this list, so each font built here keeps its Windows font until
    // the program ends.
    if (font)
        kept.push_back(handle);
    else
        win::DeleteObject(handle);
    return font;
}

bool WriteFromOutline(const char* programPath, const char* face, i32 height, i32 weight, i32 mode) {
    win::HFONT handle = OutlineFont(face, height, weight);
    if (!handle) return false;
    GSFont* font = GSFont::Add(handle, mode);
    if (!font) {
        win::DeleteObject(handle);
        return false;
    }
    const std::vector<u8> body = Body(ImageOf(*font));
    font->Remove();  // before the handle goes, so that no stale name stays
    win::DeleteObject(handle);
    GSBFile file;
    // Body is used rather than Build because BeginChunk is given the tag; Build would nest a
    // second header inside the chunk.
    if (!file.Open(programPath, "wb") || !file.BeginChunk("GSF:")) return false;
    const bool written = file.Write(body.data(), static_cast<u32>(body.size())) == body.size();
    // EndChunk comes first in the condition so that the chunk is closed even after a short write.
    return file.EndChunk() && written;
}

}  // namespace gsf
