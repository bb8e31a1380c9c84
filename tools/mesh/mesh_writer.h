// Writer of the cel-animated mesh's stored form ("VX::CelAnimMesh" in a
// "PERS" block), versions 1-3, built byte by byte from the layout; and the
// quantiser that turns frames of float points and normals into packed form.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "core/mathlib.h"
#include "platform/basetypes.h"

namespace meshw {

// One packed vertex: components 0..255 and a normal-table index.
struct Packed {
    u8 x = 0, y = 0, z = 0, normal = 0;
};

struct Face {
    std::array<u32, 3> vertex{};   // relative to the frame's first vertex
    std::array<u32, 3> texture{};  // relative to the texture frame
    i32 material = -1;
};

struct Frame {
    u32 firstVertex = 0;
    Point3F scale{1, 1, 1};
    Point3F origin{0, 0, 0};
};

// The stored fields as they are written. Versions 1 and 2 store each frame's
// firstVertex only, with sharedScale and sharedOrigin for all; version 1 has
// no texVertsPerFrame. The optional counts replace the true ones in the
// header (for files whose counts lie).
struct Raw {
    u32 vertsPerFrame = 0;
    u32 texVertsPerFrame = 0;
    std::vector<Packed> vertices;
    std::vector<std::array<f32, 2>> texVertices;
    std::vector<Face> faces;
    std::vector<Frame> frames;
    Point3F sharedScale{1, 1, 1};
    Point3F sharedOrigin{0, 0, 0};
    u32 word76 = 0;
    std::optional<u32> vertexCount, texVertexCount, faceCount, frameCount;
};

// The body of the version (1, 2 or 3; another gives an empty vector).
std::vector<u8> Body(const Raw& raw, u32 version);
// The whole block: "PERS", the size, the class name, the version, the body.
std::vector<u8> Block(const Raw& raw, u32 version);

// A mesh described in floats: every frame has the same number of points, a
// normal per point; faces index the points (without the box corners).
struct Desc {
    struct Cel {
        std::vector<Point3F> points;
        std::vector<Point3F> normals;  // one per point; missing ones are (0, 0, 1)
    };
    std::vector<Cel> cels;
    std::vector<std::array<f32, 2>> texVertices;
    u32 texVertsPerFrame = 0;  // 0: all texture vertices in one frame
    std::vector<Face> faces;   // vertex indices into a cel's points
    u32 word76 = 0;
};

// The packed form of desc: each frame gets its box corners as vertices 0 and
// 1, then its points quantised to 0..255 over the box (per frame, or over the
// box of all frames with sharedBox, as versions 1 and 2 need), each normal the
// nearest entry of the normal table. Face vertex indices move up by 2.
Raw Quantise(const Desc& desc, bool sharedBox);

}  // namespace meshw
