// Bitmap fixtures and importers for the tests and the sample-data builder:
//   - Windows BMP files (8, 16 and 24 bits; info or OS/2 core header; with or
//     without the file header; bottom-up or top-down), with fields a reader
//     must refuse when asked;
//   - raw ".gsb" files laid out field by field, for versions the library's
//     own writer does not write (1000 and below) and for damaged files;
//   - bitmap tables built in memory, to be written by GSBitmapTable::Write;
//   - the BMP importer: a BMP file in, a ".gsb" file out through the
//     library's own writer.
#pragma once

#include <string>
#include <vector>

#include "platform/basetypes.h"

class GSBitmapTable;

namespace gsb {

struct Rgb {
    u8 red = 0;
    u8 green = 0;
    u8 blue = 0;
};

// ---- BMP files -------------------------------------------------------------------------

struct Bmp {
    i32 width = 0;
    i32 height = 0;  // rows; written negative when topDown
    u32 depth = 8;   // 8, 16 or 24
    // Pixels, top row first, each row width x depth / 8 bytes without padding
    // (16 bits: little-endian RGB555 words; 24 bits: blue, green, red).
    std::vector<u8> pixels;
    std::vector<Rgb> colours;  // 8 bits: the colour table written
    u32 coloursUsed = 0;       // the info header's count (0: the table holds 256 entries)
    bool topDown = false;
    bool coreHeader = false;  // OS/2 12-byte header with 3-byte colours
    bool fileHeader = true;   // the 14-byte "BM" header
    // Faults.
    u32 planes = 1;
    u32 compression = 0;
};

// The file bytes. An 8-bit file carries coloursUsed colours when that is
// 1..255, else 256 (missing ones black).
std::vector<u8> BuildBmp(const Bmp& bmp);
bool WriteBmp(const std::string& hostPath, const Bmp& bmp);

// ---- raw ".gsb" files -------------------------------------------------------------------

// One packed block: the method byte (3 compresses with the library's LZ
// coder, anything else stores), with bit 7 and both lengths unless oldFormat.
std::vector<u8> PackBlock(const std::vector<u8>& data, u8 method, bool oldFormat = false);

struct RawBitmap {
    u32 width = 0;
    u32 height = 0;
    std::vector<u8> block;  // the packed block as it is to stand in the file
};

struct RawGsb {
    u32 version = 1001;
    u32 bitsPerPixel = 8;  // written after version 1000
    std::vector<RawBitmap> bitmaps;
    std::vector<u8> palette;   // "PAL:" data when not empty
    std::vector<u8> map;       // "MAP:" data when not empty
    std::vector<u8> rel;       // "REL:" data when not empty
    bool bmpChunk = true;      // version 1001: write "BMP:"
    i32 count = -1;            // count field written when >= 0
    std::vector<u32> offsets;  // offset fields written when not empty
    std::vector<u32> sizes;    // width/height fields (pairs) written when not empty
};

// Version 1001: "INF:" (version, count, bits, offsets, sizes), "PAL:", "MAP:",
// "REL:", "BMP:". Version 1000 and below: "INF:" holding the version, count
// and offsets followed by the bitmaps, then "REL:".
std::vector<u8> BuildGsb(const RawGsb& gsb);
bool WriteFile(const std::string& hostPath, const std::vector<u8>& bytes);

// ---- tables in memory and the importer ---------------------------------------------------

struct Image {
    i32 width = 0;
    i32 height = 0;
    std::vector<u8> pixels;  // top row first, rows width x bytes per pixel without padding
};

// A table (no file) holding the images at the depth, padded to the stride;
// 8-bit tables get a palette of the colours (the rest black) unless
// noPalette. Free it with Remove.
GSBitmapTable* MakeTable(i32 bytesPerPixel, const std::vector<Image>& images, const std::vector<Rgb>& colours = {},
                         bool noPalette = false);

// Reads a BMP file as a one-bitmap table and writes it as a ".gsb" file with
// the method. Returns the number of bitmaps written (0 on failure).
i32 ImportBmp(const char* bmpName, const char* gsbName, u32 method);

}  // namespace gsb
