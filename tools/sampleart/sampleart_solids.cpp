// The solids of the sample shapes and the still shape made of them.
#include "sampleart/sampleart_solids.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace mkdata {

namespace {

using Uv = std::array<f32, 2>;

Point3F Add(Point3F a, Point3F b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3F Sub(Point3F a, Point3F b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Point3F Scale(Point3F a, f32 k) { return {a.x * k, a.y * k, a.z * k}; }
Point3F Cross(Point3F a, Point3F b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
f32 Dot(Point3F a, Point3F b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// A vector without length, as from a triangle without area, yields +z instead of a division by
// zero.
Point3F Unit(Point3F a) {
    const f32 length = std::sqrt(Dot(a, a));
    return length > 0 ? Scale(a, 1 / length) : Point3F{0, 0, 1};
}

}  // namespace

// Adds one triangle, and every other solid here ends in this call. The outward direction settles
// the winding, so callers may list the corners either way round; only its sign against the face
// matters, not its length. Corners are never shared between triangles: each gets its own point,
// texture vertex and copy of the face normal, which keeps edges flat shaded.
void SolidBuilder::Triangle(Point3F a, Point3F b, Point3F c, Uv ta, Uv tb, Uv tc, Point3F outward, i32 material) {
    // The engine draws a face when (b - a) x (c - a) points away from the
    // eye, so seen from outside that product must point inward.
    Point3F normal = Cross(Sub(b, a), Sub(c, a));
    // For a (0,0,0), b (1,0,0), c (0,1,0) and outward +z the product is +z, so b and c change
    // places together with their texture corners. The product already points outward then and
    // serves as the normal; in the other case it points inward and is negated.
    if (Dot(normal, outward) > 0) {
        std::swap(b, c);
        std::swap(tb, tc);
    } else {
        normal = Scale(normal, -1);
    }
    normal = Unit(normal);
    // The first triangle creates the single cel that all solids of this builder share. The
    // reference is taken afterwards, when the cel surely exists.
    if (desc.cels.empty()) desc.cels.emplace_back();
    meshw::Desc::Cel& cel = desc.cels[0];
    meshw::Face face;
    face.material = material;
    const Point3F corners[3] = {a, b, c};
    const Uv texture[3] = {ta, tb, tc};
    for (std::size_t k = 0; k < 3; ++k) {
        // Both indices are read before the matching push, so they name the entries about to be
        // added.
        face.vertex[k] = static_cast<u32>(cel.points.size());
        face.texture[k] = static_cast<u32>(desc.texVertices.size());
        cel.points.push_back(corners[k]);
        cel.normals.push_back(normal);
        desc.texVertices.push_back(texture[k]);
    }
    desc.faces.push_back(face);
}

// Splits the quad along its diagonal from a to c, so the corners must run round the edge in order.
// Corner a is the picture's bottom left and c its top right, with v growing downward; a repeat
// above 1 carries the coordinates beyond 1.
void SolidBuilder::Quad(Point3F a, Point3F b, Point3F c, Point3F d, Point3F outward, i32 material, f32 repeatU,
                        f32 repeatV, bool bothSides) {
    const Uv ta{0, repeatV}, tb{repeatU, repeatV}, tc{repeatU, 0}, td{0, 0};
    Triangle(a, b, c, ta, tb, tc, outward, material);
    Triangle(a, c, d, ta, tc, td, outward, material);
    if (!bothSides) return;
    // The back reuses the same corners with the direction reversed, and Triangle then gives it the
    // opposite winding and its own normals. Seen from behind, the picture is mirrored.
    const Point3F inward = Scale(outward, -1);
    Triangle(a, b, c, ta, tb, tc, inward, material);
    Triangle(a, c, d, ta, tc, td, inward, material);
}

// Builds six quads with fixed outward axes, so min must hold the lesser value on each axis;
// exchanged corners would make sides face inward.
void SolidBuilder::Box(Point3F min, Point3F max, i32 material, f32 texel) {
    const Point3F size = Sub(max, min);
    // Here texel is the length that one copy of the picture covers: a side of 3 with texel 2
    // repeats 1.5 times. Zero or less stretches one copy over each side, and the floor of 0.01
    // keeps a box without thickness from getting a repeat of zero.
    auto repeat = [texel](f32 length) { return texel > 0 ? std::max(length / texel, 0.01f) : 1.0f; };
    // Each side: its corners round the edge (bottom left first as seen from
    // outside, up being +z or, on the top and bottom, +y) and its outward axis.
    const f32 x0 = min.x, y0 = min.y, z0 = min.z, x1 = max.x, y1 = max.y, z1 = max.z;
    Quad({x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}, {0, -1, 0}, material, repeat(size.x),
         repeat(size.z));
    Quad({x1, y1, z0}, {x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {0, 1, 0}, material, repeat(size.x),
         repeat(size.z));
    Quad({x0, y1, z0}, {x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {-1, 0, 0}, material, repeat(size.y),
         repeat(size.z));
    Quad({x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}, {1, 0, 0}, material, repeat(size.y),
         repeat(size.z));
    Quad({x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, {0, 0, 1}, material, repeat(size.x),
         repeat(size.y));
    Quad({x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}, {x0, y0, z0}, {0, 0, -1}, material, repeat(size.x),
         repeat(size.y));
}

// Turns a profile of (radius, height) pairs about the vertical axis through centre. The profile
// must run from bottom to top, because the outward directions are derived from that order. The
// optional radial function scales the radius per ring and step. Fewer than two rings or three
// segments add nothing.
void SolidBuilder::Lathe(Point3F centre, const std::vector<std::array<f32, 2>>& profile, i32 segments,
                         i32 material, const std::function<f32(i32, i32)>& radial) {
    if (profile.size() < 2 || segments < 3) return;
    const i32 rings = static_cast<i32>(profile.size());
    auto angle = [segments](f32 step) { return 2 * std::numbers::pi_v<f32> * step / static_cast<f32>(segments); };
    auto point = [&](i32 ring, i32 step) {
        // The step wraps, so the last column gets the same push as the first and the surface
        // closes at the seam.
        const f32 push = radial ? radial(ring, step % segments) : 1.0f;
        const f32 r = profile[static_cast<std::size_t>(ring)][0] * push;
        const f32 a = angle(static_cast<f32>(step));
        return Add(centre, Point3F{r * std::cos(a), r * std::sin(a), profile[static_cast<std::size_t>(ring)][1]});
    };
    for (i32 k = 0; k + 1 < rings; ++k) {
        const auto& low = profile[static_cast<std::size_t>(k)];
        const auto& high = profile[static_cast<std::size_t>(k + 1)];
        // The profile runs upward: its outward normal is its direction
        // turned a quarter back, (dh, -dr) in (radius, height).
        const f32 outR = high[1] - low[1], outZ = low[0] - high[0];
        // v falls from 1 at the first ring to 0 at the last in equal steps per ring, whatever
        // their heights: three rings get 1, 0.5 and 0.
        const f32 v0 = 1 - static_cast<f32>(k) / static_cast<f32>(rings - 1);
        const f32 v1 = 1 - static_cast<f32>(k + 1) / static_cast<f32>(rings - 1);
        for (i32 s = 0; s < segments; ++s) {
            const f32 middle = angle(static_cast<f32>(s) + 0.5f);
            // Taken at the middle of the segment and without the radial push, which is enough to
            // choose a side. A cone from radius 2 at height 0 to radius 0 at height 2 gives 2
            // outward and 2 up.
            const Point3F outward{outR * std::cos(middle), outR * std::sin(middle), outZ};
            const f32 u0 = static_cast<f32>(s) / static_cast<f32>(segments);
            const f32 u1 = static_cast<f32>(s + 1) / static_cast<f32>(segments);
            const Point3F a = point(k, s), b = point(k, s + 1), c = point(k + 1, s + 1), d = point(k + 1, s);
            // Where a ring lies on the axis its two corners coincide, and the triangle using both
            // would have no area. Skipping it leaves the other half to form the tip.
            if (low[0] > 0) Triangle(a, b, c, {u0, v0}, {u1, v0}, {u1, v1}, outward, material);
            if (high[0] > 0) Triangle(a, c, d, {u0, v0}, {u1, v1}, {u0, v1}, outward, material);
        }
    }
    // Flat caps where the profile leaves the axis.
    auto cap = [&](i32 ring, f32 up) {
        // A ring on the axis leaves no opening to close. Otherwise a fan from the axis uses the
        // same points as the wall, so the cap follows the radial push while its texture stays a
        // plain circle.
        if (profile[static_cast<std::size_t>(ring)][0] <= 0) return;
        const Point3F middle = Add(centre, Point3F{0, 0, profile[static_cast<std::size_t>(ring)][1]});
        for (i32 s = 0; s < segments; ++s) {
            const f32 a0 = angle(static_cast<f32>(s)), a1 = angle(static_cast<f32>(s + 1));
            Triangle(middle, point(ring, s), point(ring, s + 1), {0.5f, 0.5f},
                     {0.5f + 0.5f * std::cos(a0), 0.5f - 0.5f * std::sin(a0)},
                     {0.5f + 0.5f * std::cos(a1), 0.5f - 0.5f * std::sin(a1)}, {0, 0, up}, material);
        }
    };
    // The first ring is the bottom and faces down, the last is the top and faces up.
    cap(0, -1);
    cap(rings - 1, 1);
}

// Lays a flat fan at the height of centre, facing up. A wedge of notchAngle radians, centred on
// the direction notchAt, is left open; an angle of zero closes the disc.
void SolidBuilder::Disc(Point3F centre, f32 radius, i32 segments, i32 material, f32 notchAt, f32 notchAngle,
                        bool bothSides) {
    // Written as a negated comparison so that a radius that is not a number is refused too.
    if (segments < 3 || !(radius > 0)) return;
    // The rim starts at the far edge of the notch and the segments share what remains: a quarter
    // turn notch at 0 starts at 45 degrees and sweeps 270, ending at 315.
    const f32 first = notchAt + notchAngle / 2;
    const f32 sweep = 2 * std::numbers::pi_v<f32> - notchAngle;
    auto rim = [&](i32 s) {
        const f32 a = first + sweep * static_cast<f32>(s) / static_cast<f32>(segments);
        return Point3F{std::cos(a), std::sin(a), 0};
    };
    auto uv = [](Point3F unit) { return Uv{0.5f + 0.5f * unit.x, 0.5f - 0.5f * unit.y}; };
    for (i32 s = 0; s < segments; ++s) {
        const Point3F e0 = rim(s), e1 = rim(s + 1);
        const Point3F p0 = Add(centre, Scale(e0, radius)), p1 = Add(centre, Scale(e1, radius));
        Triangle(centre, p0, p1, {0.5f, 0.5f}, uv(e0), uv(e1), {0, 0, 1}, material);
        if (bothSides) Triangle(centre, p0, p1, {0.5f, 0.5f}, uv(e0), uv(e1), {0, 0, -1}, material);
    }
}

// Stands upright quads on the point centre, which is the middle of their bottom edges. They are
// spread over half a turn only, since each shows both sides: two quads stand at 0 and 90 degrees.
void SolidBuilder::CrossedQuads(Point3F centre, f32 width, f32 height, i32 count, i32 material) {
    for (i32 i = 0; i < count; ++i) {
        const f32 a = std::numbers::pi_v<f32> * static_cast<f32>(i) / static_cast<f32>(count);
        const Point3F along{std::cos(a) * width / 2, std::sin(a) * width / 2, 0};
        const Point3F up{0, 0, height};
        const Point3F left = Sub(centre, along), right = Add(centre, along);
        Quad(left, right, Add(right, up), Add(left, up), {-std::sin(a), std::cos(a), 0}, material, 1, 1, true);
    }
}

// Gathers the positions of every frame as decoded from the packed vertices, not the source points,
// so the bounds include the rounding of the packing. Calls add up over several meshes.
void ShapeBounds::Take(const meshw::Raw& raw) {
    for (const meshw::Frame& f : raw.frames) {
        for (u32 v = f.firstVertex; v < f.firstVertex + raw.vertsPerFrame && v < raw.vertices.size(); ++v) {
            const meshw::Packed& q = raw.vertices[v];
            const Point3F p{q.x * f.scale.x + f.origin.x, q.y * f.scale.y + f.origin.y, q.z * f.scale.z + f.origin.z};
            stored.push_back(p);
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
    }
}

// Call it after the last Take. The sphere is centred on the box, and its radius reaches the
// farthest stored point, which may be less than the box's corner. With no points all bounds are
// zero.
void ShapeBounds::Finish(qvx::ShapeDesc* d) const {
    const Point3F low = stored.empty() ? Point3F{0, 0, 0} : lo;
    const Point3F high = stored.empty() ? Point3F{0, 0, 0} : hi;
    const Point3F centre = Scale(Add(low, high), 0.5f);
    f32 reach = 0;
    // Compares squared distances, so a single root at the end suffices.
    for (const Point3F& p : stored) reach = std::max(reach, Dot(Sub(p, centre), Sub(p, centre)));
    d->boundsMin[0] = low.x, d->boundsMin[1] = low.y, d->boundsMin[2] = low.z;
    d->boundsMax[0] = high.x, d->boundsMax[1] = high.y, d->boundsMax[2] = high.z;
    d->centre[0] = centre.x, d->centre[1] = centre.y, d->centre[2] = centre.z;
    d->radius = std::sqrt(reach);
}

// Makes a shape without sequences: a root node and, for each part, one child node, one object and
// one mesh.
qvx::ShapeDesc StillShape(const std::string& rootName, const std::vector<ShapePart>& parts,
                          std::vector<u8> materials) {
    qvx::ShapeDesc d;
    d.names = {rootName};
    d.transforms = {qvx::Transform{}};
    d.nodes = {{0, -1, 0, 0, 0}};
    ShapeBounds bounds;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // Name 0 and node 0 belong to the root, so part 0 has name 1 and node 1 but mesh 0. The
        // number must fit 16 bits, which allows 32767 parts.
        const i16 id = static_cast<i16>(i + 1);
        d.names.push_back(parts[i].name);
        d.nodes.push_back({id, 0, 0, 0, 0});
        d.objects.push_back({id, 0, static_cast<i32>(i), id, {0, 0, 0}, 0, 0});
        // The same packed mesh goes into the file and into the bounds, so the two agree.
        const meshw::Raw raw = meshw::Quantise(parts[i].mesh, false);
        d.meshes.push_back(meshw::Block(raw, 3));
        bounds.Take(raw);
    }
    bounds.Finish(&d);
    // One detail level from the root with a threshold of zero, so the shape keeps its full form at
    // small sizes.
    d.details = {{0, 0.0f}};
    // Must be read before the next line moves the list away.
    d.hasMaterialList = !materials.empty();
    d.materialList = std::move(materials);
    return d;
}

}  // namespace mkdata
