// The cel-animated mesh's writer and quantiser.
#include "mesh/mesh_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/bytes.h"
#include "engine3d/normaltable.h"

namespace meshw {

namespace {

// Stores the float's exact bits; memcpy reads them without breaking the aliasing rules.
void PutF32(std::vector<u8>& out, f32 v) {
    u32 bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    le::PutU32(out, bits);
}

void PutPoint(std::vector<u8>& out, const Point3F& p) {
    PutF32(out, p.x);
    PutF32(out, p.y);
    PutF32(out, p.z);
}

// Per axis the scale and origin that map 0..255 onto lo..hi.
void Range(const Point3F& lo, const Point3F& hi, Point3F* scale, Point3F* origin) {
    *origin = lo;
    *scale = Point3F{(hi.x - lo.x) / 255.0f, (hi.y - lo.y) / 255.0f, (hi.z - lo.z) / 255.0f};
}

u8 Quantise(f32 v, f32 lo, f32 step) {
    // An axis on which the box is flat has a step of 0; returning 0 avoids the division and still
    // unpacks to lo.
    if (step <= 0.0f) return 0;
    // With lo 0 and hi 510 the step is 2, so 101 gives 50.5, rounds to 51 and unpacks to 102. The
    // clamp comes before the cast because converting a float outside the range of u8 is undefined.
    const f32 q = std::round((v - lo) / step);
    return static_cast<u8>(std::clamp(q, 0.0f, 255.0f));
}

}  // namespace

std::vector<u8> Body(const Raw& raw, u32 version) {
    std::vector<u8> out;
    // Block takes the empty result as the sign of a bad version; a valid body always holds at
    // least its header words.
    if (version < 1 || version > 3) return out;
    // An override changes only the count in the header. The loops below still write the vectors in
    // full.
    le::PutU32(out, raw.vertexCount.value_or(static_cast<u32>(raw.vertices.size())));
    le::PutU32(out, raw.vertsPerFrame);
    le::PutU32(out, raw.texVertexCount.value_or(static_cast<u32>(raw.texVertices.size())));
    le::PutU32(out, raw.faceCount.value_or(static_cast<u32>(raw.faces.size())));
    le::PutU32(out, raw.frameCount.value_or(static_cast<u32>(raw.frames.size())));
    if (version >= 2) le::PutU32(out, raw.texVertsPerFrame);
    // The fields up to and including word76 take 48 bytes in version 1, 52 in version 2 and 28 in
    // version 3, which moves the scale and origin into each frame.
    if (version < 3) {
        PutPoint(out, raw.sharedScale);
        PutPoint(out, raw.sharedOrigin);
    }
    le::PutU32(out, raw.word76);
    for (const Packed& v : raw.vertices) {
        out.push_back(v.x);
        out.push_back(v.y);
        out.push_back(v.z);
        out.push_back(v.normal);
    }
    for (const auto& t : raw.texVertices) {
        PutF32(out, t[0]);
        PutF32(out, t[1]);
    }
    for (const Face& f : raw.faces) {
        // Vertex and texture indices alternate corner by corner, so a face takes 6 words and its
        // material, 28 bytes.
        for (int k = 0; k < 3; ++k) {
            le::PutU32(out, f.vertex[static_cast<std::size_t>(k)]);
            le::PutU32(out, f.texture[static_cast<std::size_t>(k)]);
        }
        le::PutU32(out, static_cast<u32>(f.material));
    }
    for (const Frame& f : raw.frames) {
        le::PutU32(out, f.firstVertex);
        if (version >= 3) {
            PutPoint(out, f.scale);
            PutPoint(out, f.origin);
        }
    }
    return out;
}

std::vector<u8> Block(const Raw& raw, u32 version) {
    const std::vector<u8> body = Body(raw, version);
    if (body.empty()) return {};
    static const char kName[] = "VX::CelAnimMesh";
    const u32 nameLength = sizeof kName - 1;
    // An odd-length name carries its terminator as the pad byte.
    const u32 storedName = (nameLength + 1) & ~1u;
    std::vector<u8> content;
    // The length word says 15, without the terminator, though 16 bytes of name follow it.
    le::PutU16(content, nameLength);
    content.insert(content.end(), kName, kName + storedName);
    le::PutU32(content, version);
    content.insert(content.end(), body.begin(), body.end());

    std::vector<u8> out;
    le::PutTag(out, "PERS");
    // The size covers the content only, not the tag, this word or a trailing pad byte.
    le::PutU32(out, static_cast<u32>(content.size()));
    out.insert(out.end(), content.begin(), content.end());
    if (out.size() % 2 != 0) out.push_back(0);
    return out;
}

Raw Quantise(const Desc& desc, bool sharedBox) {
    Raw raw;
    const std::size_t points = desc.cels.empty() ? 0 : desc.cels[0].points.size();
    // The first cel sets the count for every frame, so all cels need as many points. With 10
    // points each frame takes 12 vertices, and the second starts at vertex 12.
    raw.vertsPerFrame = static_cast<u32>(points + 2);
    raw.texVertices = desc.texVertices;
    raw.texVertsPerFrame =
        desc.texVertsPerFrame != 0 ? desc.texVertsPerFrame : static_cast<u32>(desc.texVertices.size());
    raw.word76 = desc.word76;

    // Only widens the box it is given, so lo and hi must start inside out, as the kBig values make
    // them.
    auto boxOf = [](const std::vector<Point3F>& ps, Point3F* lo, Point3F* hi) {
        for (const Point3F& p : ps) {
            lo->x = std::min(lo->x, p.x), lo->y = std::min(lo->y, p.y), lo->z = std::min(lo->z, p.z);
            hi->x = std::max(hi->x, p.x), hi->y = std::max(hi->y, p.y), hi->z = std::max(hi->z, p.z);
        }
    };
    constexpr f32 kBig = 3.0e38f;
    Point3F allLo{kBig, kBig, kBig}, allHi{-kBig, -kBig, -kBig};
    for (const Desc::Cel& cel : desc.cels) boxOf(cel.points, &allLo, &allHi);

    for (const Desc::Cel& cel : desc.cels) {
        // The cel's own box gives its corners; the range they are packed in
        // is that box, or the box of all cels.
        Point3F celLo{kBig, kBig, kBig}, celHi{-kBig, -kBig, -kBig};
        boxOf(cel.points, &celLo, &celHi);
        // Without points the box would stay inside out, so it becomes a single point at the
        // origin.
        if (cel.points.empty()) celLo = celHi = Point3F{0, 0, 0};
        const Point3F lo = sharedBox ? allLo : celLo;
        Frame frame;
        frame.firstVertex = static_cast<u32>(raw.vertices.size());
        Range(lo, sharedBox ? allHi : celHi, &frame.scale, &frame.origin);
        raw.frames.push_back(frame);
        auto pack = [&](const Point3F& p, const Point3F& n) {
            raw.vertices.push_back(Packed{Quantise(p.x, lo.x, frame.scale.x), Quantise(p.y, lo.y, frame.scale.y),
                                          Quantise(p.z, lo.z, frame.scale.z), VX::NearestNormalIndex(n)});
        };
        // The corners must go in before the points, since the faces are moved up by 2 to match. In
        // the cel's own box they pack to 0 and 255 on each axis that is not flat; in a shared box
        // they can fall anywhere between.
        pack(celLo, Point3F{0, 0, 1});
        pack(celHi, Point3F{0, 0, 1});
        for (std::size_t i = 0; i < cel.points.size(); ++i) {
            pack(cel.points[i], i < cel.normals.size() ? cel.normals[i] : Point3F{0, 0, 1});
        }
    }
    // With a shared box all frames have the same range, so the first one's serves for the whole
    // mesh.
    if (sharedBox && !raw.frames.empty()) {
        raw.sharedScale = raw.frames[0].scale;
        raw.sharedOrigin = raw.frames[0].origin;
    }
    // Each face is copied, so desc keeps its own indices. Texture indices stay as they are,
    // because no corners are added to the texture vertices.
    for (Face f : desc.faces) {
        for (u32& v : f.vertex) v += 2;
        raw.faces.push_back(f);
    }
    return raw;
}

}  // namespace meshw
