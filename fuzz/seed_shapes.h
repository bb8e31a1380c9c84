// A shape written by the shape and mesh writers for the fuzz targets that
// need a real one: two nodes, three sequences with node, object and material
// runs, a transition, marks, one cel-animated mesh of two frames.
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

#include "mesh/mesh_writer.h"
#include "qvx/qvx_writer.h"

namespace fuzzseeds {

inline qvx::ShapeDesc AnimatedDesc() {
    meshw::Desc mesh;
    for (int i = 0; i < 2; ++i) mesh.cels.push_back({{{-2, 0, -2}, {-2, 0, 2}, {2, 0, 0}, {0, 1, 0}}, {}});
    meshw::Face a, b;
    a.vertex = {0, 1, 2};
    a.material = 0;
    b.vertex = {0, 3, 1};
    b.material = -1;
    mesh.faces = {a, b};

    qvx::ShapeDesc d;
    d.names = {"root", "arm"};
    qvx::Transform up, turned;
    up.translation[1] = 10;
    turned.rotation[2] = 23170;
    turned.rotation[3] = 23170;
    turned.translation[0] = 5;
    d.transforms = {qvx::Transform{}, up, turned};
    d.nodes = {{0, -1, 1, 0, 0}, {1, 0, 2, 1, 2}};
    d.sequences = {{0, 1, 1.0f, 0, 2, 0}, {0, 1, 1.0f, 5, 1, 2, 1, 5}, {0, 0, 2.0f, 1}};
    d.subSequences = {{0, 2, 0}, {1, 1, 2}, {2, 1, 3}, {1, 2, 4}, {2, 1, 6}, {1, 1, 7}};
    d.keyframes = {{0.0f, 0, 0x8000}, {1.0f, 1, 0x8000}, {0.0f, 2, 0x8000}, {0.0f, 1, 0x8000},
                   {0.0f, 1, 0x1000}, {0.5f, 0, 0xE003}, {0.0f, 0, 0x4000}, {0.0f, 4, 0x0001}};
    qvx::Object o;
    o.node = 1;
    o.offset[2] = 1;
    o.subSequenceCount = 2;
    o.firstSubSequence = 3;
    d.objects = {o};
    d.details = {{1, 10.0f}, {0, 0.0f}};
    qvx::Transition t;
    t.startSequence = 1;
    t.endSequence = 2;
    t.startPosition = 0.5f;
    t.endPosition = 0.25f;
    t.duration = 0.5f;
    d.transitions = {t};
    d.marks = {{{std::bit_cast<std::uint32_t>(0.0f), 0}}, {{std::bit_cast<std::uint32_t>(0.5f), 0}},
               {{std::bit_cast<std::uint32_t>(0.25f), 0}}};
    d.materialSlotCount = 2;
    d.alwaysNode = 1;
    d.meshes = {meshw::Block(meshw::Quantise(mesh, false), 3)};
    return d;
}

inline std::vector<std::uint8_t> AnimatedShape() { return qvx::ShapeBytes(AnimatedDesc(), 8); }

}  // namespace fuzzseeds
