// The graphics layer's image: a fixed header over one pixel buffer, with an
// optional palette of its own, a palette index and a chain of detail levels,
// and the counted list of bitmaps that fonts and ".pba" resources keep.
//
// Stored forms (every integer little-endian, every chunk a four-character tag
// and a u32 length followed by its body):
//
//   "PBMP"  length 32 + image size (+1048 when the bitmap has a palette);
//           a container: its children follow at once
//   "head"  20: chunk word (low 24 bits: chunks after the head), width,
//           height, depth, flags
//   "RIFF"  only with option kWithPalette and a palette: a RIFF palette
//   "data"  image size: rows top first, then the detail levels
//   "DETL"  4: detail-level count
//   "PiDX"  4: palette index
//
//   "PBMA"  length of the whole tree (readers ignore it)
//   "head"  8: chunk word (count, +1 with a user block, +1 with a remap
//           table), count
//   "user"  user size x count bytes, when there is a user block
//   "rmap"  4 x count bytes, when there is a remap table
//   then each bitmap as a "PBMP" form
//
// Windows BMP files are read and written too (8 and 24 bits). The BMP writer
// marks its files: first reserved word 0xF5F7 and the second the palette
// index, both 0 when the index is -1.
//
// Readers refuse what cannot be a bitmap: a first chunk that is neither a
// known tag nor "BM", a head with rows but no bytes per row (or the other way
// round), data shorter than stride x height, sizes that do not fit, and a
// stream that ends inside the form. Lengths and counts from the stream are
// trusted only as far as the bytes that back them arrive.
#pragma once

#include "platform/basetypes.h"

class StreamIO;
struct GFXPalette;

struct GFXBitmap {
    static constexpr u32 kTransparent = 1;  // flags (stored): colour 0 of a texture is not drawn
    static constexpr u32 kOwnsPixels = 8;   // flags: the bitmap owns its buffer
    static constexpr i32 kMaxDetailLevels = 9;

    // Read and write options.
    static constexpr u32 kWithPalette = 1;          // read or write the bitmap's own palette
    static constexpr u32 kWriteBMP = 0x80000000u;   // Write: a Windows BMP instead of "PBMP"

    // The BMP writer's mark in the first reserved word of the file header.
    static constexpr u16 kBMPMark = 0xF5F7;

    // Fields, in order.
    u32 serial;             // unique per header; 0 is never a valid serial
    i32 spare[3];           // -1 at creation and after every load
    i32 width;              // pixels
    i32 height;             // rows
    i32 stride;             // bytes per row: width x depth / 8 rounded up to a multiple of 4
    i32 depth;              // bits per pixel
    u32 imageSize;          // bytes of pixel data
    u8* buffer;             // the allocation: one spare row before the pixels and one after
    u8* pixels;             // the top row
    GFXPalette* palette;    // owned, may be null
    u32 flags;              // as stored, plus kOwnsPixels
    i32 paletteIndex;       // the palette set the pixels refer to; -1 none
    u8* detailLevels[kMaxDetailLevels];  // level 0 is the pixels
    i32 detailLevelCount;   // 1..9

    // The next serial number: 1 for the first header of the process.
    static u32 NextSerial();
    // Bytes per row of a bitmap of that width and depth; -1 when it does not
    // fit in an i32 (or the width or depth is negative).
    static i32 StrideFor(i32 width, i32 depth);

    // A new bitmap with an owned pixel buffer of (height + 2) x stride bytes
    // (cleared), the pixels one row into it; image size stride x height; one
    // detail level; no palette; palette index -1. Null when the size is
    // negative or too large or memory runs out.
    static GFXBitmap* Create(i32 width, i32 height, i32 depth);
    // A new header (serial, spare words -1, palette index -1) read with Read;
    // null, with everything freed, when the read fails.
    static GFXBitmap* Load(StreamIO* stream, u32 options);
    // Frees the palette, the buffer when the bitmap owns it, and the header.
    // Null is ignored.
    static void Destroy(GFXBitmap* bitmap);

    // Frees the palette and the owned buffer and clears pixels, buffer,
    // palette, flags and the detail levels; the header stays.
    void Release();

    // Reads a "PBMP" form or a Windows BMP (recognised by its first two
    // bytes) into this header. Option kWithPalette keeps a palette.
    bool Read(StreamIO* stream, u32 options);
    // Writes "PBMP" (kWithPalette: also the palette) or, with kWriteBMP, a
    // Windows BMP. True when the stream reports no error afterwards.
    bool Write(StreamIO* stream, u32 options);
    // A Windows BMP: bottom-up rows; the colour table (not for 24 bits) from
    // the palette set whose id is the palette index (the first set when the
    // index is -1 or no set has it), or a grey ramp without a palette.
    bool WriteBMP(StreamIO* stream);
    // Writes a BMP file of that name (a screenshot, say); false when the file
    // cannot be made or written. The bitmap is left as it was.
    bool SaveBMP(const char* fileName, u32 options);
    // The length written after the "PBMP" tag.
    u32 StoredSize() const;

    // Sets the detail-level pointers from the pixels and the count: each
    // level follows the previous one, the first of width x height bytes and
    // each next a quarter of the one before. Levels that do not lie wholly
    // inside the image are dropped (the count becomes 1..9).
    void SetDetailLevels();

private:
    // Release, and the header fields a read starts from (one detail level,
    // no palette index).
    void ResetForRead();
    bool ReadBMPAfter(StreamIO* stream, const u8* first8, u32 options);
};

// A counted list of bitmaps with an optional user block (one fixed-size
// record per bitmap) and an optional remap table (the slot of each stored
// bitmap in a sparse list).
struct GFXBitmapArray {
    // Read option: spread the bitmaps over their remap slots after reading.
    static constexpr u32 kApplyRemap = 0x20000000u;

    GFXBitmap** bitmaps = nullptr;  // count entries, each may be null
    u8* userBlock = nullptr;        // count x user size bytes, or null
    u32* remap = nullptr;           // count entries, or null
    i32 count = 0;
    u32 userSize = 0;               // bytes of user data per bitmap

    GFXBitmapArray() = default;
    GFXBitmapArray(const GFXBitmapArray&) = delete;
    GFXBitmapArray& operator=(const GFXBitmapArray&) = delete;
    ~GFXBitmapArray();

    // Destroys every bitmap, then frees the list, the user block and the
    // remap table.
    void Free();
    // Free, then reads a "PBMA" tree; members with the same options. A member
    // that fails to load leaves a null slot. False (everything freed) when
    // memory runs out, the stream ends inside the tree, or the tree is
    // malformed: a negative count or one above the chunks the head
    // announces, a "user" chunk before the head or with a
    // count of 0, an "rmap" before the head, shorter than the count or not
    // strictly ascending, or a member before the head. Members beyond the
    // count are read and dropped.
    bool Read(StreamIO* stream, u32 options);
    // Writes the "PBMA" tree (no member may be null); true when the stream
    // reports no error afterwards.
    bool Write(StreamIO* stream, u32 options);
    // The length written after the "PBMA" tag.
    u32 StoredSize() const;
    // Moves each bitmap and its user record to the slot its remap entry
    // names; the other slots are null; the count becomes the last entry + 1
    // and the remap table goes. False (nothing changed) without a remap
    // table, or when the slots cannot be had.
    bool ApplyRemap();
};

// The ".pba" loader: an array read with options 0, or null.
GFXBitmapArray* LoadBitmapArray(StreamIO* stream);
