#include "gfx/software/spanfill.h"

#include <cassert>
#include <cstring>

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

    SpanContext()
        : texels(gSpanState.texels),
          table(gSpanState.lookupTable),
          width(gSpanState.textureWidth),
          height(gSpanState.textureHeight),
          widthMask(gSpanState.widthMask),
          heightMask(gSpanState.heightMask),
          maxShadeRow(gSpanState.maxShadeRow) {}
};

// The offset of I's row in the shade table, held to the table's rows.
inline u32 ShadeOffset(u32 I, i32 maxRow) {
    i32 row = static_cast<i32>(I) >> 16;
    if (row < 0) row = 0;
    if (row > maxRow) row = maxRow;
    return static_cast<u32>(row) << 8;
}

// A value of the polygon's plane at (x, y), floored to an integer.
inline u32 StartValue(const GradientTriple& g, i32 x, i32 y) {
    return static_cast<u32>(FloorToInt(g.dx * x + g.dy * y + g.origin));
}

template <bool Wrap>
inline u32 FetchTexel(const SpanContext& c, u32 u, u32 v) {
    i32 column = static_cast<i32>(u) >> 16;
    i32 row = static_cast<i32>(v) >> 16;
    if constexpr (Wrap) {
        column &= static_cast<i32>(c.widthMask);
        row &= static_cast<i32>(c.heightMask);
    }
    const i32 index = row * c.width + column;
    // The texture's spare rows before and after its pixels absorb the
    // rounding at its edges; anything further out is a caller's fault.
    assert(static_cast<i64>(index) >= -static_cast<i64>(c.width) &&
           static_cast<i64>(index) < static_cast<i64>(c.width) * (c.height + 1) &&
           "texel address outside the texture and its spare rows");
    return c.texels[index];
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

// n pixels from d, stepping u, v (and I) linearly.
template <Texel K, bool Keyed, bool Wrap>
inline void TexelRun(const SpanContext& c, u8* d, i32 n, u32& u, u32& v, u32 du, u32 dv, u32& I, u32 dI) {
    for (i32 k = 0; k < n; ++k) {
        PutTexel<K, Keyed>(c, d + k, FetchTexel<Wrap>(c, u, v), I);
        u += du;
        v += dv;
        if constexpr (K == Texel::Shaded) I += dI;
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

template <Texel K, bool Keyed, bool Wrap>
void SpanPerspective(u8* row, i32 x, i32 count, i32 y) {
    const SpanContext c;
    const SpanState& s = gSpanState;
    const SpanGradients& g = s.gradients;
    const PerspectiveTables& tables = *gTables;

    f64 Z = g.z.dx * x + g.z.dy * y + g.z.origin;
    f64 U = g.u.dx * x + g.u.dy * y + g.u.origin;
    f64 V = g.v.dx * x + g.v.dy * y + g.v.origin;
    u32 u = static_cast<u32>(FloorToInt(U / Z));
    u32 v = static_cast<u32>(FloorToInt(V / Z));
    u32 I = 0;
    if constexpr (K == Texel::Shaded) I = StartValue(g.shade, x, y);
    const u32 dI = static_cast<u32>(s.shadeStep);

    PerspectiveStepper stepper;
    stepper.Start(x, count);
    PerspectiveStepper::Piece piece;
    u8* d = row + x;
    while (stepper.Next(&piece)) {
        const f64 Ze = Z + piece.steps * g.z.dx;
        const f64 Ue = U + piece.steps * g.u.dx;
        const f64 Ve = V + piece.steps * g.v.dx;
        const f64 ue = Ue / Ze;
        const f64 ve = Ve / Ze;
        const f64 r = tables.reciprocal[piece.steps][1];
        const u32 du = static_cast<u32>(FloorToInt((ue - static_cast<i32>(u)) * r));
        const u32 dv = static_cast<u32>(FloorToInt((ve - static_cast<i32>(v)) * r));
        if (piece.last) {
            // Every pixel but the last steps linearly; the last one samples
            // the exact perspective value of its column.
            TexelRun<K, Keyed, Wrap>(c, d, piece.length - 1, u, v, du, dv, I, dI);
            d += piece.length - 1;
            const u32 uEnd = static_cast<u32>(FloorToInt(ue));
            const u32 vEnd = static_cast<u32>(FloorToInt(ve));
            PutTexel<K, Keyed>(c, d, FetchTexel<Wrap>(c, uEnd, vEnd), I);
            return;
        }
        TexelRun<K, Keyed, Wrap>(c, d, piece.length, u, v, du, dv, I, dI);
        d += piece.length;
        u = static_cast<u32>(FloorToInt(ue));
        v = static_cast<u32>(FloorToInt(ve));
        Z = Ze;
        U = Ue;
        V = Ve;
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

void InstallShadeStep() {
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

template <Texel K, bool Keyed>
void InstallAffine() {
    ScaleTextureGradients();
    gSpanState.uStep = FloorToInt(gSpanState.gradients.u.dx);
    gSpanState.vStep = FloorToInt(gSpanState.gradients.v.dx);
    if constexpr (K == Texel::Shaded) InstallShadeStep();
    gSpanState.spanRoutine = SpanAffine<K, Keyed>;
}

template <Texel K, bool Keyed, bool Wrap>
void InstallPerspective() {
    gTables = &GetPerspectiveTables();
    ScaleTextureGradients();
    if constexpr (Wrap) {
        gSpanState.widthMask = static_cast<u32>(gSpanState.textureWidth > 0 ? gSpanState.textureWidth - 1 : 0);
        gSpanState.heightMask = static_cast<u32>(gSpanState.textureHeight > 0 ? gSpanState.textureHeight - 1 : 0);
    }
    if constexpr (K == Texel::Shaded) InstallShadeStep();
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
    constexpr i32 L = kPieceLength;
    if (remaining <= 0) return false;
    if (first) {
        first = false;
        if (remaining > L) {
            i32 n = (x >= 0 && x < PerspectiveTables::kColumns) ? GetPerspectiveTables().piece[x]
                                                                  : L - ((x % L) + L) % L;
            if (n <= 3) n += L;
            if (remaining > n) {
                *piece = {n, n, false};
                remaining -= n;
                return true;
            }
        }
    } else if (remaining > L) {
        *piece = {L, L, false};
        remaining -= L;
        return true;
    }
    *piece = {remaining, remaining - 1, true};
    remaining = 0;
    return true;
}

// ---------------------------------------------------------------------------
// Installers

void FillSpanSolid() { gSpanState.spanRoutine = SpanSolid; }
void FillSpanSolidFlat() { gSpanState.spanRoutine = SpanSolid; }

void FillSpanShadedColour() {
    InstallShadeStep();
    gSpanState.spanRoutine = SpanShadedColour;
}

void FillSpanTranslucentColour() { gSpanState.spanRoutine = SpanTranslucentColour; }

void FillSpanAffine() { InstallAffine<Texel::Plain, false>(); }
void FillSpanAffineKeyed() { InstallAffine<Texel::Plain, true>(); }
void FillSpanAffineFlat() { InstallAffine<Texel::Flat, false>(); }
void FillSpanAffineFlatKeyed() { InstallAffine<Texel::Flat, true>(); }
void FillSpanAffineShaded() { InstallAffine<Texel::Shaded, false>(); }
void FillSpanAffineShadedKeyed() { InstallAffine<Texel::Shaded, true>(); }
void FillSpanAffineTranslucent() { InstallAffine<Texel::Translucent, false>(); }

void FillSpanPerspective() { InstallPerspective<Texel::Plain, false, false>(); }
void FillSpanPerspectiveFlat() { InstallPerspective<Texel::Flat, false, false>(); }
void FillSpanPerspectiveTranslucent() { InstallPerspective<Texel::Translucent, false, false>(); }
void FillSpanPerspectiveShaded() { InstallPerspective<Texel::Shaded, false, false>(); }
void FillSpanPerspectiveShadedKeyed() { InstallPerspective<Texel::Shaded, true, false>(); }
void FillSpanPerspectiveFlatKeyed() { InstallPerspective<Texel::Flat, true, false>(); }
void FillSpanPerspectiveWrap() { InstallPerspective<Texel::Plain, false, true>(); }
void FillSpanPerspectiveWrapKeyed() { InstallPerspective<Texel::Plain, true, true>(); }
void FillSpanPerspectiveWrapFlat() { InstallPerspective<Texel::Flat, false, true>(); }
void FillSpanPerspectiveWrapFlatKeyed() { InstallPerspective<Texel::Flat, true, true>(); }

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
