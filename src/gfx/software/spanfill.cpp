// The span fill families, their installers and the perspective piece schedule.
#include "gfx/software/spanfill.h"

#include <cassert>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// How a texel (or the colour index) becomes a pixel.
enum class Texel {
    Plain,        // the texel itself
    Flat,         // table[texel]: the polygon's row of the shade table
    Shaded,       // table[row x 256 + texel], the row from I
    Translucent,  // table[texel x 256 + destination]
};

// The per-polygon values a span routine reads, gathered once per span.
struct SpanContext {
    const u8* texels;
    const u8* table;
    i32 width;
    i32 height;
    u32 widthMask;
    u32 heightMask;
    i32 maxShadeRow;
    i64 uLimit;  // width x 65536: the first u past the texture
    i64 vLimit;  // height x 65536

    SpanContext()
        : texels(gSpanState.texels),
          table(gSpanState.lookupTable),
          width(gSpanState.textureWidth),
          height(gSpanState.textureHeight),
          widthMask(gSpanState.widthMask),
          heightMask(gSpanState.heightMask),
          maxShadeRow(gSpanState.maxShadeRow),
          uLimit(static_cast<i64>(gSpanState.textureWidth) << 16),
          vLimit(static_cast<i64>(gSpanState.textureHeight) << 16) {}
};

// The offset of I's row in the shade table, held to the table's rows.
inline u32 ShadeOffset(u32 I, i32 maxRow) {
    i32 row = static_cast<i32>(I) >> 16;
    if (row < 0) row = 0;
    if (row > maxRow) row = maxRow;
    return static_cast<u32>(row) << 8;
}

// FloorToInt without the library's floor: truncation, one down for negative
// fractions. Same results over the whole range, fewer instructions on the
// baseline instruction set, where floor has no single instruction.
inline i32 Floor(f64 value) {
    if (!(value >= -2147483648.0 && value < 2147483648.0)) return INT32_MIN;
    const i32 t = static_cast<i32>(value);
    return t - (static_cast<f64>(t) > value ? 1 : 0);
}

// A value of the polygon's plane at (x, y), floored to an integer.
inline u32 StartValue(const GradientTriple& g, i32 x, i32 y) {
    return static_cast<u32>(Floor(g.dx * x + g.dy * y + g.origin));
}

// How a texel address is kept inside the texture.
enum class Address {
    Inside,   // the caller checked the whole run: used as it is
    Clamped,  // column and row held to the texture's edges
    Wrapped,  // column and row masked (repeating textures)
};

template <Address A>
inline u32 FetchTexel(const SpanContext& c, u32 u, u32 v) {
    i32 column = static_cast<i32>(u) >> 16;
    i32 row = static_cast<i32>(v) >> 16;
    if constexpr (A == Address::Wrapped) {
        // A mask of size - 1 never exceeds size - 1, power of two or not.
        column &= static_cast<i32>(c.widthMask);
        row &= static_cast<i32>(c.heightMask);
    } else if constexpr (A == Address::Clamped) {
        // Held per axis, so a texel just left of column 0 is column 0 of
        // its own row, never the last texel of the row above.
        column = column < 0 ? 0 : (column >= c.width ? c.width - 1 : column);
        row = row < 0 ? 0 : (row >= c.height ? c.height - 1 : row);
    }
    assert(column >= 0 && column < c.width && row >= 0 && row < c.height && "texel address outside the texture");
    return c.texels[row * c.width + column];
}

template <Texel K, bool Keyed>
inline void PutTexel(const SpanContext& c, u8* d, u32 texel, u32 I) {
    if constexpr (Keyed) {
        if (texel == 0) return;
    }
    if constexpr (K == Texel::Plain) {
        *d = static_cast<u8>(texel);
    } else if constexpr (K == Texel::Flat) {
        *d = c.table[texel];
    } else if constexpr (K == Texel::Shaded) {
        *d = c.table[ShadeOffset(I, c.maxShadeRow) + texel];
    } else {
        *d = c.table[(texel << 8) | *d];
    }
}

template <Texel K, bool Keyed, Address A>
inline void TexelLoop(const SpanContext& c, u8* d, i32 n, u32& u, u32& v, u32 du, u32 dv, u32& I, u32 dI) {
    for (i32 k = 0; k < n; ++k) {
        PutTexel<K, Keyed>(c, d + k, FetchTexel<A>(c, u, v), I);
        u += du;
        v += dv;
        if constexpr (K == Texel::Shaded) I += dI;
    }
}

// True when all n samples u + k du, v + k dv (k < n) address texels of the
// texture. The samples are linear, so the two ends decide; in 64 bits, so a
// run whose 32-bit words would wrap round is not taken for one inside.
inline bool RunInside(const SpanContext& c, u32 u, u32 v, u32 du, u32 dv, i32 n) {
    const i64 u0 = static_cast<i32>(u);
    const i64 v0 = static_cast<i32>(v);
    const i64 u1 = u0 + static_cast<i64>(static_cast<i32>(du)) * (n - 1);
    const i64 v1 = v0 + static_cast<i64>(static_cast<i32>(dv)) * (n - 1);
    return (u0 | u1 | v0 | v1) >= 0 && u0 < c.uLimit && u1 < c.uLimit && v0 < c.vLimit && v1 < c.vLimit;
}

// n pixels from d, stepping u, v (and I) linearly.
template <Texel K, bool Keyed, bool Wrap>
inline void TexelRun(const SpanContext& c, u8* d, i32 n, u32& u, u32& v, u32 du, u32 dv, u32& I, u32 dI) {
    if constexpr (Wrap) {
        TexelLoop<K, Keyed, Address::Wrapped>(c, d, n, u, v, du, dv, I, dI);
    } else if (RunInside(c, u, v, du, dv, n)) {
        TexelLoop<K, Keyed, Address::Inside>(c, d, n, u, v, du, dv, I, dI);
    } else {
        TexelLoop<K, Keyed, Address::Clamped>(c, d, n, u, v, du, dv, I, dI);
    }
}

// ---------------------------------------------------------------------------
// Span routines

void SpanSolid(u8* row, i32 x, i32 count, i32) {
    std::memset(row + x, static_cast<int>(gSpanState.colourIndex & 0xFF), static_cast<std::size_t>(count));
}

void SpanShadedColour(u8* row, i32 x, i32 count, i32 y) {
    const SpanState& s = gSpanState;
    const u8* table = s.lookupTable + (s.colourIndex & 0xFF);
    const i32 maxRow = s.maxShadeRow;
    const u32 step = static_cast<u32>(s.shadeStep);
    u32 I = StartValue(s.gradients.shade, x, y);
    u8* d = row + x;
    for (i32 k = 0; k < count; ++k) {
        d[k] = table[ShadeOffset(I, maxRow)];
        I += step;
    }
}

void SpanTranslucentColour(u8* row, i32 x, i32 count, i32) {
    const u8* blend = gSpanState.lookupTable + ((gSpanState.colourIndex & 0xFF) << 8);
    u8* d = row + x;
    for (i32 k = 0; k < count; ++k) d[k] = blend[d[k]];
}

template <Texel K, bool Keyed>
void SpanAffine(u8* row, i32 x, i32 count, i32 y) {
    const SpanContext c;
    const SpanState& s = gSpanState;
    u32 u = StartValue(s.gradients.u, x, y);
    u32 v = StartValue(s.gradients.v, x, y);
    u32 I = 0;
    if constexpr (K == Texel::Shaded) I = StartValue(s.gradients.shade, x, y);
    TexelRun<K, Keyed, false>(c, row + x, count, u, v, static_cast<u32>(s.uStep), static_cast<u32>(s.vStep), I,
                              static_cast<u32>(s.shadeStep));
}

const PerspectiveTables* gTables = nullptr;

// Two lanes of doubles: u and v divided by z with one instruction. Each lane
// is an IEEE operation of its own, so the results are those of two scalar
// divisions.
using Pair = f64 __attribute__((vector_size(16)));

// Two 32-bit words: u and v.
struct WordPair {
    u32 u, v;
};

// Floor of both lanes, each exactly as Floor gives it (INT32_MIN for NaN and
// values outside the 32-bit range).
inline WordPair FloorPair(Pair p) {
#if defined(__SSE2__)
    // The packed truncation gives INT32_MIN for NaN and every value it cannot
    // hold, as Floor does; a truncated INT32_MIN is never stepped down, so a
    // value just below -2^31 stays INT32_MIN instead of wrapping round.
    const __m128d value = reinterpret_cast<__m128d>(p);
    const __m128i t = _mm_cvttpd_epi32(value);
    const __m128i above = _mm_shuffle_epi32(_mm_castpd_si128(_mm_cmpgt_pd(_mm_cvtepi32_pd(t), value)), 0x08);
    const __m128i saturated = _mm_cmpeq_epi32(t, _mm_set1_epi32(INT32_MIN));
    const u64 both = static_cast<u64>(_mm_cvtsi128_si64(_mm_add_epi32(t, _mm_andnot_si128(saturated, above))));
    return {static_cast<u32>(both), static_cast<u32>(both >> 32)};
#else
    return {static_cast<u32>(Floor(p[0])), static_cast<u32>(Floor(p[1]))};
#endif
}

// The piece schedule of PerspectiveStepper, inline: the span's pieces come
// from these two helpers without a call per piece. First gives the first
// piece of a span of count pixels from column x; Following the piece after
// one, with remaining pixels still to draw.
inline PerspectiveStepper::Piece FirstPiece(const PerspectiveTables& tables, i32 x, i32 count) {
    constexpr i32 L = PerspectiveStepper::kPieceLength;
    if (count > L) {
        i32 n = (x >= 0 && x < PerspectiveTables::kColumns) ? tables.piece[x] : L - ((x % L) + L) % L;
        if (n <= 3) n += L;
        if (count > n) return {n, n, false};
    }
    return {count, count - 1, true};
}

inline PerspectiveStepper::Piece FollowingPiece(i32 remaining) {
    constexpr i32 L = PerspectiveStepper::kPieceLength;
    if (remaining > L) return {L, L, false};
    return {remaining, remaining - 1, true};
}

// Pieces are taken in batches of up to kBatch: first the end points of the
// whole batch are divided, then floored into each piece's start and step,
// then the pixels are drawn. The end points of a batch depend on each other
// only through additions, so its divisions overlap instead of each one
// holding up the pixels of its piece.
constexpr i32 kBatch = 16;

// A piece ready to draw: its pixel count, its first texel and its step.
struct PieceWalk {
    i32 length;
    WordPair at;
    WordPair step;
};

// A whole piece of kPieceLength pixels, unrolled: no loop branch between
// the pixels of a piece.
template <Texel K, bool Keyed, Address A>
inline void PieceLoop(const SpanContext& c, u8* d, u32 u, u32 v, u32 du, u32 dv, u32& I, u32 dI) {
#pragma GCC unroll 24
    for (i32 k = 0; k < PerspectiveStepper::kPieceLength; ++k) {
        PutTexel<K, Keyed>(c, d + k, FetchTexel<A>(c, u, v), I);
        u += du;
        v += dv;
        if constexpr (K == Texel::Shaded) I += dI;
    }
}

#if defined(__SSE2__)
// The widest texture whose columns and rows fit the signed 16-bit halves
// that PieceLoopPacked works in.
constexpr i32 kPackedTextureSide = 32767;

// A whole piece, four texel addresses at a time: each 32-bit lane holds a
// pixel's column in its low half and its row in its high half, and one
// multiply-add per lane (column x 1 + row x width) gives the texel's index.
// Only for a run inside the texture (the row and column are u and v
// shifted) or for a wrapping one (masked as FetchTexel masks them), on
// textures no wider or higher than kPackedTextureSide.
template <Texel K, bool Keyed, bool Wrap>
inline void PieceLoopPacked(const SpanContext& c, u8* d, u32 u, u32 v, u32 du, u32 dv, u32& I, u32 dI) {
    const auto lanes = [](u32 w, u32 dw) {
        return _mm_set_epi32(static_cast<int>(w + 3 * dw), static_cast<int>(w + 2 * dw), static_cast<int>(w + dw),
                             static_cast<int>(w));
    };
    __m128i U = lanes(u, du);
    __m128i V = lanes(v, dv);
    const __m128i dU = _mm_set1_epi32(static_cast<int>(4 * du));
    const __m128i dV = _mm_set1_epi32(static_cast<int>(4 * dv));
    const __m128i weights = _mm_set1_epi32(static_cast<int>((static_cast<u32>(c.width) << 16) | 1));
    const __m128i columnMask = _mm_set1_epi32(static_cast<int>(Wrap ? c.widthMask : 0xFFFF));
    const __m128i rowMask = _mm_set1_epi32(static_cast<int>(Wrap ? c.heightMask << 16 : 0xFFFF0000));
    for (i32 k = 0; k < PerspectiveStepper::kPieceLength; k += 4) {
        const __m128i columnRow =
            _mm_or_si128(_mm_and_si128(_mm_srli_epi32(U, 16), columnMask), _mm_and_si128(V, rowMask));
        const __m128i index = _mm_madd_epi16(columnRow, weights);
        const u64 low = static_cast<u64>(_mm_cvtsi128_si64(index));
        const u64 high = static_cast<u64>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(index, index)));
        const auto put = [&](u8* pixel, u32 at) {
            PutTexel<K, Keyed>(c, pixel, c.texels[at], I);
            if constexpr (K == Texel::Shaded) I += dI;
        };
        put(d + k, static_cast<u32>(low));
        put(d + k + 1, static_cast<u32>(low >> 32));
        put(d + k + 2, static_cast<u32>(high));
        put(d + k + 3, static_cast<u32>(high >> 32));
        U = _mm_add_epi32(U, dU);
        V = _mm_add_epi32(V, dV);
    }
}
#endif

template <Texel K, bool Keyed, bool Wrap>
inline void FullPiece(const SpanContext& c, u8* d, u32 u, u32 v, u32 du, u32 dv, u32& I, u32 dI) {
    constexpr i32 L = PerspectiveStepper::kPieceLength;
#if defined(__SSE2__)
    if (c.width <= kPackedTextureSide && c.height <= kPackedTextureSide && (Wrap || RunInside(c, u, v, du, dv, L))) {
        PieceLoopPacked<K, Keyed, Wrap>(c, d, u, v, du, dv, I, dI);
        return;
    }
#endif
    if constexpr (Wrap) {
        PieceLoop<K, Keyed, Address::Wrapped>(c, d, u, v, du, dv, I, dI);
    } else if (RunInside(c, u, v, du, dv, L)) {
        PieceLoop<K, Keyed, Address::Inside>(c, d, u, v, du, dv, I, dI);
    } else {
        PieceLoop<K, Keyed, Address::Clamped>(c, d, u, v, du, dv, I, dI);
    }
}

template <Texel K, bool Keyed, bool Wrap>
void SpanPerspective(u8* row, i32 x, i32 count, i32 y) {
    const SpanContext c;
    const SpanState& s = gSpanState;
    const SpanGradients& g = s.gradients;
    const PerspectiveTables& tables = *gTables;
    const Pair dUV = {g.u.dx, g.v.dx};
    const f64 dZ = g.z.dx;

    const f64 Z = g.z.dx * x + g.z.dy * y + g.z.origin;
    const Pair UV = {g.u.dx * x + g.u.dy * y + g.u.origin, g.v.dx * x + g.v.dy * y + g.v.origin};
    WordPair at = FloorPair(UV / Z);
    u32 I = 0;
    if constexpr (K == Texel::Shaded) I = StartValue(g.shade, x, y);
    const u32 dI = static_cast<u32>(s.shadeStep);

    PerspectiveStepper::Piece piece = FirstPiece(tables, x, count);
    i32 remaining = count - piece.length;
    // The end point of the current piece.
    f64 Ze = Z + piece.steps * dZ;
    Pair UVe = UV + static_cast<f64>(piece.steps) * dUV;
    u8* d = row + x;
    if (piece.last) {
        // A span of one piece (most spans of small polygons): its pixels
        // step linearly from the start to the exact value of its last pixel,
        // which is sampled exactly.
        const Pair end = UVe / Ze;
        const f64 r = tables.reciprocal[piece.steps][1];
        const Pair startUV = {static_cast<f64>(static_cast<i32>(at.u)), static_cast<f64>(static_cast<i32>(at.v))};
        const WordPair step = FloorPair((end - startUV) * r);
        TexelRun<K, Keyed, Wrap>(c, d, piece.length - 1, at.u, at.v, step.u, step.v, I, dI);
        const WordPair exact = FloorPair(end);
        PutTexel<K, Keyed>(c, d + piece.length - 1,
                           FetchTexel<Wrap ? Address::Wrapped : Address::Clamped>(c, exact.u, exact.v), I);
        return;
    }
    for (;;) {
        PerspectiveStepper::Piece pieces[kBatch];
        Pair ends[kBatch];
        i32 n = 0;
        for (;;) {
            pieces[n] = piece;
            ends[n] = UVe / Ze;
            ++n;
            if (piece.last) break;
            piece = FollowingPiece(remaining);
            remaining -= piece.length;
            Ze = Ze + piece.steps * dZ;
            UVe = UVe + static_cast<f64>(piece.steps) * dUV;
            if (n == kBatch) break;
        }

        PieceWalk walks[kBatch];
        for (i32 k = 0; k < n; ++k) {
            const f64 r = tables.reciprocal[pieces[k].steps][1];
            const Pair startUV = {static_cast<f64>(static_cast<i32>(at.u)), static_cast<f64>(static_cast<i32>(at.v))};
            walks[k] = {pieces[k].length, at, FloorPair((ends[k] - startUV) * r)};
            at = FloorPair(ends[k]);
        }

        const bool last = pieces[n - 1].last;
        const i32 stepped = last ? n - 1 : n;
        for (i32 k = 0; k < stepped; ++k) {
            PieceWalk& w = walks[k];
            if (w.length == PerspectiveStepper::kPieceLength) {
                FullPiece<K, Keyed, Wrap>(c, d, w.at.u, w.at.v, w.step.u, w.step.v, I, dI);
            } else {
                TexelRun<K, Keyed, Wrap>(c, d, w.length, w.at.u, w.at.v, w.step.u, w.step.v, I, dI);
            }
            d += w.length;
        }
        if (last) {
            // Every pixel but the last steps linearly; the last one samples
            // the exact perspective value of its column, which the last
            // floor above left in at.
            PieceWalk& w = walks[n - 1];
            TexelRun<K, Keyed, Wrap>(c, d, w.length - 1, w.at.u, w.at.v, w.step.u, w.step.v, I, dI);
            d += w.length - 1;
            PutTexel<K, Keyed>(c, d, FetchTexel<Wrap ? Address::Wrapped : Address::Clamped>(c, at.u, at.v), I);
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// Installer helpers

// The last row of the lookup table that I may select: shade levels - 1, from
// the shade scale (levels x 65536 - 256).
i32 MaxShadeRow() {
    const i32 levels = FloorToInt((static_cast<f64>(gSpanState.shadeScale) + 256.0) / 65536.0);
    if (levels < 1) return 0;
    return levels > 256 ? 255 : levels - 1;
}

void SetUpShadeStep() {
    gSpanState.shadeStep = FloorToInt(gSpanState.gradients.shade.dx);
    gSpanState.maxShadeRow = MaxShadeRow();
}

void Scale(GradientTriple& g, f64 s) {
    g.dx *= s;
    g.dy *= s;
    g.origin *= s;
}

// u gradients by the texture width, v gradients by its height, in place.
void ScaleTextureGradients() {
    Scale(gSpanState.gradients.u, gSpanState.textureWidth);
    Scale(gSpanState.gradients.v, gSpanState.textureHeight);
}

// A texture without texels has nothing to sample: its polygons draw nothing.
bool NoTexture() {
    return gSpanState.texels == nullptr || gSpanState.textureWidth <= 0 || gSpanState.textureHeight <= 0;
}

template <Texel K, bool Keyed>
void SetUpAffine() {
    if (NoTexture()) {
        gSpanState.spanRoutine = SpanNothing;
        return;
    }
    ScaleTextureGradients();
    gSpanState.uStep = FloorToInt(gSpanState.gradients.u.dx);
    gSpanState.vStep = FloorToInt(gSpanState.gradients.v.dx);
    if constexpr (K == Texel::Shaded) SetUpShadeStep();
    gSpanState.spanRoutine = SpanAffine<K, Keyed>;
}

template <Texel K, bool Keyed, bool Wrap>
void SetUpPerspective() {
    gTables = &GetPerspectiveTables();
    if (NoTexture()) {
        gSpanState.spanRoutine = SpanNothing;
        return;
    }
    ScaleTextureGradients();
    if constexpr (Wrap) {
        gSpanState.widthMask = static_cast<u32>(gSpanState.textureWidth > 0 ? gSpanState.textureWidth - 1 : 0);
        gSpanState.heightMask = static_cast<u32>(gSpanState.textureHeight > 0 ? gSpanState.textureHeight - 1 : 0);
    }
    if constexpr (K == Texel::Shaded) SetUpShadeStep();
    gSpanState.spanRoutine = SpanPerspective<K, Keyed, Wrap>;
}

PerspectiveTables BuildPerspectiveTables() {
    PerspectiveTables t{};
    t.reciprocal[0][0] = 1.0f;
    t.reciprocal[0][1] = 1.0f;
    for (i32 n = 1; n < PerspectiveTables::kReciprocals; ++n) {
        t.reciprocal[n][0] = static_cast<f32>(n);
        t.reciprocal[n][1] = 1.0f / static_cast<f32>(n);
    }
    const i32 L = PerspectiveStepper::kPieceLength;
    for (i32 x = 0; x < PerspectiveTables::kColumns; ++x) t.piece[x] = L - x % L;
    t.pieceLength = L;
    return t;
}

}  // namespace

const PerspectiveTables& GetPerspectiveTables() {
    static const PerspectiveTables tables = BuildPerspectiveTables();
    return tables;
}

void PerspectiveStepper::Start(i32 startX, i32 count) {
    x = startX;
    remaining = count;
    first = true;
}

bool PerspectiveStepper::Next(Piece* piece) {
    if (remaining <= 0) return false;
    *piece = first ? FirstPiece(GetPerspectiveTables(), x, remaining) : FollowingPiece(remaining);
    first = false;
    remaining -= piece->length;
    return true;
}

// ---------------------------------------------------------------------------
// Installers

void FillSpanSolid() { gSpanState.spanRoutine = SpanSolid; }
void FillSpanSolidFlat() { gSpanState.spanRoutine = SpanSolid; }

void FillSpanShadedColour() {
    SetUpShadeStep();
    gSpanState.spanRoutine = SpanShadedColour;
}

void FillSpanTranslucentColour() { gSpanState.spanRoutine = SpanTranslucentColour; }

void FillSpanAffine() { SetUpAffine<Texel::Plain, false>(); }
void FillSpanAffineKeyed() { SetUpAffine<Texel::Plain, true>(); }
void FillSpanAffineFlat() { SetUpAffine<Texel::Flat, false>(); }
void FillSpanAffineFlatKeyed() { SetUpAffine<Texel::Flat, true>(); }
void FillSpanAffineShaded() { SetUpAffine<Texel::Shaded, false>(); }
void FillSpanAffineShadedKeyed() { SetUpAffine<Texel::Shaded, true>(); }
void FillSpanAffineTranslucent() { SetUpAffine<Texel::Translucent, false>(); }

void FillSpanPerspective() { SetUpPerspective<Texel::Plain, false, false>(); }
void FillSpanPerspectiveFlat() { SetUpPerspective<Texel::Flat, false, false>(); }
void FillSpanPerspectiveTranslucent() { SetUpPerspective<Texel::Translucent, false, false>(); }
void FillSpanPerspectiveShaded() { SetUpPerspective<Texel::Shaded, false, false>(); }
void FillSpanPerspectiveShadedKeyed() { SetUpPerspective<Texel::Shaded, true, false>(); }
void FillSpanPerspectiveFlatKeyed() { SetUpPerspective<Texel::Flat, true, false>(); }
void FillSpanPerspectiveWrap() { SetUpPerspective<Texel::Plain, false, true>(); }
void FillSpanPerspectiveWrapKeyed() { SetUpPerspective<Texel::Plain, true, true>(); }
void FillSpanPerspectiveWrapFlat() { SetUpPerspective<Texel::Flat, false, true>(); }
void FillSpanPerspectiveWrapFlatKeyed() { SetUpPerspective<Texel::Flat, true, true>(); }

void FillSpanEmpty() { gSpanState.spanRoutine = SpanNothing; }

FillInstaller FillInstallerFor(u32 mode) {
    switch (mode & 0xFF) {
        case 0:
        case 64: return FillSpanSolid;
        case 16: return FillSpanSolidFlat;
        case 1:
        case 8:
        case 24: return FillSpanShadedColour;
        case 32: return FillSpanTranslucentColour;
        case 2: return FillSpanAffine;
        case 66: return FillSpanAffineKeyed;
        case 18: return FillSpanAffineFlat;
        case 82: return FillSpanAffineFlatKeyed;
        case 3:
        case 10: return FillSpanAffineShaded;
        case 67:
        case 74: return FillSpanAffineShadedKeyed;
        case 34:
        case 50: return FillSpanAffineTranslucent;
        case 6: return FillSpanPerspective;
        case 22: return FillSpanPerspectiveFlat;
        case 38:
        case 54: return FillSpanPerspectiveTranslucent;
        case 7:
        case 14: return FillSpanPerspectiveShaded;
        case 71:
        case 78: return FillSpanPerspectiveShadedKeyed;
        case 86: return FillSpanPerspectiveFlatKeyed;
        case 134: return FillSpanPerspectiveWrap;
        case 70:
        case 198: return FillSpanPerspectiveWrapKeyed;
        case 150: return FillSpanPerspectiveWrapFlat;
        case 214: return FillSpanPerspectiveWrapFlatKeyed;
        default: return FillSpanEmpty;
    }
}
