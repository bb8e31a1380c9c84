/*
 * Prepares projected polygons for the span routines and feeds those routines with rows to fill.
 * The setup routines turn the vertices of gPolygonVertices into planes over the screen, one for
 * each value to interpolate, and reject polygons with the wrong winding or no area. Clipping
 * rewrites that same vertex list, so it has to come before setup and drawing. Spans then reach the
 * routine in gSpanState in one of three ways: straight from the polygon's edges, as a block of
 * equal rows, or from the packed lists that the edge scan recorded.
 */
#include "gfx/software/polysetup.h"

#include <algorithm>
#include <vector>

#include "core/mathlib.h"

namespace {

// What a setup routine computes besides z.
enum SetupValues : u32 {
    // Bits combined as a template argument, so each setup routine contains only the work it needs.
    // kAffine and kPerspective fill the same u and v planes and are not combined.
    kShadeFromColour = 1,
    kShadeFromHaze = 2,
    kAffine = 4,
    kPerspective = 8,
};

f64 Clamp01(f32 value) {
    // Colours outside 0..1 would select shade rows past the table.
    if (!(value > 0.0f)) return 0.0;
    if (value > 1.0f) return 1.0;
    return value;
}

f64 ShadeFromColour(const VertexColour& c) {
    // The weights add up to 1, so white gives full shade and the result stays in 0..1.
    return 0.22 * Clamp01(c.red) + 0.67 * Clamp01(c.green) + 0.11 * Clamp01(c.blue);
}

f64 ShadeFromHaze(const VertexColour& c) { return Clamp01(c.haze); }

// The three vertices of a triangle and f = -1 / area.
struct TriangleFrame {
    f64 x0, y0, x1, y1, x2, y2;
    f64 f;

    // Finds the plane value = origin + dx * x + dy * y through the three vertices, scaled by s.
    // For (0, 0), (10, 0), (0, 10) with values 0, 10, 20 the area is 100 and f is -0.01, which
    // gives dx = 1, dy = 2 and origin 0.
    void Gradient(f64 a0, f64 a1, f64 a2, f64 s, GradientTriple* out) const {
        out->dx = f * s * ((a0 - a1) * (y2 - y1) - (a2 - a1) * (y0 - y1));
        out->dy = f * s * ((a2 - a1) * (x0 - x1) - (a0 - a1) * (x2 - x1));
        out->origin = s * a0 - out->dx * x0 - out->dy * y0;
    }
};

template <u32 Values>
i32 SetupTriangle(SpanGradients* g) {
    // Comes before the checks, so the rounding mode is changed even when the result is 0.
    SetConversionRounding(ConversionRounding::Down);
    const PolygonVertexList& list = gPolygonVertices;
    if (list.overflowed || list.count < 3) return 0;

    const ProjectedVertex& p0 = list.vertex[0];
    const ProjectedVertex& p1 = list.vertex[1];
    const ProjectedVertex& p2 = list.vertex[2];
    TriangleFrame t{p0.x, p0.y, p1.x, p1.y, p2.x, p2.y, 0.0};
    const f64 area = (t.x2 - t.x1) * (t.y0 - t.y1) - (t.x0 - t.x1) * (t.y2 - t.y1);
    // Twice the signed area. Only one winding is positive; the negated test also turns away
    // triangles without area and NaN positions. Nothing has been written to g at this point.
    if (!(area > 0.0)) return 0;
    t.f = -1.0 / area;

    const f64 z0 = p0.z, z1 = p1.z, z2 = p2.z;
    t.Gradient(z0, z1, z2, 1.0, &g->z);

    if constexpr ((Values & (kShadeFromColour | kShadeFromHaze)) != 0) {
        const f64 s = gSpanState.shadeScale;
        const auto shade = [&](u32 i) {
            return (Values & kShadeFromColour) ? ShadeFromColour(list.colour[i]) : ShadeFromHaze(list.colour[i]);
        };
        t.Gradient(shade(0), shade(1), shade(2), s, &g->shade);
    }
    if constexpr ((Values & kAffine) != 0) {
        const TextureCoord* c = list.tex;
        // The factor 65536 puts the coordinates in 16.16 scale.
        t.Gradient(c[0].u, c[1].u, c[2].u, 65536.0, &g->u);
        t.Gradient(c[0].v, c[1].v, c[2].v, 65536.0, &g->v);
    }
    if constexpr ((Values & kPerspective) != 0) {
        const TextureCoord* c = list.tex;
        // Interpolates u * z and v * z instead of u and v; the texture position at a pixel is then
        // the quotient of this plane and the z plane, which is left unscaled.
        t.Gradient(c[0].u * z0, c[1].u * z1, c[2].u * z2, 65536.0, &g->u);
        t.Gradient(c[0].v * z0, c[1].v * z1, c[2].v * z2, 65536.0, &g->v);
    }
    return 1;
}

// Newell's sums over the edges (p, c) = (n - 1, 0), (0, 1), ..., (n - 2, n - 1).
template <bool Perspective>
i32 SetupPolygon(SpanGradients* g) {
    SetConversionRounding(ConversionRounding::Down);
    const PolygonVertexList& list = gPolygonVertices;
    const u32 n = list.count;
    if (list.overflowed || n < 3) return 0;

    const ProjectedVertex* p = list.vertex;
    const TextureCoord* c = list.tex;
    f64 N = 0.0;
    f64 Az = 0.0, Bz = 0.0, Au = 0.0, Bu = 0.0, Av = 0.0, Bv = 0.0;
    for (u32 cur = 0, prev = n - 1; cur < n; prev = cur++) {
        const f64 xp = p[prev].x, yp = p[prev].y, xc = p[cur].x, yc = p[cur].y;
        // Sums up to twice the signed area, with the same sign as in SetupTriangle: (0, 0), (10,
        // 0), (0, 10) gives 100. As every edge contributes, vertices that are not quite in one
        // plane yield an averaged slope rather than that of the first three.
        N += (xp - xc) * (yp + yc);
        const f64 zp = p[prev].z, zc = p[cur].z;
        Az += (yp - yc) * (zp + zc);
        Bz += (xp + xc) * (zp - zc);
        if constexpr (Perspective) {
            const f64 up = c[prev].u * zp, uc = c[cur].u * zc;
            const f64 vp = c[prev].v * zp, vc = c[cur].v * zc;
            Au += (yp - yc) * (up + uc);
            Bu += (xp + xc) * (up - uc);
            Av += (yp - yc) * (vp + vc);
            Bv += (xp + xc) * (vp - vc);
        }
    }
    if (!(N > 0.0)) return 0;

    const f64 x0 = p[0].x, y0 = p[0].y;
    const auto finish = [&](f64 A, f64 B, f64 s, f64 a0, GradientTriple* out) {
        out->dx = -A / N * s;
        out->dy = -B / N * s;
        // Anchors the plane at vertex 0, so that vertex gets its own value and any deviation falls
        // on the others.
        out->origin = s * a0 - out->dx * x0 - out->dy * y0;
    };
    const f64 z0 = p[0].z;
    finish(Az, Bz, 1.0, z0, &g->z);
    if constexpr (Perspective) {
        finish(Au, Bu, 65536.0, c[0].u * z0, &g->u);
        finish(Av, Bv, 65536.0, c[0].v * z0, &g->v);
    }
    return 1;
}

// A vertex of the clipper, its position in double precision.
struct ClipVertex {
    f64 x, y, z;
    TextureCoord tex;
    VertexColour colour;
    u32 extra;
};

f32 Mix(f32 a, f32 b, f64 t) { return static_cast<f32>(a + (static_cast<f64>(b) - a) * t); }

// One side of the rectangle: the points with sign * (axis value - edge) <= 0
// are inside. Sutherland-Hodgman, from `in` into `out`.
void ClipAgainst(const std::vector<ClipVertex>& in, std::vector<ClipVertex>& out, bool onY, f64 edge, f64 sign) {
    out.clear();
    const std::size_t n = in.size();
    const auto outside = [&](const ClipVertex& v) { return sign * ((onY ? v.y : v.x) - edge) > 0.0; };
    for (std::size_t i = 0; i < n; ++i) {
        const ClipVertex& a = in[i];
        const ClipVertex& b = in[(i + 1) % n];
        const bool aOut = outside(a), bOut = outside(b);
        if (!aOut) out.push_back(a);
        if (aOut == bOut) continue;
        // The crossing is computed from the inside end, so that the two
        // polygons that share an edge cut it at the same point.
        const ClipVertex& from = aOut ? b : a;
        const ClipVertex& to = aOut ? a : b;
        // The ends lie on different sides, one of them strictly, so the divisor is not 0. From x =
        // 4 to x = -4 with the edge at 0, t is -4 / -8 = 0.5.
        const f64 t = ((onY ? edge - from.y : edge - from.x)) / ((onY ? to.y - from.y : to.x - from.x));
        ClipVertex c{};
        // The clipped axis takes the edge value itself, so interpolation cannot leave the new
        // point slightly outside.
        c.x = onY ? from.x + (to.x - from.x) * t : edge;
        c.y = onY ? edge : from.y + (to.y - from.y) * t;
        c.z = from.z + (to.z - from.z) * t;
        c.tex = TextureCoord{Mix(from.tex.u, to.tex.u, t), Mix(from.tex.v, to.tex.v, t)};
        c.colour = VertexColour{Mix(from.colour.haze, to.colour.haze, t), Mix(from.colour.red, to.colour.red, t),
                                Mix(from.colour.green, to.colour.green, t), Mix(from.colour.blue, to.colour.blue, t),
                                Mix(from.colour.alpha, to.colour.alpha, t)};
        // The outside end is the same whichever way the edge runs, so neighbours with matching
        // vertex ids also agree on the id of the cut point, which AddPolygonEdges compares to
        // share edges.
        c.extra = to.extra;
        out.push_back(c);
    }
}

}  // namespace

i32 SetupTriangleShaded(SpanGradients* g) { return SetupTriangle<kShadeFromColour>(g); }
i32 SetupTriangleAffine(SpanGradients* g) { return SetupTriangle<kAffine>(g); }
i32 SetupTriangleShadedAffine(SpanGradients* g) { return SetupTriangle<kShadeFromColour | kAffine>(g); }
i32 SetupTrianglePerspective(SpanGradients* g) { return SetupTriangle<kPerspective>(g); }
i32 SetupTriangleShadedPerspective(SpanGradients* g) { return SetupTriangle<kShadeFromColour | kPerspective>(g); }
i32 SetupTriangleHazed(SpanGradients* g) { return SetupTriangle<kShadeFromHaze>(g); }
i32 SetupTriangleHazedAffine(SpanGradients* g) { return SetupTriangle<kShadeFromHaze | kAffine>(g); }
i32 SetupTriangleHazedPerspective(SpanGradients* g) { return SetupTriangle<kShadeFromHaze | kPerspective>(g); }

i32 SetupPolygonFlat(SpanGradients* g) { return SetupPolygon<false>(g); }
i32 SetupPolygonPerspective(SpanGradients* g) { return SetupPolygon<true>(g); }

// The -1 differs from the 0 of a rejected polygon and the 1 of a finished setup, so a caller can
// tell an unsupported combination apart.
i32 SetupNothing(SpanGradients*) { return -1; }

SetupRoutine TriangleSetupFor(u32 index) {
    // The low four bits act as switches: 1 shade from colour, 2 texture, 4 perspective on top of
    // 2, 8 shade from haze. So 14 = 8 + 4 + 2 is hazed perspective, while 4 without 2, or 1
    // together with 8, has no routine. With no bit set only z is needed, which the general polygon
    // routine supplies.
    switch (index & 15) {
        case 0: return SetupPolygonFlat;
        case 1: return SetupTriangleShaded;
        case 2: return SetupTriangleAffine;
        case 3: return SetupTriangleShadedAffine;
        case 6: return SetupTrianglePerspective;
        case 7: return SetupTriangleShadedPerspective;
        case 8: return SetupTriangleHazed;
        case 10: return SetupTriangleHazedAffine;
        case 14: return SetupTriangleHazedPerspective;
        default: return SetupNothing;
    }
}

// Polygons with more vertices come only with z alone or with perspective texture; affine or shaded
// indices get SetupNothing.
SetupRoutine PolygonSetupFor(u32 index) {
    switch (index & 15) {
        case 0: return SetupPolygonFlat;
        case 6: return SetupPolygonPerspective;
        default: return SetupNothing;
    }
}

bool ClipPolygonToRect(f64 left, f64 top, f64 right, f64 bottom) {
    PolygonVertexList& list = gPolygonVertices;
    const u32 n = list.count;
    bool inside = true;
    for (u32 i = 0; i < n && inside; ++i) {
        const f64 x = list.vertex[i].x, y = list.vertex[i].y;
        inside = x >= left && x <= right && y >= top && y <= bottom;
    }
    // The list stays untouched when every vertex is inside or on the border. An empty list also
    // ends here with true.
    if (inside) return true;

    // Shared by all calls, so the function must not be entered by two threads at once.
    static std::vector<ClipVertex> a, b;  // kept to spare the allocation per polygon
    a.clear();
    for (u32 i = 0; i < n; ++i) {
        const ProjectedVertex& v = list.vertex[i];
        a.push_back(ClipVertex{v.x, v.y, v.z, list.tex[i], list.colour[i], list.extra[i]});
    }
    // Each pass reads what the one before wrote, and the even number of passes leaves the result
    // in a.
    ClipAgainst(a, b, false, left, -1.0);
    ClipAgainst(b, a, false, right, 1.0);
    ClipAgainst(a, b, true, top, -1.0);
    ClipAgainst(b, a, true, bottom, 1.0);

    // Emptied before the size check, so after a false result the old vertices are gone. A convex
    // polygon gains at most one vertex per side: a triangle can grow to seven.
    list.Clear();
    if (a.size() < 3 || a.size() > PolygonVertexList::kMaxVertices) return false;
    for (const ClipVertex& v : a) {
        // Rounding to float keeps a value inside the rectangle inside it
        // (its edges are whole or half pixels); the clamp is for the last
        // bit of the interpolation's own rounding.
        const ProjectedVertex p{static_cast<f32>(std::clamp(v.x, left, right)),
                                static_cast<f32>(std::clamp(v.y, top, bottom)), static_cast<f32>(v.z)};
        list.Add(p, &v.tex, &v.colour, v.extra);
    }
    return true;
}

// Walks two chains of edges down from the topmost vertex, the left one backwards and the right one
// forwards through the list, so the polygon should be convex and wound as the setup routines
// accept. Rows and columns are not checked against the target here; the vertices must already lie
// within it, which ClipPolygonToRect can arrange.
void RasterizePolygon() {
    SetConversionRounding(ConversionRounding::Down);
    const PolygonVertexList& list = gPolygonVertices;
    const i32 n = static_cast<i32>(list.count);
    const SpanRoutine span = gSpanState.spanRoutine;
    if (list.overflowed || n < 3 || span == nullptr) return;

    i32 firstRow[PolygonVertexList::kMaxVertices];
    i32 bottomRow = 0;
    i32 top = 0;
    for (i32 i = 0; i < n; ++i) {
        firstRow[i] = FirstRowAt(list.vertex[i].y);
        bottomRow = std::max(bottomRow, firstRow[i]);
        if (firstRow[i] < firstRow[top]) top = i;
    }
    // All vertices share one first row, so no row is covered. Past this check some vertex has a
    // different first row, which is what ends the searches along a flat top below.
    if (bottomRow == firstRow[top]) return;

    const auto prev = [n](i32 i) { return i == 0 ? n - 1 : i - 1; };
    const auto next = [n](i32 i) { return i == n - 1 ? 0 : i + 1; };

    // One side of the polygon: the edge from vertex a down to vertex `end`,
    // its x at the current row (16.16, integer part the ceiling) and step.
    struct Chain {
        i32 end;
        u32 x;
        u32 step;
    };
    const auto startEdge = [](Chain& c, i32 a, i32 b, i32 row) {
        const ProjectedVertex& va = gPolygonVertices.vertex[a];
        const ProjectedVertex& vb = gPolygonVertices.vertex[b];
        const f64 xa = va.x, ya = va.y;
        const f64 slope = (static_cast<f64>(vb.x) - xa) / (static_cast<f64>(vb.y) - ya);
        const f64 x = (row - ya) * slope + xa;
        c.end = b;
        // The 65535 turns the later shift by 16 into a ceiling: 2.5 gives 3, 2.0 gives 2. It stays
        // part of x while the step is added, so it is needed only once per edge.
        c.x = static_cast<u32>(FloorToInt(x * 65536.0)) + 65535u;
        c.step = static_cast<u32>(FloorToInt(slope * 65536.0));
    };

    i32 row = firstRow[top];
    u8* dest = gSpanState.destRow + static_cast<std::ptrdiff_t>(gSpanState.pitch) * row;

    Chain left{}, right{};
    i32 a = top;
    while (firstRow[prev(a)] == firstRow[a]) a = prev(a);
    startEdge(left, a, prev(a), row);
    a = top;
    while (firstRow[next(a)] == firstRow[a]) a = next(a);
    startEdge(right, a, next(a), row);

    for (;;) {
        // Both edges stay valid up to the nearer of their two ends, so the inner loop needs no
        // test for a vertex.
        const i32 endRow = std::min(firstRow[left.end], firstRow[right.end]);
        for (; row < endRow; ++row) {
            const i32 xl = static_cast<i32>(left.x) >> 16;
            const i32 xr = static_cast<i32>(right.x) >> 16;
            if (xr - xl > 0) span(dest, xl, xr - xl, row);
            left.x += left.step;
            right.x += right.step;
            dest += gSpanState.pitch;
        }
        // Has to come before the edge changes: at the bottom no vertex lies further down, and the
        // searches below would never end.
        if (row == bottomRow) return;
        if (row == firstRow[left.end]) {
            // Skips edges that cover no row. startEdge computes x for the current row, so the new
            // edge need not begin exactly there.
            i32 v = left.end;
            while (firstRow[prev(v)] <= row) v = prev(v);
            startEdge(left, v, prev(v), row);
        }
        if (row == firstRow[right.end]) {
            i32 v = right.end;
            while (firstRow[next(v)] <= row) v = next(v);
            startEdge(right, v, next(v), row);
        }
    }
}

void FillSpanRows(i32 x, i32 count) {
    const SpanRoutine span = gSpanState.spanRoutine;
    if (count <= 0 || span == nullptr) return;
    // The row is counted in a local copy; currentRow itself is not advanced, and endRow is
    // exclusive.
    i32 row = gSpanState.currentRow;
    u8* dest = gSpanState.destRow + static_cast<std::ptrdiff_t>(gSpanState.pitch) * row;
    for (; row < gSpanState.endRow; ++row) {
        span(dest, x, count, row);
        dest += gSpanState.pitch;
    }
}

// Reads the block layout that EdgeScan::EmitSpan writes. The end has to be the write position of
// the same list, since only reaching it stops the loop; two equal positions mean there is nothing
// to draw.
void DrawSpanList(const u32* list, u32 first, u32 end) {
    const SpanRoutine span = gSpanState.spanRoutine;
    if (first == end || span == nullptr) return;
    u8* const row0 = gSpanState.destRow;
    const i32 pitch = gSpanState.pitch;
    u32 index = first;
    for (;;) {
        const u32 word = list[index];
        u32 nextIndex = index + 1;
        const i32 row = static_cast<i32>(word >> 22);
        const i32 x = static_cast<i32>((word >> 11) & 0x7FF);
        const i32 count = static_cast<i32>(word & 0x7FF);
        if (count > 0) span(row0 + static_cast<std::ptrdiff_t>(pitch) * row, x, count, row);
        // Tested before the link is followed: a list that just filled its block ends on the link
        // slot, whose word has not been written.
        if (nextIndex == end) return;
        // After the word at 46 the next index is 47, a link slot, so reading goes on at the index
        // stored there.
        if (nextIndex % 16 == 15) nextIndex = list[nextIndex];
        index = nextIndex;
    }
}
