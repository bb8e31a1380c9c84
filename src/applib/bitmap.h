// The drawable bitmap: what GSBuffer::Draw and GSBuffer::DrawScaled read from
// a bitmap. Bitmap tables keep an array of them (one per bitmap of the table),
// and GSBuffer::AsBitmap fills one to let a buffer be the source of a blit.
#pragma once

#include "platform/basetypes.h"

struct GSBitmap {
    i16 width;          // pixels
    i16 height;         // rows
    i16 bytesPerPixel;  // 1 (palette indices) or 2 (RGB555)
    i16 stride;         // bytes per row: (bytes per pixel x width + 3) with the low two bits cleared
    u8* pixels;         // top-left pixel, rows from top to bottom; null while not loaded
    // 256 RGB555 values starting on a 512-byte boundary (a palette's table),
    // used to draw an 8-bit bitmap into a 16-bit buffer; null otherwise.
    const u16* remap;
};

// Bytes per row of a bitmap or buffer of the given width and depth.
constexpr i32 BitmapStride(i32 bytesPerPixel, i32 width) { return (bytesPerPixel * width + 3) & ~3; }
