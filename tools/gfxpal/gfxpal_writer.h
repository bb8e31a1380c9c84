// Palette tables for the graphics palette, computed from 256 colours, and the
// palette's own writer put to files, for the tests and the sample data.
//
// Every table entry is the palette's nearest usable colour
// (GFXPalette::GetNearestColor) of a computed colour:
// - shade table: haze levels blocks of shade levels rows; block h, row r,
//   entry c: colour c scaled by r / (shade levels - 1), then moved toward the
//   haze colour by h / (haze levels - 1);
// - haze table: shade levels rows; row r, entry c: colour c moved toward the
//   haze colour by r / (shade levels - 1);
// - translucency table: 65536 bytes; entry s << 8 | d: the mean of colours s
//   and d.
// A single shade level is full brightness, a single haze step no haze.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gfx/gfxpalette.h"
#include "platform/basetypes.h"

namespace gfxpal {

struct Colour {
    u8 red = 0;
    u8 green = 0;
    u8 blue = 0;
};

struct TableOptions {
    u32 shadeShift = 4;          // shade levels = 1 << shadeShift (0..8)
    u32 hazeLevels = 4;          // haze steps of the shade table
    u32 hazeColorIndex = 0;      // the haze colour is this entry's colour
    i32 shadedId = 0;            // id of set 0, the shaded set (type 1)
    bool translucent = true;     // add set 1 with a translucency table
    i32 translucentId = 1;       // its id
    u32 translucentType = 2;     // its type: 2, 6 or 8
};

// A table entry's colour source: a palette whose set 0 holds the colours and
// whose mask says which entries may be matched.
std::vector<u8> ComputeShadeTable(const GFXPalette& match, u32 shadeLevels, u32 hazeLevels, u32 hazeColorIndex);
std::vector<u8> ComputeHazeTable(const GFXPalette& match, u32 shadeLevels, u32 hazeColorIndex);
std::vector<u8> ComputeTranslucencyTable(const GFXPalette& match);

// A palette of the colours (at most 256; the rest black; flags 0) with the
// default mask, set 0 shaded and, when asked, set 1 translucent; every table
// lies in the palette's table block. Null when the options cannot be stored
// (shade shift above 8, haze colour index above 255, a translucent type other
// than 2, 6 or 8) or memory runs out.
std::unique_ptr<GFXPalette> BuildPalette(const std::vector<Colour>& colours, const TableOptions& options = TableOptions());

// GFXPalette::Write into memory (flags as Write takes them); empty on failure.
std::vector<u8> PaletteBytes(const GFXPalette& palette, u32 writeFlags = 0);
// PaletteBytes written to a host path; false when it cannot be written.
bool WritePaletteFile(const std::string& hostPath, const GFXPalette& palette, u32 writeFlags = 0);

}  // namespace gfxpal
