// The back half of the software rasteriser: the fill families that write one
// horizontal run of pixels of an 8-bit surface.
//
// Each fill-table entry is an installer: called once per polygon after the
// setup routine accepted it, it derives the family's per-polygon values
// (scaled texture gradients, steps, masks) into gSpanState and makes the
// family's span routine current. The drivers of gfx/software/polysetup.h then
// call that routine once per span; a span routine writes exactly the pixels
// [x, x + count) of its row.
//
// Mode bits (the fill-table index): 1 shade row per pixel from per-vertex
// colours; 2 textured; 4 perspective-correct; 8 shade row per pixel from
// per-vertex haze; 16 one shade row for the whole polygon (the lookup table
// already points at it); 32 translucent; 64 texel 0 is transparent; 128 the
// texture repeats.
//
// Tables used by the pixels:
//   shade table  rows of 256 bytes; pixel = table[row x 256 + colour], the
//                row (bits 16-23 of the 16.16 value I) held to the rows of
//                the table (0 .. shade scale / 65536)
//   translucency 256 x 256 bytes; pixel = table[source x 256 + destination]
//
// Texels: u, v are 16.16 texels; the texel of (u, v) is
// texels[(v >> 16) x width + (u >> 16)] (arithmetic shifts). No fill reads
// outside the width x height texels, whatever the coordinates: the wrapping
// fills mask column and row with width - 1 and height - 1, the others hold
// each to the texture's first and last column and row (so a sample just past
// an edge takes that edge's texel, never one of the neighbouring row). A
// texture without texels (null, or a size of 0) draws nothing.
//
// Perspective-correct fills divide once per piece of 24 pixels: a span is cut
// into pieces whose later starts lie on multiples of 24 (see
// PerspectiveStepper); each piece steps linearly between the exact
// perspective values at its ends, and the last pixel of a span samples the
// exact perspective value. The piece ends are U / Z and V / Z in doubles,
// floored, bit for bit as two scalar divisions give them.
#pragma once

#include "gfx/software/spanstate.h"

// Installers (fill-table members), with the indexes that hold them:
void FillSpanSolid();                       // 0, 64: colour index
void FillSpanSolidFlat();                   // 16: colour index
void FillSpanShadedColour();                // 1, 8, 24: shade[I][colour]
void FillSpanTranslucentColour();           // 32: blend[colour][destination]
void FillSpanAffine();                      // 2: texel
void FillSpanAffineKeyed();                 // 66: texel, 0 skipped
void FillSpanAffineFlat();                  // 18: row[texel]
void FillSpanAffineFlatKeyed();             // 82: row[texel], texel 0 skipped
void FillSpanAffineShaded();                // 3, 10: shade[I][texel]
void FillSpanAffineShadedKeyed();           // 67, 74: shade[I][texel], texel 0 skipped
void FillSpanAffineTranslucent();           // 34, 50: blend[texel][destination]
void FillSpanPerspective();                 // 6: texel
void FillSpanPerspectiveFlat();             // 22: row[texel]
void FillSpanPerspectiveTranslucent();      // 38, 54: blend[texel][destination]
void FillSpanPerspectiveShaded();           // 7, 14: shade[I][texel]
void FillSpanPerspectiveShadedKeyed();      // 71, 78: shade[I][texel], texel 0 skipped
void FillSpanPerspectiveFlatKeyed();        // 86: row[texel], texel 0 skipped
void FillSpanPerspectiveWrap();             // 134: texel, wrapped
void FillSpanPerspectiveWrapKeyed();        // 70, 198: texel, wrapped, 0 skipped
void FillSpanPerspectiveWrapFlat();         // 150: row[texel], wrapped
void FillSpanPerspectiveWrapFlatKeyed();    // 214: row[texel], wrapped, texel 0 skipped

// The installer of every other index: the polygon draws nothing (the span
// routine becomes SpanNothing).
void FillSpanEmpty();

// The fill-table entry for a whole mode word (only its low 8 bits count).
FillInstaller FillInstallerFor(u32 mode);

// The piece schedule of a perspective span. Start takes the span; each Next
// gives the following piece: its pixel count and the steps to its end point
// (the pixel after the piece, or its own last pixel for the span's last piece).
struct PerspectiveStepper {
    static constexpr i32 kPieceLength = 24;

    struct Piece {
        i32 length;  // pixels
        i32 steps;   // to the end point
        bool last;   // the span's last piece
    };

    void Start(i32 x, i32 count);
    bool Next(Piece* piece);

    i32 remaining = 0;
    bool first = false;
    i32 x = 0;
};

// The program-wide perspective tables, built on first use: 513 pairs
// (n, 1 / n) with entry 0 = (1, 1), and the piece table (entry x = the
// distance from x to the next multiple of the piece length) for the 1280
// columns of the widest surface.
struct PerspectiveTables {
    static constexpr i32 kReciprocals = 513;
    static constexpr i32 kColumns = 1280;

    f32 reciprocal[kReciprocals][2];
    i32 piece[kColumns];
    i32 pieceLength = 0;  // the length the piece table was built for
};

const PerspectiveTables& GetPerspectiveTables();
