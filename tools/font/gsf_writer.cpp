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
    if (image.version >= 1001) {
        // As GSFile::WriteString with a limit of 31: a face of 31 characters
        // or more fills the field without its NUL.
        const std::size_t n = std::min<std::size_t>(image.face.size(), GSF_FACE_MAX);
        out.insert(out.end(), image.face.begin(), image.face.begin() + static_cast<long>(n));
        if (n < static_cast<std::size_t>(GSF_FACE_MAX)) out.push_back(0);
    }
    if (image.version >= 1002) PutU32(out, image.flags);
    for (const Glyph& g : image.glyphs) {
        if (image.version >= 1002) {
            PutU32(out, g.offset);
            for (i16 v : {g.xOffset, g.yOffset, g.width, g.height, g.advance, g.cellHeight})
                PutU16(out, static_cast<u16>(v));
        } else {
            PutU16(out, g.offset & 0xFFFF);
            out.push_back(static_cast<u8>(g.xOffset));
            out.push_back(static_cast<u8>(g.yOffset));
            for (i16 v : {g.width, g.height, g.advance, g.cellHeight}) out.push_back(static_cast<u8>(v));
        }
    }
    PutU32(out, image.dataSizeField < 0 ? static_cast<u32>(image.data.size()) : static_cast<u32>(image.dataSizeField));
    out.insert(out.end(), image.data.begin(), image.data.end());
    return out;
}

}  // namespace

std::vector<u8> Build(const Image& image) {
    const std::vector<u8> body = Body(image);
    std::vector<u8> out = {'G', 'S', 'F', ':'};
    PutU32(out, static_cast<u32>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

bool Write(const std::string& hostPath, const Image& image) { return cli::WriteHostFile(hostPath, Build(image)); }

Image ImageOf(const GSFont& font) {
    Image image;
    image.version = 1002;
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

win::HFONT OutlineFont(const char* face, i32 height, i32 weight) {
    return win::CreateFontA(height, 0, 0, 0, weight, 0, 0, 0, win::ANSI_CHARSET, 0, 0, 0, 0, face);
}

}  // namespace

GSFont* BuildFromOutline(const char* face, i32 height, i32 weight, i32 mode) {
    win::HFONT handle = OutlineFont(face, height, weight);
    if (!handle) return nullptr;
    GSFont* font = GSFont::Add(handle, mode);
    // A built font is registered under its face name and the handle's
    // address, so the handle stays alive: a later font could otherwise get
    // the same address and be taken for this one.
    static std::vector<win::HFONT> kept;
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
    if (!file.Open(programPath, "wb") || !file.BeginChunk("GSF:")) return false;
    const bool written = file.Write(body.data(), static_cast<u32>(body.size())) == body.size();
    return file.EndChunk() && written;
}

}  // namespace gsf
