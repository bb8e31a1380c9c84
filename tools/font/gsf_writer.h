// Writers of library fonts (".gsf"), for the tests and the sample-data
// builder:
//   - a font built from an outline font (a face of the platform layer, see
//     platform/win/gdi.h) through GSFont::Add, written in version 1002;
//   - any font image laid out field by field, in versions 1000, 1001 and
//     1002, also with values a reader must refuse or repair.
#pragma once

#include <string>
#include <vector>

#include "platform/basetypes.h"

class GSFont;

namespace gsf {

struct Glyph {
    u32 offset = 0;
    i16 xOffset = 0;
    i16 yOffset = 0;
    i16 width = 0;
    i16 height = 0;
    i16 advance = 0;
    i16 cellHeight = 0;
};

// The contents of a ".gsf" file. Before version 1002 there are no flags and
// the records are 8 bytes (offset u16, x and y offset i8, the rest u8: the
// values are cut to those sizes); before 1001 there is no face name. The face
// is written with its NUL when shorter than 31 characters, else as its first
// 31 characters alone.
struct Image {
    u16 version = 1002;
    std::string face;
    u32 flags = 0;
    Glyph glyphs[256];
    std::vector<u8> data;
    // The data size field; -1 writes data.size().
    i64 dataSizeField = -1;
};

// The file's bytes: the chunk "GSF:" holding the image.
std::vector<u8> Build(const Image& image);
// Writes the bytes to a host path.
bool Write(const std::string& hostPath, const Image& image);

// The image of a loaded or built font (version 1002).
Image ImageOf(const GSFont& font);

// Redraws the glyph of one character as the glyphs of a text set side by
// side in one cell (a unit sign such as "ft" behind a number), its data
// appended to the image's; false, with the image unchanged, when the text is
// empty or one of its glyphs lies outside the data.
bool ComposeGlyph(Image* image, u8 character, const std::string& text);

// Builds a font from the outline face (CreateFontA with the height, the
// average glyph width (0: the face's own proportions) and the weight, then
// GSFont::Add in the mode; the Windows font is deleted again); null when it
// cannot be built. The caller releases it with Remove.
GSFont* BuildFromOutline(const char* face, i32 height, i32 weight, i32 mode, i32 width = 0);

// Builds a font from the outline face and writes it in version 1002 through
// the library's chunk file (program path); false when either step fails.
bool WriteFromOutline(const char* programPath, const char* face, i32 height, i32 weight, i32 mode);

}  // namespace gsf
