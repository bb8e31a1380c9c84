// The lure pictures: a small flat-shaded, depth-buffered rasteriser of the
// lure bodies' triangles, the view fixed and the body scaled to the picture.
#include "mkdata/lure_pictures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "applib/bitmap.h"
#include "applib/packedblock.h"
#include "gsb/gsb_writer.h"

namespace mkdata {

namespace {

struct V3 {
    f32 x, y, z;
};

V3 Minus(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 CrossOf(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
f32 DotOf(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The view: the body turned 25 degrees about its upright axis (the nose,
// +y, comes a little towards the viewer) and tipped 25 degrees about its
// length (the top shows), then seen from -x: picture right is +y, up is +z,
// depth is x (smaller is nearer).
V3 ToView(const Point3F& p) {
    constexpr f32 kYawCos = 0.9063078f, kYawSin = 0.4226183f;
    constexpr f32 kRollCos = 0.9063078f, kRollSin = 0.4226183f;
    const f32 x1 = p.x * kYawCos - p.y * kYawSin;
    const f32 y1 = p.x * kYawSin + p.y * kYawCos;
    const f32 x2 = x1 * kRollCos + p.z * kRollSin;
    const f32 z2 = -x1 * kRollSin + p.z * kRollCos;
    return {x2, y1, z2};
}

struct Triangle {
    std::array<V3, 3> v;  // in the view
    i32 material;
};

struct Colour {
    i32 r, g, b;
};

Colour Unpack(u32 bgr) {
    return {static_cast<i32>(bgr & 0xFF), static_cast<i32>(bgr >> 8 & 0xFF), static_cast<i32>(bgr >> 16 & 0xFF)};
}

// The sample colour nearest to c among the ramps and the upper static
// colours, never the background's.
u8 Nearest(Colour c, u8 background) {
    const auto& colours = SampleColours();
    i32 best = -1;
    i64 bestDistance = std::numeric_limits<i64>::max();
    for (i32 i = 10; i < 256; ++i) {
        if (i == background) continue;
        const Rgb& e = colours[static_cast<std::size_t>(i)];
        // Weighted the way the eye weighs the channels.
        const i64 dr = e.red - c.r, dg = e.green - c.g, db = e.blue - c.b;
        const i64 d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (d < bestDistance) bestDistance = d, best = i;
    }
    return static_cast<u8>(best);
}

}  // namespace

u8 LurePictureBackground() { return Shade(kBlueRamp, 175); }

Bytes DrawLureFigure(const LureFigure& figure, i32 width, i32 height, u8 background) {
    const i32 stride = BitmapStride(1, width);
    Bytes rows(static_cast<std::size_t>(stride) * static_cast<std::size_t>(std::max(height, 0)), background);
    std::vector<Triangle> triangles;
    for (const ShapePart& part : figure.parts) {
        if (part.mesh.cels.empty()) continue;
        const std::vector<Point3F>& points = part.mesh.cels.front().points;
        for (const meshw::Face& f : part.mesh.faces) {
            if (f.vertex[0] >= points.size() || f.vertex[1] >= points.size() || f.vertex[2] >= points.size()) continue;
            triangles.push_back({{ToView(points[f.vertex[0]]), ToView(points[f.vertex[1]]), ToView(points[f.vertex[2]])},
                                 f.material});
        }
    }
    if (triangles.empty() || width <= 0 || height <= 0) return rows;

    // Scale the body's extent in the view to the picture less a margin.
    f32 left = std::numeric_limits<f32>::max(), right = -left, bottom = left, top = -left;
    for (const Triangle& t : triangles)
        for (const V3& v : t.v) {
            left = std::min(left, v.y), right = std::max(right, v.y);
            bottom = std::min(bottom, v.z), top = std::max(top, v.z);
        }
    const f32 margin = 4.0f;
    const f32 scale = std::min((static_cast<f32>(width) - 2 * margin) / std::max(right - left, 1e-6f),
                               (static_cast<f32>(height) - 2 * margin) / std::max(top - bottom, 1e-6f));
    const f32 cx = 0.5f * static_cast<f32>(width) - 0.5f * (left + right) * scale;
    const f32 cy = 0.5f * static_cast<f32>(height) + 0.5f * (bottom + top) * scale;

    // The light comes from above, in front and behind the viewer's left.
    const f32 lightLength = std::sqrt(0.6f * 0.6f + 0.3f * 0.3f + 0.75f * 0.75f);
    const V3 light{-0.6f / lightLength, -0.3f / lightLength, 0.75f / lightLength};
    const Colour materials[2] = {Unpack(figure.main), Unpack(figure.second)};

    std::vector<f32> depth(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                           std::numeric_limits<f32>::max());
    for (const Triangle& t : triangles) {
        V3 normal = CrossOf(Minus(t.v[1], t.v[0]), Minus(t.v[2], t.v[0]));
        const f32 length = std::sqrt(DotOf(normal, normal));
        if (length <= 0) continue;
        normal = {normal.x / length, normal.y / length, normal.z / length};
        if (normal.x > 0) normal = {-normal.x, -normal.y, -normal.z};  // the side the viewer sees
        const f32 shade = 0.45f + 0.55f * std::max(0.0f, DotOf(normal, light));
        const Colour base = materials[t.material == 1 ? 1 : 0];
        const u8 ink = Nearest({static_cast<i32>(static_cast<f32>(base.r) * shade),
                                static_cast<i32>(static_cast<f32>(base.g) * shade),
                                static_cast<i32>(static_cast<f32>(base.b) * shade)},
                               background);

        std::array<f32, 3> px{}, py{};
        for (std::size_t k = 0; k < 3; ++k) {
            px[k] = cx + t.v[k].y * scale;
            py[k] = cy - t.v[k].z * scale;
        }
        const f32 area = (px[1] - px[0]) * (py[2] - py[0]) - (px[2] - px[0]) * (py[1] - py[0]);
        if (std::fabs(area) < 1e-6f) continue;  // seen edge-on
        const i32 x0 = std::max(0, static_cast<i32>(std::floor(std::min({px[0], px[1], px[2]}))));
        const i32 x1 = std::min(width - 1, static_cast<i32>(std::ceil(std::max({px[0], px[1], px[2]}))));
        const i32 y0 = std::max(0, static_cast<i32>(std::floor(std::min({py[0], py[1], py[2]}))));
        const i32 y1 = std::min(height - 1, static_cast<i32>(std::ceil(std::max({py[0], py[1], py[2]}))));
        for (i32 y = y0; y <= y1; ++y) {
            for (i32 x = x0; x <= x1; ++x) {
                const f32 sx = static_cast<f32>(x) + 0.5f, sy = static_cast<f32>(y) + 0.5f;
                // Barycentric weights of the pixel's centre.
                const f32 w0 = ((px[1] - sx) * (py[2] - sy) - (px[2] - sx) * (py[1] - sy)) / area;
                const f32 w1 = ((px[2] - sx) * (py[0] - sy) - (px[0] - sx) * (py[2] - sy)) / area;
                const f32 w2 = 1.0f - w0 - w1;
                if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                const f32 d = w0 * t.v[0].x + w1 * t.v[1].x + w2 * t.v[2].x;
                const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                       static_cast<std::size_t>(x);
                if (d >= depth[at]) continue;
                depth[at] = d;
                rows[static_cast<std::size_t>(y) * static_cast<std::size_t>(stride) + static_cast<std::size_t>(x)] = ink;
            }
        }
    }
    return rows;
}

Bytes LurePictureTable(const std::vector<LureFigure>& figures, i32 width, i32 height) {
    gsb::RawGsb table;
    for (const Rgb& c : SampleColours()) table.palette.insert(table.palette.end(), {c.red, c.green, c.blue, 0});
    for (const LureFigure& f : figures)
        table.bitmaps.push_back({static_cast<u32>(width), static_cast<u32>(height),
                                 gsb::PackBlock(DrawLureFigure(f, width, height, LurePictureBackground()), PACK_LZ)});
    return gsb::BuildGsb(table);
}

}  // namespace mkdata
