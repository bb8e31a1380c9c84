// The same small scene drawn by the software back end and by the OpenGL back
// end on the host's real OpenGL: after the palette the two pictures agree
// within a stated tolerance, and where they do not, it is at a polygon edge.
#include <gtest/gtest.h>

#include <algorithm>

#include "gfx/opengl/llvmpipe_fixture.h"

namespace {

using glreal::Picture;
using swdev::V;

// Per channel, after the palette. Textures go to OpenGL as 5-bit channels
// where the driver takes packed pixels (up to 7 lost), and OpenGL filters
// them linearly where the software back end takes the nearest texel: the
// scene's textures step by at most 5 per channel from texel to texel, so
// filtering moves a pixel by at most that much. Flat colours agree exactly.
constexpr int kChannelTolerance = 12;
// The software back end covers the pixels whose corner lies inside a
// polygon, OpenGL those whose centre does: along an edge a line of pixels may
// go to the other side. The triangles' edges are about 870 pixels long, 4.5%
// of the scene's 19200 pixels; up to 2% may differ (about 1.5% do), and only
// where a neighbour shows another polygon.
constexpr double kEdgeShare = 0.02;

constexpr i32 kW = 160, kH = 120;

// Index 52..102 of the fixture's palette runs smoothly: red +1, green +5,
// blue -1 per step.
u8 Smooth(i32 step) { return static_cast<u8>(52 + std::clamp(step, 0, 50)); }

struct Scene {
    swdev::BitmapPtr ground = swdev::MakeTexture(16, 16, 0, [](i32 x, i32 y) { return Smooth(x + y); });
    swdev::BitmapPtr panel = swdev::MakeTexture(8, 8, 0, [](i32 x, i32 y) { return Smooth(40 - x - y); });

    // A textured background, then triangles whose drawing order is not their
    // depth order: nearer ones drawn first must still hide farther ones.
    // Texture coordinates run between the outer texels' centres (a0, a1 and
    // b0, b1), so that OpenGL's filter never reaches round to the far side.
    void Draw(GFXSurface* s) const {
        constexpr f32 a0 = 0.5f / 16, a1 = 15.5f / 16, b0 = 0.5f / 8, b1 = 7.5f / 8;
        s->LockCounted(0);
        glreal::BeginFrame(s, 0);
        glreal::Textured(s, ground.get(), {{0, 0, 0.05f, a0, a0}, {160, 0, 0.05f, a1, a0}, {160, 120, 0.05f, a1, a1}});
        glreal::Textured(s, ground.get(), {{0, 0, 0.05f, a0, a0}, {160, 120, 0.05f, a1, a1}, {0, 120, 0.05f, a0, a1}});
        glreal::Flat(s, 200, {{70, 30, 0.7f}, {120, 70, 0.7f}, {60, 90, 0.7f}});
        glreal::Textured(s, panel.get(), {{20, 10, 0.5f, b0, b0}, {110, 20, 0.5f, b1, b0}, {40, 100, 0.5f, b0, b1}});
        glreal::Flat(s, 20, {{90, 5, 0.3f}, {150, 40, 0.3f}, {100, 60, 0.3f}});
        glreal::Textured(s, panel.get(), {{100, 50, 0.4f, b0, b0}, {155, 115, 0.4f, b1, b1}, {80, 110, 0.4f, b0, b1}});
        s->rasterTable->End3D(s);
        s->UnlockCounted();
    }
};

class ParityTest : public glreal::RealGLTest {};

TEST_F(ParityTest, SoftwareAndOpenGLDrawTheSameScene) {
    const Scene scene;
    const Picture soft = parity::SoftwarePicture(kW, kH, palette(), [&](GFXSurface* target) { scene.Draw(target); });

    ASSERT_NE(Open(kW, kH), nullptr);
    scene.Draw(surface.get());
    surface->Flip();
    const Picture gl = glreal::Capture(surface.get());

    // The flat triangles are there, in front of what they cover, in both.
    const struct {
        i32 x, y;
        u8 colour;
    } probes[] = {{90, 60, 200}, {115, 30, 20}};
    for (const auto& probe : probes) {
        EXPECT_EQ(soft.At(probe.x, probe.y), glreal::ColourOf(*palette(), probe.colour)) << probe.x;
        EXPECT_EQ(gl.At(probe.x, probe.y), glreal::ColourOf(*palette(), probe.colour)) << probe.x;
    }

    EXPECT_EQ(parity::Disagreement(soft, gl, kChannelTolerance, kEdgeShare), "");
}

}  // namespace
