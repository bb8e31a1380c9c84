// Simple solids for the sample shapes, built in floats: boxes, solids of
// revolution (cones, prisms, lumpy hulls), discs and crossed quads, each face
// with its material and texture corners, wound the way the engine draws
// them; and a still shape of named parts made from such meshes, with its
// box and bounding sphere taken from the points.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "core/mathlib.h"
#include "mesh/mesh_writer.h"
#include "qvx/qvx_writer.h"

namespace mkdata {

// Gathers triangles into one mesh description. Every triangle gets its own
// three points (so each face keeps its own normal) and its own texture
// corners (u, v; v = 0 at the picture's top row).
class SolidBuilder {
public:
    // One triangle seen from the side `outward` points to: it is wound so
    // that the engine draws it from that side only.
    void Triangle(Point3F a, Point3F b, Point3F c, std::array<f32, 2> ta, std::array<f32, 2> tb,
                  std::array<f32, 2> tc, Point3F outward, i32 material);
    // The quad a b c d (in order round its edge) as two triangles, seen from
    // the side `outward` points to; texture corners (0,1) (1,1) (1,0) (0,0)
    // scaled by repeat. With bothSides it is drawn from either side.
    void Quad(Point3F a, Point3F b, Point3F c, Point3F d, Point3F outward, i32 material, f32 repeatU = 1,
              f32 repeatV = 1, bool bothSides = false);
    // An axis-aligned box, its six sides turned outward; each side's texture
    // repeats once per `texel` metres (0: once a side).
    void Box(Point3F min, Point3F max, i32 material, f32 texel = 0);
    // A solid of revolution about the vertical axis through centre: the
    // profile's (radius, height) points, from the bottom up, turned through
    // `segments` steps. A ring's point is pushed out by radial(ring, step)
    // (a factor; null: 1). A profile that starts or ends off the axis gets a
    // flat cap there. The texture wraps once round (u) and runs down the
    // profile (v from 1 at the bottom to 0 at the top).
    void Lathe(Point3F centre, const std::vector<std::array<f32, 2>>& profile, i32 segments, i32 material,
               const std::function<f32(i32 ring, i32 step)>& radial = nullptr);
    // A flat disc of the radius in the plane z = centre.z, seen from above
    // (and below with bothSides), with a notch of notchAngle radians cut out
    // from the heading `notchAt` (radians from +x); the texture is laid flat
    // over the disc's square.
    void Disc(Point3F centre, f32 radius, i32 segments, i32 material, f32 notchAt = 0, f32 notchAngle = 0,
              bool bothSides = true);
    // `count` upright quads of the width and height crossing at centre (the
    // bottom middle of each), turned evenly through half a turn, drawn from
    // both sides.
    void CrossedQuads(Point3F centre, f32 width, f32 height, i32 count, i32 material);

    const meshw::Desc& Desc() const { return desc; }
    std::size_t FaceCount() const { return desc.faces.size(); }

private:
    meshw::Desc desc;
};

// A part of a still shape: a node and an object of that name holding the mesh.
struct ShapePart {
    std::string name;
    meshw::Desc mesh;
};

// The box and bounding sphere of a shape, taken from its points as the engine
// reads them back (after quantising): Take each part's mesh, then Finish
// writes the box, the sphere's centre (the box's middle) and its radius (the
// distance to the farthest point). No points give an empty box at the origin.
class ShapeBounds {
public:
    void Take(const meshw::Raw& raw);
    void Finish(qvx::ShapeDesc* d) const;

private:
    static constexpr f32 kBig = 3.0e38f;
    Point3F lo{kBig, kBig, kBig}, hi{-kBig, -kBig, -kBig};
    std::vector<Point3F> stored;
};

// A still shape: a root node of the name with one child node per part, each
// part's mesh on an object of the part's name (the name's index is the
// object's id), one detail level. The box is the box of every point, the
// sphere's centre the box's middle and its radius the distance to the
// farthest point. materials: the list block.
qvx::ShapeDesc StillShape(const std::string& rootName, const std::vector<ShapePart>& parts,
                          std::vector<u8> materials);

}  // namespace mkdata
