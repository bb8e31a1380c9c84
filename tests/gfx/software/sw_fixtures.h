// Fixtures of the software rasteriser tests: an 8-bit canvas with guard bytes
// all round (stray writes show), textures with their spare rows, exactly sized
// lookup tables (reads past them trip the address sanitizer), the vertex list,
// and the immediate drawing path (setup, installer, edge walker).
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <random>
#include <vector>

#include "gfx/software/polysetup.h"
#include "gfx/software/spanfill.h"
#include "gfx/software/spanstate.h"

namespace swtest {

constexpr u8 kGuard = 0xCD;

class Canvas {
public:
    static constexpr i32 kMargin = 8;

    Canvas(i32 w, i32 h, u8 fill = 0)
        : width(w), height(h), pitch(w + 2 * kMargin), bytes(static_cast<std::size_t>(pitch * (h + 2 * kMargin)), kGuard) {
        for (i32 y = 0; y < h; ++y)
            for (i32 x = 0; x < w; ++x) At(x, y) = fill;
    }

    u8* Row0() { return bytes.data() + kMargin * pitch + kMargin; }
    u8& At(i32 x, i32 y) { return Row0()[y * pitch + x]; }
    u8 Get(i32 x, i32 y) const { return bytes[static_cast<std::size_t>((y + kMargin) * pitch + x + kMargin)]; }

    // True when no byte outside the w x h area changed.
    bool GuardsIntact() const {
        for (i32 y = -kMargin; y < height + kMargin; ++y)
            for (i32 x = -kMargin; x < pitch - kMargin; ++x) {
                const bool inside = x >= 0 && x < width && y >= 0 && y < height;
                if (!inside && Get(x, y) != kGuard) return false;
            }
        return true;
    }

    // Makes this canvas the destination of the span routines.
    void Bind() {
        gSpanState.destRow = Row0();
        gSpanState.pitch = pitch;
    }

    std::vector<u8> Pixels() const {
        std::vector<u8> out;
        for (i32 y = 0; y < height; ++y)
            for (i32 x = 0; x < width; ++x) out.push_back(Get(x, y));
        return out;
    }

    i32 width;
    i32 height;
    i32 pitch;
    std::vector<u8> bytes;
};

// A texture of w x h texels with one spare row before and after, the way
// bitmaps keep them; the spare rows hold kGuard.
struct Texture {
    Texture(i32 w, i32 h) : width(w), height(h), bytes(static_cast<std::size_t>(w * (h + 2)), kGuard) {}
    u8* Texels() { return bytes.data() + width; }
    u8& At(i32 x, i32 y) { return Texels()[y * width + x]; }
    void Bind() {
        gSpanState.texels = Texels();
        gSpanState.textureWidth = width;
        gSpanState.textureHeight = height;
    }
    i32 width;
    i32 height;
    std::vector<u8> bytes;
};

struct Vertex {
    f32 x, y, z = 1.0f;
    f32 u = 0.0f, v = 0.0f;
    f32 red = 0.0f, green = 0.0f, blue = 0.0f, haze = 0.0f;
    u32 id = 0;
};

inline void SetVertices(const std::vector<Vertex>& vs) {
    gPolygonVertices.Clear();
    for (const Vertex& v : vs) {
        const ProjectedVertex p{v.x, v.y, v.z};
        const TextureCoord t{v.u, v.v};
        const VertexColour c{v.haze, v.red, v.green, v.blue, 1.0f};
        gPolygonVertices.Add(p, &t, &c, v.id);
    }
}

// Setup by the vertex count and mode, then the mode's installer and the edge
// walker, as the software device draws a polygon at once. Returns the setup
// result (0: rejected, nothing drawn).
inline i32 DrawImmediate(u32 mode) {
    const SetupRoutine setup = gPolygonVertices.count == 3 ? TriangleSetupFor(mode) : PolygonSetupFor(mode);
    const i32 result = setup(&gSpanState.gradients);
    if (result == 0) return 0;
    FillInstallerFor(mode)();
    RasterizePolygon();
    return result;
}

// A shade table of `levels` rows; entry [row][colour] = (row * 37 + colour * 11 + 1) & 0xFF.
inline std::vector<u8> MakeShadeTable(i32 levels) {
    std::vector<u8> t(static_cast<std::size_t>(levels * 256));
    for (i32 r = 0; r < levels; ++r)
        for (i32 c = 0; c < 256; ++c) t[static_cast<std::size_t>(r * 256 + c)] = static_cast<u8>((r * 37 + c * 11 + 1) & 0xFF);
    return t;
}

// A translucency table: [source][destination] = (source * 3 + destination * 5 + 7) & 0xFF.
inline std::vector<u8> MakeBlendTable() {
    std::vector<u8> t(65536);
    for (i32 s = 0; s < 256; ++s)
        for (i32 d = 0; d < 256; ++d) t[static_cast<std::size_t>(s * 256 + d)] = static_cast<u8>((s * 3 + d * 5 + 7) & 0xFF);
    return t;
}

inline void SetShadeLevels(i32 levels) { gSpanState.shadeScale = static_cast<f32>(levels * 65536 - 256); }

// Span recording: RecordSpans() puts a recorder in front of the installed
// span routine; each span it passes on is kept in gRecordedSpans.
struct RecordedSpan {
    i32 x, count, y;
};
inline std::vector<RecordedSpan> gRecordedSpans;
inline SpanRoutine gRecordedInner = nullptr;

inline void RecordSpan(u8* row, i32 x, i32 count, i32 y) {
    gRecordedSpans.push_back({x, count, y});
    gRecordedInner(row, x, count, y);
}

inline void RecordSpans() {
    gRecordedInner = gSpanState.spanRoutine;
    gSpanState.spanRoutine = RecordSpan;
}

}  // namespace swtest
