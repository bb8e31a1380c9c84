// The sample shape: a textured pyramid on a base colour, hung on the second of
// two nodes, that stretches between two mesh frames and turns through a
// cyclic three-key sequence, with two detail levels and its material list.
#include <cmath>
#include <numbers>
#include <utility>

#include "mesh/mesh_writer.h"
#include "mkdata/mkdata.h"
#include "qmt/qmt_writer.h"
#include "qvx/qvx_writer.h"

namespace mkdata {

namespace {

Point3F Sub(Point3F a, Point3F b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Point3F Cross(Point3F a, Point3F b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
f32 Dot(Point3F a, Point3F b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Point3F Unit(Point3F a) {
    const f32 length = std::sqrt(Dot(a, a));
    return {a.x / length, a.y / length, a.z / length};
}

// Material indices of the list below.
constexpr i32 kBaseColour = 0;
constexpr i32 kSkin = 1;

// Base corners 0-3 on z = 0, apex 4, at the apex height of each frame.
meshw::Desc PyramidMesh() {
    const f32 apexHeights[2] = {1.5f, 2.0f};
    const Point3F centre{0, 0, 0.5f};
    meshw::Desc desc;
    for (f32 apex : apexHeights) {
        meshw::Desc::Cel cel;
        cel.points = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}, {0, 0, apex}};
        for (const Point3F& p : cel.points) cel.normals.push_back(Unit(Sub(p, centre)));
        desc.cels.push_back(std::move(cel));
    }
    // Texture corners: bottom left, bottom right, top middle, top left, top right.
    desc.texVertices = {{0, 1}, {1, 1}, {0.5f, 0}, {0, 0}, {1, 0}};
    struct FaceSpec {
        std::array<u32, 3> vertex;
        std::array<u32, 3> texture;
        i32 material;
    };
    const FaceSpec faces[] = {
        {{0, 1, 4}, {0, 1, 2}, kSkin},       {{1, 2, 4}, {0, 1, 2}, kSkin}, {{2, 3, 4}, {0, 1, 2}, kSkin},
        {{3, 0, 4}, {0, 1, 2}, kSkin},       {{0, 2, 1}, {3, 1, 4}, kBaseColour},
        {{0, 3, 2}, {3, 0, 1}, kBaseColour},
    };
    const std::vector<Point3F>& points = desc.cels[0].points;
    for (const FaceSpec& spec : faces) {
        meshw::Face face;
        face.vertex = spec.vertex;
        face.texture = spec.texture;
        face.material = spec.material;
        // A face is drawn when (b - a) x (c - a) points away from the eye,
        // so that cross product must point into the pyramid.
        const Point3F a = points[face.vertex[0]], b = points[face.vertex[1]], c = points[face.vertex[2]];
        const Point3F middle{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3};
        if (Dot(Cross(Sub(b, a), Sub(c, a)), Sub(middle, centre)) > 0) {
            std::swap(face.vertex[1], face.vertex[2]);
            std::swap(face.texture[1], face.texture[2]);
        }
        desc.faces.push_back(face);
    }
    return desc;
}

// A turn about z by the angle (radians), at the translation.
qvx::Transform Turn(f64 angle, Point3F at) {
    qvx::Transform t;
    t.rotation[0] = 0;
    t.rotation[1] = 0;
    t.rotation[2] = static_cast<i16>(std::lround(std::sin(angle / 2) * 32767));
    t.rotation[3] = static_cast<i16>(std::lround(std::cos(angle / 2) * 32767));
    t.translation[0] = at.x;
    t.translation[1] = at.y;
    t.translation[2] = at.z;
    return t;
}

qvx::ShapeDesc SampleShape() {
    constexpr f64 kThird = 2 * std::numbers::pi / 3;
    qvx::ShapeDesc d;
    // Turning about z keeps the pyramid within sqrt(2) of the axis; the
    // taller frame reaches z = 2.
    const f32 reach = std::sqrt(2.0f);
    d.boundsMin[0] = d.boundsMin[1] = -reach;
    d.boundsMin[2] = 0;
    d.boundsMax[0] = d.boundsMax[1] = reach;
    d.boundsMax[2] = 2;
    d.centre[0] = d.centre[1] = 0;
    d.centre[2] = 1;
    d.radius = std::sqrt(3.0f);

    d.names = {"Sample", "Spin", "Pyramid", "Turn"};
    d.transforms = {Turn(0, {0, 0, 0}), Turn(kThird, {0, 0, 0}), Turn(2 * kThird, {0, 0, 0})};
    // Node 0 the root, node 1 the turning node: its run is subsequence 0.
    d.nodes = {{0, -1, 0, 0, 0}, {1, 0, 1, 0, 0}};
    d.sequences = {{3, 1, 2.0f, 0, 0, 0, 0, 0}};
    d.subSequences = {{0, 3, 0}, {0, 3, 3}};
    // A node is shown while animated only by keys that carry the visible bit.
    constexpr u16 kVisible = 0x8000;
    constexpr u16 kShowFrame = kVisible | 0x4000 | 0x1000;  // visible, sets visibility, sets the mesh frame
    d.keyframes = {
        {0.0f, 0, kVisible}, {1.0f / 3, 1, kVisible}, {2.0f / 3, 2, kVisible},        // node 1: transforms 0-2
        {0.0f, 0, kShowFrame}, {1.0f / 3, 1, kShowFrame}, {2.0f / 3, 0, kShowFrame},  // the object: frames 0, 1, 0
    };
    d.objects = {{2, 0, 0, 1, {0, 0, 0}, 1, 1}};
    // Larger than 24 pixels from the root; smaller, from node 1 down.
    d.details = {{0, 24.0f}, {1, 0.0f}};
    d.meshes = {meshw::Block(meshw::Quantise(PyramidMesh(), false), 3)};

    qmt::Record colour, skin;
    colour.flags = 0x202;  // an RGB colour, lit
    colour.rgb = 0x204080;  // red 0x80, green 0x40, blue 0x20
    skin.flags = 0x203;    // a texture, lit
    skin.name = kSampleTextureName;
    d.hasMaterialList = true;
    d.materialList = qmt::Build(qmt::List{4, 2, 1, {colour, skin}});
    return d;
}

}  // namespace

Items SampleShapeFiles() {
    return {{kSampleShapeName, qvx::ShapeBytes(SampleShape(), 8)}, {kSampleTextureName, SampleTexture()}};
}

bool ShapeFiles(Items* out, std::string*) {
    for (Item& item : SampleShapeFiles()) out->push_back(std::move(item));
    return true;
}

}  // namespace mkdata
