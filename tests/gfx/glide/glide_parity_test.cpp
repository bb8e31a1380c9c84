// The same small scene (flat, Gouraud, textured, blended and fogged
// triangles) drawn by the software back end and by the Glide back end on the
// Glide stand-in, whose drawer is the host's real OpenGL: after the palette
// the two pictures agree within a stated tolerance, except along edges.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gfx/glide/glidebackend.h"
#include "gfx/glide/glidesurface.h"
#include "gfx/opengl/llvmpipe_fixture.h"
#include "gfx/parity.h"
#include "platform/glide/glide_layer.h"

namespace {

using glreal::Distance;
using glreal::Picture;
using swdev::V;

// Per channel. The palette is a grey ramp, so the software back end's table
// look-ups land on a grey within one step of the true value; what is left
// is each back end's own rounding: the software back end shades and hazes in
// 16 levels (up to 255 / 16, about 16 per channel, on the Gouraud triangle),
// the Glide frame buffer keeps 5 or 6 bits per channel (up to 7 lost), and
// OpenGL filters textures linearly where the software back end takes the
// nearest texel (the textures step by 4 from texel to texel). 24 covers the
// sum of the first two with a little to spare.
constexpr int kChannelTolerance = 24;
// The software back end covers pixels whose corner lies inside a polygon,
// the board those whose centre does: along the scene's edges (about 800
// pixels long in all) a line of pixels may go either way; up to 2% of the
// 19200 pixels may differ (about 1% do), and only next to another polygon.
constexpr double kEdgeShare = 0.02;

constexpr i32 kW = 160, kH = 120;

// Grey i at every index; set 0 with 16 shade levels and 4 haze steps
// towards grey 200, set 1 (id 1) translucent.
std::unique_ptr<GFXPalette> GreyPalette() {
    std::vector<gfxpal::Colour> colours(256);
    for (int i = 0; i < 256; ++i) {
        const u8 g = static_cast<u8>(i);
        colours[static_cast<size_t>(i)] = gfxpal::Colour{g, g, g};
    }
    gfxpal::TableOptions options;
    options.shadeShift = 4;
    options.hazeLevels = 4;
    options.hazeColorIndex = 200;
    return parity::TranslucentPalette(colours, options);
}

GFXPalette* Palette() {
    static const std::unique_ptr<GFXPalette> shared = GreyPalette();
    return shared.get();
}

struct Scene {
    swdev::BitmapPtr ground = swdev::MakeTexture(16, 16, 0, [](i32 x, i32 y) { return 60 + 4 * (x + y); });

    // Texture coordinates run between the outer texels' centres, so that
    // filtering never reaches round to the far side.
    void Draw(GFXSurface* s) const {
        constexpr f32 a0 = 0.5f / 16, a1 = 15.5f / 16;
        GFXRasterTable* rt = s->rasterTable;
        s->LockCounted(0);
        glreal::BeginFrame(s, 30);
        // Textured, far back, over the left half.
        glreal::Textured(s, ground.get(), {{0, 0, 0.1f, a0, a0}, {80, 0, 0.1f, a1, a0}, {80, 120, 0.1f, a1, a1}});
        glreal::Textured(s, ground.get(), {{0, 0, 0.1f, a0, a0}, {80, 120, 0.1f, a1, a1}, {0, 120, 0.1f, a0, a1}});
        // Flat, in front of the texture.
        glreal::Flat(s, 220, {{10, 10, 0.6f}, {70, 20, 0.6f}, {20, 60, 0.6f}});
        // Gouraud: the colour times a light level per vertex.
        rt->SetTextureMode(s, 0);
        rt->SetShadeMode(s, 4);
        rt->SetColourIndex(s, 240, 0);
        swdev::Polygon(s,
                       {{90, 10, 0.5f, 0, 0, 1.0f, 1.0f, 1.0f}, {150, 10, 0.5f, 0, 0, 0.5f, 0.5f, 0.5f},
                        {120, 60, 0.5f, 0, 0, 0.25f, 0.25f, 0.25f}},
                       false, true);
        rt->SetShadeMode(s, 1);
        // Fogged: half-way haze towards the palette's haze colour.
        rt->SetHazeValue(s, 0.5f);
        rt->SetHazeMode(s, 16);
        glreal::Flat(s, 40, {{90, 70, 0.5f}, {150, 70, 0.5f}, {120, 115, 0.5f}});
        rt->SetHazeMode(s, 8);
        // Blended: half of a light grey from the translucent set over the
        // textured ground and the background.
        rt->SetAlphaMode(s, 4);
        rt->SetTextureMode(s, 0);
        rt->SetColourIndex(s, 250, 1);
        swdev::Polygon(s, {{40, 70, 0.8f}, {110, 70, 0.8f}, {75, 110, 0.8f}});
        rt->SetAlphaMode(s, 0);
        rt->End3D(s);
        s->UnlockCounted();
    }
};

class GlideParityTest : public glreal::RealGLTest {
protected:
    void TearDown() override {
        glide.reset();
        Glide::ForgetProbe();
        win::layer::RemoveGlide();
        glreal::RealGLTest::TearDown();
    }
    std::unique_ptr<Glide::Surface> glide;
};

TEST_F(GlideParityTest, SoftwareAndGlideDrawTheSameScene) {
    const Scene scene;
    const Picture soft = parity::SoftwarePicture(kW, kH, Palette(), [&](GFXSurface* target) { scene.Draw(target); });

    win::layer::ApplyGlideScenario(win::layer::DefaultGlideScenario());
    Vector<GFXDisplayMode> modes{4};
    u8 flag = 0;
    ASSERT_TRUE(Glide::ListModes(&modes, &flag));
    glide.reset(Glide::Surface::Create(Window(kW, kH), kW, kH, 0));
    ASSERT_NE(glide, nullptr);
    glide->clipRect = GFXRect{0, 0, kW - 1, kH - 1};
    glide->SetPalette(Palette(), 0, 256, true);
    scene.Draw(glide.get());
    glide->Flip();
    const Picture board = glreal::Capture(glide.get());

    // Each triangle is where it should be in both pictures.
    const struct {
        const char* what;
        i32 x, y;
    } probes[] = {{"flat", 30, 25}, {"Gouraud", 120, 20}, {"fogged", 120, 85}, {"blended", 75, 80}, {"textured", 5, 100}};
    for (const auto& probe : probes) {
        SCOPED_TRACE(probe.what);
        EXPECT_LE(Distance(soft.At(probe.x, probe.y), board.At(probe.x, probe.y)), kChannelTolerance)
            << soft.At(probe.x, probe.y)[0] << " against " << board.At(probe.x, probe.y)[0];
        EXPECT_GT(Distance(board.At(probe.x, probe.y), glreal::ColourOf(*Palette(), 30)), kChannelTolerance)
            << "the background shows through";
    }

    EXPECT_EQ(parity::Disagreement(soft, board, kChannelTolerance, kEdgeShare), "");
}

}  // namespace
