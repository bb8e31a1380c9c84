// Texel addressing of the span fills: reads stay inside the texture whatever
// the coordinates (a texture between two unreadable pages proves it in every
// build), edge texels come from their own row and column, and the perspective
// fills sample exactly the texels of the plain per-piece division.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "gfx/software/sw_fixtures.h"

using namespace swtest;

namespace {

// A 64 x 64 texture filling one page exactly, with an unreadable page right
// before and right after it: any read outside its 4096 bytes faults, in
// Release as in Debug.
class GuardedTexture {
public:
    static constexpr i32 kSize = 64;

    GuardedTexture() {
        page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        base_ = mmap(nullptr, 3 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        EXPECT_NE(base_, MAP_FAILED);
        texels_ = static_cast<u8*>(base_) + page_;
        // A page larger than the texture puts it at the end of its page.
        texels_ += page_ - kSize * kSize;
        EXPECT_EQ(mprotect(base_, page_, PROT_NONE), 0);
        EXPECT_EQ(mprotect(static_cast<u8*>(base_) + 2 * page_, page_, PROT_NONE), 0);
    }
    ~GuardedTexture() { munmap(base_, 3 * page_); }
    GuardedTexture(const GuardedTexture&) = delete;
    GuardedTexture& operator=(const GuardedTexture&) = delete;

    u8& At(i32 x, i32 y) { return texels_[y * kSize + x]; }
    void Bind() {
        gSpanState.texels = texels_;
        gSpanState.textureWidth = kSize;
        gSpanState.textureHeight = kSize;
    }

private:
    std::size_t page_ = 0;
    void* base_ = nullptr;
    u8* texels_ = nullptr;
};

class TexelAddressTest : public ::testing::Test {
protected:
    TexelAddressTest() : shade(MakeShadeTable(16)), blend(MakeBlendTable()) {}
    void SetUp() override {
        SetShadeLevels(16);
        gSpanState.colourIndex = 0x2A;
    }
    // The lookup table the mode reads: the blend table for translucent
    // modes, an identity row for flat ones, else the shade table.
    const u8* TableFor(u32 mode) {
        if (mode & 32) return blend.data();
        if (mode & 16) return identity.data();
        return shade.data();
    }

    std::vector<u8> shade;
    std::vector<u8> blend;
    std::vector<u8> identity = [] {
        std::vector<u8> t(256);
        for (i32 i = 0; i < 256; ++i) t[static_cast<std::size_t>(i)] = static_cast<u8>(i);
        return t;
    }();
};

// Every textured member that does not repeat the texture.
constexpr u32 kClampedModes[] = {2, 3, 18, 34, 66, 67, 82, 6, 7, 22, 38, 71, 86};

// Texture values by place: left column 1, right 2, top row 3, bottom 4,
// corners 5 to 8, inside 9 (no value is 0, so keyed modes draw every pixel).
u8 EdgeCoded(i32 x, i32 y, i32 size) {
    const bool left = x == 0, right = x == size - 1, top = y == 0, bottom = y == size - 1;
    if (top) return left ? 5 : right ? 6 : 3;
    if (bottom) return left ? 7 : right ? 8 : 4;
    return left ? 1 : right ? 2 : 9;
}

// The pixel a mode makes of texel t over a background of 0, with shade row 0.
u8 Made(u32 mode, u8 t, const std::vector<u8>& shade, const std::vector<u8>& blend) {
    if (mode & 32) return blend[static_cast<std::size_t>(t) * 256];
    if (mode & 1) return shade[t];
    return t;  // plain, or flat through the identity row
}

// u and v from -3 to 4 texture widths over a 60-pixel square, far outside the
// texture on every side. At one depth the mapping is linear, and each pixel
// must show the texel its coordinates clamp to; tilted, only the guard pages
// judge. Either way no read leaves the texture's page.
TEST_F(TexelAddressTest, CoordinatesFarOutsideTheTextureReadItsEdges) {
    GuardedTexture tex;
    constexpr i32 S = GuardedTexture::kSize;
    for (i32 y = 0; y < S; ++y)
        for (i32 x = 0; x < S; ++x) tex.At(x, y) = EdgeCoded(x, y, S);
    const f32 lo = -3.0f, hi = 4.0f;
    for (bool tilted : {false, true}) {
        for (u32 mode : kClampedModes) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << (tilted ? " tilted" : ""));
            const f32 far = tilted ? 0.25f : 1.0f;
            const Vertex a{2, 2, 1.0f, lo, lo}, b{62, 2, far, hi, lo}, c{62, 62, far, hi, hi}, d{2, 62, 1.0f, lo, hi};
            Canvas canvas(64, 64, 0);
            canvas.Bind();
            gSpanState.lookupTable = TableFor(mode);
            for (const std::vector<Vertex>& tri : {std::vector<Vertex>{a, b, c}, std::vector<Vertex>{a, c, d}}) {
                tex.Bind();
                SetVertices(tri);
                ASSERT_EQ(DrawImmediate(mode), 1);
            }
            ASSERT_TRUE(canvas.GuardsIntact());
            if (tilted) continue;

            // The texel index along one axis, or -1 within rounding of a
            // texel boundary inside the texture.
            const auto clamped = [](f64 t) {
                const f64 texels = t * S;
                if (texels < 0) return 0;
                if (texels >= S) return S - 1;
                const f64 frac = texels - std::floor(texels);
                return (frac < 0.02 || frac > 0.98) ? -1 : static_cast<i32>(texels);
            };
            i32 checked = 0;
            for (i32 y = 3; y < 62; ++y)
                for (i32 x = 3; x < 62; ++x) {
                    const i32 col = clamped(lo + (hi - lo) * (x - 2) / 60.0);
                    const i32 row = clamped(lo + (hi - lo) * (y - 2) / 60.0);
                    if (col < 0 || row < 0) continue;
                    ASSERT_EQ(canvas.Get(x, y), Made(mode, EdgeCoded(col, row, S), shade, blend)) << x << "," << y;
                    ++checked;
                }
            EXPECT_GT(checked, 2500);
        }
    }
}

// Quads mapped once over a 16 x 16 texture whose edges are coded by side,
// turned and shifted by fractions of a pixel. Rounding at an edge may sample
// just outside the texture; the texel must then come from the same edge, so
// no pixel in the left half shows the right column (the last texel of the row
// above, were the address not held per axis), none in the top half the
// bottom row, and none shows the bytes around the texture.
TEST_F(TexelAddressTest, EdgeTexelsComeFromTheirOwnEdge) {
    constexpr i32 S = 16;
    Texture tex(S, S);
    for (i32 y = 0; y < S; ++y)
        for (i32 x = 0; x < S; ++x) tex.At(x, y) = EdgeCoded(x, y, S);
    const u8 rightSide[] = {2, 6, 8}, leftSide[] = {1, 5, 7}, bottomSide[] = {4, 7, 8}, topSide[] = {3, 5, 6};
    const auto in = [](u8 value, const u8(&set)[3]) { return std::find(std::begin(set), std::end(set), value) != std::end(set); };
    // A quad: the screen point of texture (0, 0) and the screen vectors of
    // one texture width and height. Turned by multiples of 15 degrees and
    // shifted by fractions, and square to the screen on whole pixels with
    // each axis either way round (there an edge runs through pixel centres).
    struct Quad {
        f64 x, y, ux, uy, vx, vy;
    };
    std::vector<Quad> quads = {
        {4, 5, 40, 0, 0, 37}, {44, 5, -40, 0, 0, 37}, {4, 50, 40, 0, 0, -41}, {50, 52, -46, 0, 0, -47}, {3, 3, 57, 0, 0, 57},
    };
    for (i32 turn = 0; turn < 24; ++turn) {
        const f64 angle = turn * 0.2618, shift = turn * 0.37;
        const f64 c = std::cos(angle) * 40, s = std::sin(angle) * 40;
        const f64 cx = 32 + std::fmod(shift, 1.0), cy = 32 + std::fmod(shift * 1.7, 1.0);
        quads.push_back({cx - 0.5 * c + 0.5 * s, cy - 0.5 * s - 0.5 * c, c, s, -s, c});
    }
    i32 edgePixels = 0;
    for (u32 mode : {2u, 6u, 66u, 86u}) {
        for (std::size_t q = 0; q < quads.size(); ++q) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " quad " << q);
            const Quad& k = quads[q];
            const auto corner = [&](f32 u, f32 v) {
                return Vertex{static_cast<f32>(k.x + u * k.ux + v * k.vx), static_cast<f32>(k.y + u * k.uy + v * k.vy), 0.5f, u, v};
            };
            const Vertex c00 = corner(0, 0), c10 = corner(1, 0), c11 = corner(1, 1), c01 = corner(0, 1);
            Canvas canvas(64, 64, 0);
            canvas.Bind();
            gSpanState.lookupTable = identity.data();
            for (const std::vector<Vertex>& tri : {std::vector<Vertex>{c00, c10, c11}, std::vector<Vertex>{c00, c11, c01}}) {
                tex.Bind();
                SetVertices(tri);
                if (DrawImmediate(mode) == 0) {
                    SetVertices({tri[0], tri[2], tri[1]});
                    ASSERT_EQ(DrawImmediate(mode), 1);
                }
            }
            ASSERT_TRUE(canvas.GuardsIntact());
            const f64 det = k.ux * k.vy - k.vx * k.uy;
            for (i32 y = 0; y < 64; ++y)
                for (i32 x = 0; x < 64; ++x) {
                    const u8 p = canvas.Get(x, y);
                    if (p == 0) continue;
                    ASSERT_LE(p, 9) << x << "," << y;
                    const f64 dx = x - k.x, dy = y - k.y;
                    const f64 u = (dx * k.vy - dy * k.vx) / det, v = (k.ux * dy - k.uy * dx) / det;
                    ASSERT_FALSE(in(p, u < 0.5 ? rightSide : leftSide)) << x << "," << y << " u " << u;
                    ASSERT_FALSE(in(p, v < 0.5 ? bottomSide : topSide)) << x << "," << y << " v " << v;
                    edgePixels += p != 9;
                }
        }
    }
    EXPECT_GT(edgePixels, 2000);
}

// The 16.16 texture coordinates of every pixel of a perspective span,
// computed the plain way: per piece two scalar divisions and the library's
// floor, stepping linearly inside the piece, the last pixel exact.
std::vector<std::pair<u32, u32>> ReferenceSpan(const SpanGradients& g, i32 x, i32 count, i32 y) {
    f64 Z = g.z.dx * x + g.z.dy * y + g.z.origin;
    f64 U = g.u.dx * x + g.u.dy * y + g.u.origin;
    f64 V = g.v.dx * x + g.v.dy * y + g.v.origin;
    u32 u = static_cast<u32>(FloorToInt(U / Z)), v = static_cast<u32>(FloorToInt(V / Z));
    std::vector<std::pair<u32, u32>> out;
    PerspectiveStepper stepper;
    stepper.Start(x, count);
    PerspectiveStepper::Piece piece;
    while (stepper.Next(&piece)) {
        const f64 Ze = Z + piece.steps * g.z.dx, Ue = U + piece.steps * g.u.dx, Ve = V + piece.steps * g.v.dx;
        const f64 r = GetPerspectiveTables().reciprocal[piece.steps][1];
        const u32 du = static_cast<u32>(FloorToInt((Ue / Ze - static_cast<i32>(u)) * r));
        const u32 dv = static_cast<u32>(FloorToInt((Ve / Ze - static_cast<i32>(v)) * r));
        for (i32 k = 0; k < piece.length - (piece.last ? 1 : 0); ++k, u += du, v += dv) out.emplace_back(u, v);
        u = static_cast<u32>(FloorToInt(Ue / Ze));
        v = static_cast<u32>(FloorToInt(Ve / Ze));
        if (piece.last) out.emplace_back(u, v);
        Z = Ze;
        U = Ue;
        V = Ve;
    }
    return out;
}


// Random triangles at random depths, inside the texture, repeating it or
// running past its edges: every pixel of every perspective member equals the
// reference's texel (masked or held per axis) put through the member's table.
// The cases reach spans of many pieces starting on any column, spans longer
// than a batch of pieces, textures of sizes that are no powers of two, and a
// texture too wide for the four-at-a-time addressing.
TEST_F(TexelAddressTest, PerspectiveMembersSampleTheReferenceTexels) {
    struct Case {
        const char* name;
        i32 textureWidth, textureHeight;
        i32 canvasWidth, canvasHeight;
        f32 coordLow, coordHigh;
        i32 trials;
    };
    const Case cases[] = {
        {"inside", 64, 64, 256, 48, 0.02f, 0.98f, 200},
        {"spans of many batches", 64, 64, 1100, 12, 0.02f, 0.98f, 20},
        {"odd sizes", 48, 20, 256, 48, 0.02f, 0.98f, 30},
        {"past the edges", 64, 64, 256, 48, -0.6f, 1.6f, 30},
        {"wider than 32767", 32768, 2, 256, 32, 0.02f, 0.98f, 20},
    };
    const u32 modes[] = {6, 7, 22, 38, 71, 86, 134, 150, 198, 214};
    for (const Case& c : cases) {
        const i32 W = c.textureWidth, H = c.textureHeight, CW = c.canvasWidth, CH = c.canvasHeight;
        Texture tex(W, H);
        std::mt19937 rng(9);
        for (i32 y = 0; y < H; ++y)
            for (i32 x = 0; x < W; ++x) tex.At(x, y) = static_cast<u8>(rng() % 7 == 0 ? 0 : rng());
        std::uniform_real_distribution<f32> pos(0.0f, CW - 6.0f), row(0.0f, CH - 8.0f),
            coord(c.coordLow, c.coordHigh), depth(0.05f, 1.0f), level(0.0f, 1.0f);
        i32 checked = 0;
        for (i32 trial = 0; trial < c.trials; ++trial) {
            const u32 mode = modes[trial % std::size(modes)];
            const bool wrap = (mode & 128) != 0;
            SCOPED_TRACE(testing::Message() << c.name << " trial " << trial << " mode " << mode);
            std::vector<Vertex> tri(3);
            for (Vertex& t : tri) {
                t = {pos(rng), row(rng), depth(rng), coord(rng), coord(rng)};
                if (wrap) t.u *= 3.5f, t.v *= 2.5f;
                t.red = t.green = t.blue = level(rng);
            }
            Canvas canvas(CW, CH);
            for (i32 y = 0; y < CH; ++y)
                for (i32 x = 0; x < CW; ++x) canvas.At(x, y) = static_cast<u8>(x * 3 + y);
            const Canvas before = canvas;
            canvas.Bind();
            gSpanState.lookupTable = TableFor(mode);
            gRecordedSpans.clear();
            for (i32 attempt = 0; attempt < 2; ++attempt) {
                tex.Bind();
                SetVertices(tri);
                const SetupRoutine setup = TriangleSetupFor(mode);
                if (setup(&gSpanState.gradients) != 0) break;
                ASSERT_EQ(attempt, 0);
                std::swap(tri[1], tri[2]);
            }
            FillInstallerFor(mode)();
            RecordSpans();
            RasterizePolygon();
            const SpanGradients g = gSpanState.gradients;  // as the installer scaled them
            const i32 dI = gSpanState.shadeStep, maxRow = gSpanState.maxShadeRow;

            std::vector<u8> expected = before.Pixels();
            for (const RecordedSpan& sp : gRecordedSpans) {
                const auto uv = ReferenceSpan(g, sp.x, sp.count, sp.y);
                ASSERT_EQ(uv.size(), static_cast<std::size_t>(sp.count));
                u32 I = static_cast<u32>(FloorToInt(g.shade.dx * sp.x + g.shade.dy * sp.y + g.shade.origin));
                for (i32 k = 0; k < sp.count; ++k, I += static_cast<u32>(dI)) {
                    i32 col = static_cast<i32>(uv[static_cast<std::size_t>(k)].first) >> 16;
                    i32 r = static_cast<i32>(uv[static_cast<std::size_t>(k)].second) >> 16;
                    if (wrap) {
                        col &= W - 1, r &= H - 1;
                    } else {
                        col = std::clamp(col, 0, W - 1), r = std::clamp(r, 0, H - 1);
                    }
                    const u8 texel = tex.At(col, r);
                    u8& px = expected[static_cast<std::size_t>(sp.y * CW + sp.x + k)];
                    if ((mode & 64) && texel == 0) continue;
                    if (mode & 32) {
                        px = blend[static_cast<std::size_t>(texel * 256 + px)];
                    } else if (mode & 1) {
                        px = shade[static_cast<std::size_t>(std::clamp(static_cast<i32>(I) >> 16, 0, maxRow) * 256 + texel)];
                    } else {
                        px = texel;  // plain, or flat through the identity row
                    }
                    ++checked;
                }
            }
            ASSERT_EQ(canvas.Pixels(), expected);
            ASSERT_TRUE(canvas.GuardsIntact());
        }
        EXPECT_GT(checked, 200 * c.trials) << c.name;
    }
}

}  // namespace
