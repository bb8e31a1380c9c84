// The shared OpenGL drawer on the headless host's Mesa: pixel conversions both
// ways, the colour buffers each keeping its picture, clears, the pixel-centre rule, shading, culling, blending, alpha
// test, fog, depth, textures, the combine and discard texts, the state each
// draw is given and the vertices streamed to GL, the program's own current
// context left in place, and Mesa rasterising on the drawing thread.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/gldraw/gldraw.h"
#include "platform/host/host_headless.h"

namespace {

using namespace win;
using gldraw::Vertex;

// A 16-bit 5-6-5 memory image the drawer uploads and reads back.
struct Image16 {
    int width;
    int height;
    std::vector<std::uint16_t> pixels;
    Image16(int w, int h, std::uint16_t fill = 0)
        : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, fill) {}
    gldraw::MemoryImage View(gldraw::Layout layout = gldraw::Layout::Rgb565) {
        return {pixels.data(), width * 2, width, height, layout};
    }
    std::uint16_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

std::uint16_t Rgb565(int r, int g, int b) { return static_cast<std::uint16_t>(r << 11 | g << 5 | b); }
constexpr std::uint16_t kRed = 0xF800;
constexpr std::uint16_t kGreen = 0x07E0;
constexpr std::uint16_t kBlue = 0x001F;
constexpr std::uint16_t kWhite = 0xFFFF;

Vertex V(float x, float y, std::uint32_t diffuse = 0xFFFFFFFF, float u = 0, float v = 0, float z = 0.5f) {
    Vertex out;
    out.x = x;
    out.y = y;
    out.z = z;
    out.diffuse = diffuse;
    out.u0 = u;
    out.v0 = v;
    return out;
}

// A rectangle as a fan, clockwise on screen.
std::vector<Vertex> Quad(float x0, float y0, float x1, float y1, std::uint32_t diffuse = 0xFFFFFFFF, float u0 = 0,
                         float v0 = 0, float u1 = 1, float v1 = 1) {
    return {V(x0, y0, diffuse, u0, v0), V(x1, y0, diffuse, u1, v0), V(x1, y1, diffuse, u1, v1),
            V(x0, y1, diffuse, u0, v1)};
}

class DrawerTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::Install(nullptr);
        if (!host::Current().HasGl()) GTEST_SKIP() << "the host makes no OpenGL contexts here";
        drawer = std::make_unique<gldraw::Drawer>();
        ASSERT_TRUE(drawer->Ready());
    }

    // A w x h image of `fill` in the drawer.
    Image16 Start(int w, int h, std::uint16_t fill = 0) {
        Image16 image(w, h, fill);
        drawer->Upload(image.View());
        return image;
    }
    void Fan(const std::vector<Vertex>& vs, const gldraw::DrawState& state) {
        drawer->Draw(gldraw::Primitive::TriangleFan, vs.data(), vs.size(), state);
    }
    void Finish(Image16& image) { drawer->ReadBack(image.View()); }

    // A texture of w x h texels 0xAARRGGBB (one level).
    unsigned Texture(int w, int h, std::vector<std::uint32_t> texels) {
        const unsigned name = drawer->CreateTexture();
        drawer->SetTextureImage(name, {{w, h, std::move(texels)}});
        return name;
    }

    std::unique_ptr<gldraw::Drawer> drawer;
};

// Every 5-6-5 and 5-5-5 value, and 8-8-8-8 values, come back as they went in.
TEST_F(DrawerTest, EveryPixelValueSurvivesUploadAndReadBack) {
    struct Case {
        gldraw::Layout layout;
        std::uint16_t mask;  // bits a layout keeps
    } const cases[] = {{gldraw::Layout::Rgb565, 0xFFFF}, {gldraw::Layout::Rgb555, 0x7FFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.layout));
        Image16 image(256, 256);
        for (std::size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = static_cast<std::uint16_t>(i);
        drawer->Upload(image.View(c.layout));
        Image16 back(256, 256, 0x1234);
        drawer->ReadBack(back.View(c.layout));
        int wrong = 0;
        for (std::size_t i = 0; i < back.pixels.size(); ++i)
            if (back.pixels[i] != (image.pixels[i] & c.mask)) ++wrong;
        EXPECT_EQ(wrong, 0);
    }
    // A pitch wider than the row: the padding is left alone.
    std::vector<std::uint32_t> wide(3 * 4, 0xDEADBEEF);
    wide[0] = 0x80123456;
    wide[5] = 0xFF00FF00;
    drawer->Upload({wide.data(), 16, 3, 3, gldraw::Layout::Argb8888});
    std::vector<std::uint32_t> out(3 * 4, 0x11111111);
    drawer->ReadBack({out.data(), 16, 3, 3, gldraw::Layout::Argb8888});
    EXPECT_EQ(out[0], 0x80123456u);
    EXPECT_EQ(out[5], 0xFF00FF00u);
    EXPECT_EQ(out[3], 0x11111111u);
}

// The wide layouts read back every 5-6-5 and 5-5-5 value as a display shows
// it (each channel widened by repeating its top bits), and go in as they
// read back; a rectangle of the picture reads back alone.
TEST_F(DrawerTest, TheWideLayoutsAreThe16BitPictureAsADisplayShowsIt) {
    struct Case {
        gldraw::Layout layout, wide;
        int greenBits;
    } const cases[] = {{gldraw::Layout::Rgb565, gldraw::Layout::Rgb565Wide, 6},
                       {gldraw::Layout::Rgb555, gldraw::Layout::Rgb555Wide, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.greenBits);
        Image16 image(256, 256);
        for (std::size_t i = 0; i < image.pixels.size(); ++i)
            image.pixels[i] = static_cast<std::uint16_t>(c.greenBits == 6 ? i : i & 0x7FFF);
        drawer->Upload(image.View(c.layout));
        const auto widen = [&](std::uint32_t p) {
            const std::uint32_t r = (p >> (5 + c.greenBits)) & 0x1F, g = (p >> 5) & ((1u << c.greenBits) - 1),
                                b = p & 0x1F;
            return (r << 3 | r >> 2) << 16 | (g << (8 - c.greenBits) | g >> (2 * c.greenBits - 8)) << 8 |
                   (b << 3 | b >> 2);
        };
        std::vector<std::uint32_t> wide(256 * 256, 0xDEADBEEF);
        const gldraw::MemoryImage view{wide.data(), 256 * 4, 256, 256, c.wide};
        drawer->ReadBack(view);
        int wrong = 0;
        for (std::size_t i = 0; i < wide.size(); ++i)
            if (wide[i] != widen(image.pixels[i])) ++wrong;
        EXPECT_EQ(wrong, 0);
        // A rectangle: 4 x 2 pixels from (5, 3), rows 6 pixels apart.
        std::vector<std::uint32_t> part(6 * 2, 0x11111111);
        drawer->ReadBack({part.data(), 6 * 4, 4, 2, c.wide}, 5, 3);
        EXPECT_EQ(part[0], widen(image.pixels[3 * 256 + 5]));
        EXPECT_EQ(part[6 + 3], widen(image.pixels[4 * 256 + 8]));
        EXPECT_EQ(part[4], 0x11111111u);
        // A colour between 16-bit steps reads back on the nearest step.
        drawer->Clear({{0, 0, 1, 1}}, true, 0xFF807B80, false, 1.0f);
        drawer->ReadBack(view);
        EXPECT_EQ(wide[0], c.greenBits == 6 ? 0x00847984u : 0x00847B84u);
        drawer->Upload(view);
        Image16 back(256, 256);
        drawer->ReadBack(back.View(c.layout));
        EXPECT_EQ(back.At(0, 0), c.greenBits == 6 ? Rgb565(16, 30, 16) : 16 << 10 | 15 << 5 | 16);
        EXPECT_EQ(back.At(5, 3), image.pixels[3 * 256 + 5]);
    }
}

// Read back through the ordered dither (a card writing 16-bit pixels with
// dithering on): a picture of 16-bit colours comes back as it was at every
// position of the pattern, and a colour between two steps spreads over both
// so that a 4 x 4 block keeps its mean, where rounding put every pixel on
// the nearer step (the dusk's dark grass an eighth darker than drawn).
TEST_F(DrawerTest, ADitheredReadBackKeeps16BitPicturesAndTheMeanOfOthers) {
    struct Case {
        gldraw::Layout layout;
        std::uint16_t mask;
        int greenBits;
    } const cases[] = {{gldraw::Layout::Rgb565, 0xFFFF, 6}, {gldraw::Layout::Rgb555, 0x7FFF, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.greenBits);
        Image16 image(256, 256);
        for (std::size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = static_cast<std::uint16_t>(i);
        drawer->Upload(image.View(c.layout));
        Image16 back(256, 256);
        gldraw::MemoryImage view = back.View(c.layout);
        view.dither = true;
        drawer->ReadBack(view);
        int wrong = 0;
        for (std::size_t i = 0; i < back.pixels.size(); ++i)
            if (back.pixels[i] != (image.pixels[i] & c.mask)) ++wrong;
        EXPECT_EQ(wrong, 0) << "16-bit colours changed by the dither";

        // 38 in every channel lies 0.39 of a 6-bit step and 0.62 of a 5-bit
        // one past a step.
        drawer->Clear({{0, 0, 8, 8}}, true, 0xFF262626, false, 1.0f);
        for (const bool dither : {false, true}) {
            SCOPED_TRACE(dither ? "dithered" : "rounded");
            Image16 block(8, 8);
            gldraw::MemoryImage blockView = block.View(c.layout);
            blockView.dither = dither;
            drawer->ReadBack(blockView);
            double red = 0, green = 0;
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x) {
                    red += (block.At(x, y) >> (5 + c.greenBits)) & 0x1F;
                    green += (block.At(x, y) >> 5) & ((1 << c.greenBits) - 1);
                }
            const double wantRed = 38.0 * 31 / 255, wantGreen = 38.0 * ((1 << c.greenBits) - 1) / 255;
            if (dither) {
                EXPECT_NEAR(red / 16, wantRed, 0.25);
                EXPECT_NEAR(green / 16, wantGreen, 0.25);
                EXPECT_EQ(block.At(4, 4), block.At(0, 0)) << "the pattern repeats every four pixels";
            } else {
                EXPECT_EQ(red, 16 * 5);
                EXPECT_EQ(green, 16 * (c.greenBits == 6 ? 9 : 5));
            }
        }
    }
    // The wide layouts, as a display shows the dithered picture.
    std::vector<std::uint32_t> wide(8 * 8);
    drawer->ReadBack({wide.data(), 8 * 4, 8, 8, gldraw::Layout::Rgb565Wide, true});
    double green = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) green += (wide[static_cast<std::size_t>(y) * 8 + x] >> 8) & 0xFF;
    EXPECT_NEAR(green / 16, 38.0, 1.0);
}

// Each colour buffer keeps its own picture while another is drawn into,
// uploaded or read; the depth buffer is the one they share.
TEST_F(DrawerTest, EachColourBufferKeepsItsOwnPicture) {
    Image16 image = Start(4, 4, kRed);
    drawer->SetColourBuffers(2);
    EXPECT_EQ(drawer->SelectedColourBuffer(), 0);
    drawer->SelectColourBuffer(1);
    Image16 other(4, 4, kWhite);
    Finish(other);
    EXPECT_EQ(other.At(2, 2), 0) << "a new buffer starts black";
    gldraw::DrawState state;
    state.depthTest = state.depthWrite = true;
    state.depthFunction = gldraw::Compare::Less;
    std::vector<Vertex> near = Quad(0, 0, 2, 4, 0xFF00FF00);
    for (Vertex& v : near) v.z = 0.2f;
    Fan(near, state);
    Finish(other);
    EXPECT_EQ(other.At(1, 1), kGreen);
    EXPECT_EQ(other.At(3, 1), 0);
    drawer->SelectColourBuffer(0);
    Finish(image);
    EXPECT_EQ(image.At(1, 1), kRed);
    // The depth the draw into buffer 1 left holds back a farther draw here.
    std::vector<Vertex> far = Quad(0, 0, 4, 4, 0xFF0000FF);
    for (Vertex& v : far) v.z = 0.6f;
    Fan(far, state);
    Finish(image);
    EXPECT_EQ(image.At(1, 1), kRed);
    EXPECT_EQ(image.At(3, 1), kBlue);
    // An upload goes into the selected buffer only.
    drawer->Upload(Image16(4, 4, kWhite).View());
    drawer->SelectColourBuffer(1);
    Finish(other);
    EXPECT_EQ(other.At(1, 1), kGreen);
    // Fewer buffers: the selected one goes back to one that is left.
    drawer->SetColourBuffers(1);
    EXPECT_EQ(drawer->SelectedColourBuffer(), 0);
    Finish(image);
    EXPECT_EQ(image.At(1, 1), kWhite);
}

TEST_F(DrawerTest, ClearsFillTheirRectanglesClippedAndNarrowRoundingToNearest) {
    Image16 image = Start(8, 4, kBlue);
    // 0x80 narrows to (128 * 31 + 127) / 255 = 16 of 31 and 32 of 63; 0x7B to 15 and 30.
    drawer->Clear({{1, 1, 3, 3}, {6, -5, 20, 1}}, true, 0xFF807B80, false, 1.0f);
    Finish(image);
    const std::uint16_t grey = Rgb565(16, 30, 16);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool inside = (x >= 1 && x < 3 && y >= 1 && y < 3) || (x >= 6 && y == 0);
            EXPECT_EQ(image.At(x, y), inside ? grey : kBlue) << x << "," << y;
        }
}

// A polygon from x 0.5 to 7.5 lights pixels 1..7 when centres are at
// integers, 0..6 when they are at half-integers.
TEST_F(DrawerTest, PixelCentresDecideWhichPixelsAnEdgeTakes) {
    struct Case {
        bool half;
        int first;
        int last;
    } const cases[] = {{false, 1, 7}, {true, 0, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.half);
        Image16 image = Start(10, 4);
        gldraw::DrawState state;
        state.halfPixelCentres = c.half;
        Fan({V(0.5f, 0), V(7.5f, 0), V(7.5f, 2.5f), V(0.5f, 2.5f)}, state);
        Finish(image);
        for (int x = 0; x < 10; ++x) EXPECT_EQ(image.At(x, 0), x >= c.first && x <= c.last ? kWhite : 0) << x;
        // Rows: integer centres take rows 0..2 (y 0 and 2 are centres on the
        // top edge and below the bottom one), half centres rows 0..1.
        EXPECT_EQ(image.At(4, 2), c.half ? 0 : kWhite);
        EXPECT_EQ(image.At(4, 3), 0);
    }
}

// Flat primitives take one vertex's colour: a list's and a strip's first of
// each triangle, a fan's the one after the hub; Gouraud ones blend.
TEST_F(DrawerTest, FlatShadingTakesOneVertexAndGouraudBlends) {
    const std::uint32_t red = 0xFFFF0000, green = 0xFF00FF00, blue = 0xFF0000FF;
    struct Case {
        const char* what;
        gldraw::Primitive primitive;
        std::vector<Vertex> vertices;
        std::uint16_t left;  // pixel (2, 8): in the first triangle
        std::uint16_t right;  // pixel (13, 8): in the second
    } const cases[] = {
        {"list", gldraw::Primitive::Triangles,
         {V(0, 0, red), V(16, 0, green), V(0, 16, blue), V(16, 0, blue), V(16, 16, green), V(0, 16, red)}, kRed,
         kBlue},
        {"strip", gldraw::Primitive::TriangleStrip, {V(0, 0, red), V(16, 0, green), V(0, 16, blue), V(16, 16, red)},
         kRed, kGreen},
        {"fan", gldraw::Primitive::TriangleFan, {V(0, 0, red), V(0, 16, blue), V(16, 16, green), V(16, 0, red)},
         kBlue, kGreen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image16 image = Start(16, 16);
        gldraw::DrawState state;
        state.flat = true;
        drawer->Draw(c.primitive, c.vertices.data(), c.vertices.size(), state);
        Finish(image);
        EXPECT_EQ(image.At(2, 8), c.left);
        EXPECT_EQ(image.At(13, 8), c.right);
    }
    // Gouraud: red at the left edge fading to blue at the right; pixel x
    // samples at x (integer centres).
    Image16 image = Start(32, 2);
    gldraw::DrawState state;
    Fan({V(0, 0, red), V(32, 0, blue), V(32, 2, blue), V(0, 2, red)}, state);
    Finish(image);
    EXPECT_EQ(image.At(0, 0), kRed);
    for (int x = 0; x < 32; ++x) {
        EXPECT_NEAR(image.At(x, 1) >> 11, 31.0 * (32 - x) / 32, 1.0) << x;
        EXPECT_NEAR(image.At(x, 1) & 0x1F, 31.0 * x / 32, 1.0) << x;
    }
}

// Colours follow 1/w across the screen unless perspective is off.
TEST_F(DrawerTest, InterpolationIsPerspectiveCorrect) {
    for (bool perspective : {true, false}) {
        SCOPED_TRACE(perspective);
        Image16 image = Start(64, 1);
        std::vector<Vertex> vs = {V(0, 0, 0xFF000000), V(64, 0, 0xFF0000FF), V(64, 1, 0xFF0000FF),
                                  V(0, 1, 0xFF000000)};
        vs[1].rhw = vs[2].rhw = 0.25f;  // the right edge four times as far
        gldraw::DrawState state;
        state.perspective = perspective;
        Fan(vs, state);
        Finish(image);
        // At screen fraction s the colour is s * r1 / ((1 - s) * r0 + s * r1).
        const double s = 32.0 / 64.0;
        const double expected = perspective ? s * 0.25 / ((1 - s) + s * 0.25) : s;
        EXPECT_NEAR(image.At(32, 0) & 0x1F, expected * 31, 1.0);
    }
}

TEST_F(DrawerTest, CullingDropsTrianglesByTheirWindingOnScreen) {
    const std::vector<Vertex> clockwise = {V(0, 0), V(8, 0), V(0, 8)};
    const std::vector<Vertex> counter = {V(0, 0), V(0, 8), V(8, 0)};
    // A strip whose second triangle winds the other way by position only.
    const std::vector<Vertex> strip = {V(0, 0), V(8, 0), V(0, 8), V(8, 8)};
    struct Case {
        gldraw::Cull cull;
        bool clockwiseDrawn;
        bool counterDrawn;
    } const cases[] = {{gldraw::Cull::None, true, true},
                       {gldraw::Cull::Clockwise, false, true},
                       {gldraw::Cull::CounterClockwise, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.cull));
        gldraw::DrawState state;
        state.cull = c.cull;
        for (const auto* vs : {&clockwise, &counter}) {
            Image16 image = Start(8, 8);
            drawer->Draw(gldraw::Primitive::Triangles, vs->data(), 3, state);
            Finish(image);
            EXPECT_EQ(image.At(1, 1), (vs == &clockwise ? c.clockwiseDrawn : c.counterDrawn) ? kWhite : 0);
        }
        // Both triangles of a clockwise strip share its winding.
        Image16 image = Start(8, 8);
        drawer->Draw(gldraw::Primitive::TriangleStrip, strip.data(), strip.size(), state);
        Finish(image);
        EXPECT_EQ(image.At(1, 1), c.clockwiseDrawn ? kWhite : 0);
        EXPECT_EQ(image.At(6, 6), c.clockwiseDrawn ? kWhite : 0);
    }
}

// Half-transparent red over blue under each blend pair.
TEST_F(DrawerTest, BlendFactorsMixSourceAndDestination) {
    using B = gldraw::Blend;
    struct Case {
        B source;
        B dest;
        std::uint16_t expected;
    } const cases[] = {
        {B::SourceAlpha, B::InverseSourceAlpha, Rgb565(16, 0, 15)},
        {B::One, B::One, Rgb565(31, 0, 31)},
        {B::Zero, B::SourceColour, 0},  // blue times red
        {B::DestColour, B::Zero, 0},
        {B::InverseDestAlpha, B::DestAlpha, kBlue},  // the target's alpha reads 1
        {B::One, B::InverseSourceColour, Rgb565(31, 0, 31)},
        {B::InverseSourceAlpha, B::InverseDestColour, Rgb565(15, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.source) * 100 + static_cast<int>(c.dest));
        Image16 image = Start(4, 4, kBlue);
        gldraw::DrawState state;
        state.blend = true;
        state.source = c.source;
        state.dest = c.dest;
        Fan(Quad(0, 0, 4, 4, 0x80FF0000), state);
        Finish(image);
        EXPECT_EQ(image.At(2, 2), c.expected);
    }
}

TEST_F(DrawerTest, AlphaTestComparesAlphaWithTheReferenceIn0To255) {
    using C = gldraw::Compare;
    struct Case {
        C function;
        int reference;
        bool drawn;  // alpha 0x80
    } const cases[] = {{C::Never, 0, false},          {C::Less, 0x81, true},     {C::Less, 0x80, false},
                       {C::Equal, 0x80, true},        {C::LessEqual, 0x80, true}, {C::Greater, 0x80, false},
                       {C::Greater, 0x7F, true},      {C::NotEqual, 0x80, false}, {C::GreaterEqual, 0x81, false},
                       {C::Always, 0xFF, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.function) * 1000 + c.reference);
        Image16 image = Start(4, 4);
        gldraw::DrawState state;
        state.alphaTest = true;
        state.alphaFunction = c.function;
        state.alphaReference = c.reference;
        Fan(Quad(0, 0, 4, 4, 0x80FFFFFF), state);
        Finish(image);
        EXPECT_EQ(image.At(1, 1), c.drawn ? kWhite : 0);
    }
}

TEST_F(DrawerTest, FogMixesTowardsItsColourBySpecularAlpha) {
    for (const std::uint32_t fog : {0xFF000000u, 0x00000000u, 0x80000000u}) {
        SCOPED_TRACE(fog);
        Image16 image = Start(4, 4);
        std::vector<Vertex> vs = Quad(0, 0, 4, 4, 0xFFFF0000);
        for (Vertex& v : vs) v.specular = fog;
        gldraw::DrawState state;
        state.fog = true;
        state.fogColour = 0xFF0000FF;
        Fan(vs, state);
        Finish(image);
        const int f = static_cast<int>(fog >> 24);
        EXPECT_NEAR(image.At(2, 2) >> 11, f * 31 / 255, 1);
        EXPECT_NEAR(image.At(2, 2) & 0x1F, (255 - f) * 31 / 255, 1);
    }
}

TEST_F(DrawerTest, DepthTestAndWriteKeepTheNearer) {
    struct Case {
        bool test;
        bool write;
        gldraw::Compare function;
        std::uint16_t expected;  // red at z 0.2, then green at 0.5, then blue at 0.8 (the last without a write)
    } const cases[] = {
        {true, true, gldraw::Compare::LessEqual, kRed},
        {true, true, gldraw::Compare::Greater, kGreen},  // depth cleared to 0: each farther layer passes
        {false, true, gldraw::Compare::LessEqual, kBlue},
        {true, false, gldraw::Compare::LessEqual, kBlue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        Image16 image = Start(4, 4);
        drawer->Clear({{0, 0, 4, 4}}, false, 0, true, c.function == gldraw::Compare::Greater ? 0.0f : 1.0f);
        gldraw::DrawState state;
        state.depthTest = c.test;
        state.depthWrite = c.write;
        state.depthFunction = c.function;
        const std::pair<std::uint32_t, float> layers[] = {{0xFFFF0000, 0.2f}, {0xFF00FF00, 0.5f}};
        for (const auto& [colour, z] : layers) {
            std::vector<Vertex> vs = Quad(0, 0, 4, 4, colour);
            for (Vertex& v : vs) v.z = z;
            Fan(vs, state);
        }
        std::vector<Vertex> last = Quad(0, 0, 4, 4, 0xFF0000FF);
        for (Vertex& v : last) v.z = 0.8f;
        gldraw::DrawState blue = state;
        blue.depthWrite = false;
        if (c.function == gldraw::Compare::Greater) blue.depthFunction = gldraw::Compare::Less;
        Fan(last, blue);
        Finish(image);
        EXPECT_EQ(image.At(2, 2), c.expected);
    }
}

// A 2x2 texture over an 8x8 quad with coordinates -1..1: point sampling shows
// exact texels, and the addressing decides the outer half.
TEST_F(DrawerTest, TexturesSampleExactTexelsUnderEachAddressing) {
    const std::uint32_t r = 0xFFFF0000, g = 0xFF00FF00, b = 0xFF0000FF, w = 0xFFFFFFFF;
    struct Case {
        gldraw::Address address;
        std::uint16_t topLeft;  // texel at u, v = -0.75: outside the texture
    } const cases[] = {{gldraw::Address::Wrap, kRed}, {gldraw::Address::Mirror, kWhite},
                       {gldraw::Address::Clamp, kRed}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.address));
        Image16 image = Start(8, 8);
        gldraw::DrawState state;
        state.halfPixelCentres = true;  // samples at texel centres, never on their edges
        state.units[0].texture = Texture(2, 2, {r, g, b, w});
        state.units[0].addressU = state.units[0].addressV = c.address;
        Fan(Quad(0, 0, 8, 8, 0xFFFFFFFF, -1, -1, 1, 1), state);
        Finish(image);
        EXPECT_EQ(image.At(0, 0), c.topLeft);
        // Inside the texture: each texel covers 2x2 pixels, exactly.
        EXPECT_EQ(image.At(4, 4), kRed);
        EXPECT_EQ(image.At(5, 5), kRed);
        EXPECT_EQ(image.At(6, 4), kGreen);
        EXPECT_EQ(image.At(4, 6), kBlue);
        EXPECT_EQ(image.At(7, 7), kWhite);
        EXPECT_EQ(image.At(3, 4), c.address == gldraw::Address::Wrap ? kGreen : kRed);
    }
}

TEST_F(DrawerTest, MipLevelsAreChosenWhenMinifying) {
    const unsigned name = drawer->CreateTexture();
    drawer->SetTextureImage(name, {{4, 4, std::vector<std::uint32_t>(16, 0xFFFF0000)},
                                   {2, 2, std::vector<std::uint32_t>(4, 0xFF00FF00)},
                                   {1, 1, std::vector<std::uint32_t>(1, 0xFF0000FF)}});
    struct Case {
        gldraw::MipFilter mip;
        std::uint16_t expected;  // the 4x4 texture drawn over 2x2 pixels
    } const cases[] = {{gldraw::MipFilter::None, kRed}, {gldraw::MipFilter::Point, kGreen}};
    for (const Case& c : cases) {
        Image16 image = Start(2, 2);
        gldraw::DrawState state;
        state.units[0].texture = name;
        state.units[0].mip = c.mip;
        Fan(Quad(0, 0, 2, 2), state);
        Finish(image);
        EXPECT_EQ(image.At(1, 1), c.expected);
    }
}

// The client's combine sees both units (each on its coordinate pair) and the
// factor; the discard text drops fragments by their texels.
TEST_F(DrawerTest, CombineAndDiscardTextsDecideTheFragment) {
    Image16 image = Start(4, 4, kGreen);
    gldraw::DrawState state;
    state.units[0].texture = Texture(2, 1, {0xFFFF0000, 0x00000000});
    state.units[1].texture = Texture(1, 1, {0xFF0000FF});
    state.units[1].coordinates = 1;
    state.factor = 0xFF00FF00;
    state.combine = "return vec4(tex0.rgb + tex1.rgb * factor.g, 1.0);";
    state.discardWhen = "tex0.a < 0.5";
    std::vector<Vertex> vs = Quad(0, 0, 4, 4);
    Fan(vs, state);
    Finish(image);
    EXPECT_EQ(image.At(1, 1), kRed | kBlue);
    EXPECT_EQ(image.At(3, 1), kGreen);  // dropped: the untouched background
}

TEST_F(DrawerTest, PointsAndLinesLightTheirPixels) {
    Image16 image = Start(8, 4);
    const std::vector<Vertex> points = {V(1, 0), V(6, 3)};
    const std::vector<Vertex> line = {V(0, 2, 0xFFFF0000), V(8, 2, 0xFFFF0000)};
    gldraw::DrawState state;
    drawer->Draw(gldraw::Primitive::Points, points.data(), points.size(), state);
    drawer->Draw(gldraw::Primitive::Lines, line.data(), line.size(), state);
    Finish(image);
    EXPECT_EQ(image.At(1, 0), kWhite);
    EXPECT_EQ(image.At(6, 3), kWhite);
    EXPECT_EQ(image.At(0, 0), 0);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(image.At(x, 2), kRed) << x;
    EXPECT_EQ(image.At(3, 1), 0);
}

TEST_F(DrawerTest, TheClipRectangleKeepsDrawingInside) {
    Image16 image = Start(8, 8);
    gldraw::DrawState state;
    state.clip = {2, 3, 5, 8};
    Fan(Quad(0, 0, 8, 8), state);
    Finish(image);
    EXPECT_EQ(image.At(2, 3), kWhite);
    EXPECT_EQ(image.At(4, 7), kWhite);
    EXPECT_EQ(image.At(1, 3), 0);
    EXPECT_EQ(image.At(2, 2), 0);
    EXPECT_EQ(image.At(5, 5), 0);
}

// Draws are gathered while their state holds, yet every result comes out
// in the order of the calls: a state change between draws, a texture's new
// image, a clear and an upload each come after the draws before them.
TEST_F(DrawerTest, GatheredDrawsKeepTheOrderOfTheCalls) {
    Image16 image = Start(8, 2);
    const unsigned texture = Texture(1, 1, {0xFFFF0000u});
    gldraw::DrawState textured;
    textured.units[0].texture = texture;
    gldraw::DrawState plain;
    Fan(Quad(0, 0, 4, 2, 0xFF0000FFu), plain);  // blue left half
    Fan(Quad(0, 0, 2, 2), textured);             // red over its left quarter
    Fan(Quad(1, 0, 2, 2, 0xFF00FF00u), plain);   // green over column 1
    drawer->SetTextureImage(texture, {{1, 1, {0xFFFFFFFFu}}});
    Fan(Quad(6, 0, 8, 2), textured);  // the new image: white
    Finish(image);
    EXPECT_EQ(image.At(0, 0), kRed);
    EXPECT_EQ(image.At(1, 1), kGreen);
    EXPECT_EQ(image.At(3, 0), kBlue);
    EXPECT_EQ(image.At(5, 0), 0);
    EXPECT_EQ(image.At(7, 1), kWhite);

    Fan(Quad(0, 0, 8, 2, 0xFF00FF00u), plain);
    drawer->Clear({{0, 0, 4, 2}}, true, 0xFFFF0000u, false, 1.0f);
    Finish(image);
    EXPECT_EQ(image.At(0, 0), kRed) << "the clear comes after the draw";
    EXPECT_EQ(image.At(7, 0), kGreen);

    Fan(Quad(0, 0, 8, 2, 0xFF0000FFu), plain);
    Image16 fresh(8, 2, kWhite);
    drawer->Upload(fresh.View());
    Finish(image);
    EXPECT_EQ(image.At(3, 1), kWhite) << "the upload comes after the draw";
}

// A draw gets its whole state even where the drawer sets only what differs
// from the draw before: a clear, another texture's image or the texture's
// use on the other unit changes the state in between.
TEST_F(DrawerTest, WhatCallsBetweenDrawsChangeIsSetAgainForTheNextDraw) {
    Image16 image = Start(8, 2);
    gldraw::DrawState masked;
    masked.colourWrite = false;
    Fan(Quad(0, 0, 8, 2), masked);
    drawer->Clear({{0, 0, 8, 2}}, true, 0xFF0000FFu, false, 1.0f);
    Fan(Quad(0, 0, 8, 2), masked);
    Finish(image);
    EXPECT_EQ(image.At(1, 0), kBlue) << "colour writes stay off after the clear";

    gldraw::DrawState clipped;
    clipped.clip = {0, 0, 4, 2};
    Fan(Quad(0, 0, 8, 2), clipped);
    drawer->Clear({{0, 0, 8, 2}}, true, 0xFF0000FFu, false, 1.0f);
    Fan(Quad(0, 0, 8, 2), clipped);
    Finish(image);
    EXPECT_EQ(image.At(1, 0), kWhite);
    EXPECT_EQ(image.At(6, 0), kBlue) << "the clip holds after the clear";

    const unsigned red = Texture(1, 1, {0xFFFF0000u});
    const unsigned green = drawer->CreateTexture();
    gldraw::DrawState textured;
    textured.units[0].texture = red;
    Fan(Quad(0, 0, 4, 2), textured);
    drawer->SetTextureImage(green, {{1, 1, {0xFF00FF00u}}});
    Fan(Quad(4, 0, 8, 2), textured);
    Finish(image);
    EXPECT_EQ(image.At(1, 0), kRed);
    EXPECT_EQ(image.At(6, 0), kRed) << "unit 0 samples its texture after another texture's image";
}

// Addressing belongs to the texture: used on unit 1 with wrapping between
// two clamped uses on unit 0, it is clamped again for the second.
TEST_F(DrawerTest, ATexturesAddressingFollowsEachDrawWhicheverUnitTookItBetween) {
    const std::uint32_t r = 0xFFFF0000, g = 0xFF00FF00, b = 0xFF0000FF, w = 0xFFFFFFFF;
    Image16 image = Start(8, 8);
    const unsigned texture = Texture(2, 2, {r, g, b, w});
    gldraw::DrawState clamped;
    clamped.halfPixelCentres = true;
    clamped.units[0].texture = texture;
    clamped.units[0].addressU = clamped.units[0].addressV = gldraw::Address::Clamp;
    gldraw::DrawState wrapped = clamped;
    wrapped.units[0] = gldraw::Sampler{};
    wrapped.units[1].texture = texture;
    wrapped.combine = "return tex1;";
    const std::vector<Vertex> quad = Quad(0, 0, 8, 8, 0xFFFFFFFF, -1, -1, 1, 1);
    Fan(quad, clamped);
    Fan(quad, wrapped);
    Finish(image);
    EXPECT_EQ(image.At(3, 4), kGreen) << "wrapped on unit 1";
    Fan(quad, clamped);
    Finish(image);
    EXPECT_EQ(image.At(3, 4), kRed) << "clamped on unit 0 again";
}

// The vertices go to GL through one buffer: a batch larger than it holds,
// and batch after batch past its end, all draw as given.
TEST_F(DrawerTest, BatchesBeyondTheVertexBuffersSizeAllDraw) {
    Image16 image = Start(8, 2);
    std::vector<Vertex> many;
    for (int i = 0; i < 7000; ++i) {
        for (const Vertex& v : {V(-1, -1, 0xFF0000FF), V(20, -1, 0xFF0000FF), V(-1, 20, 0xFF0000FF)})
            many.push_back(v);
    }
    for (const Vertex& v : {V(4, 0, 0xFFFF0000), V(8, 0, 0xFFFF0000), V(8, 2, 0xFFFF0000), V(4, 0, 0xFFFF0000),
                            V(8, 2, 0xFFFF0000), V(4, 2, 0xFFFF0000)})
        many.push_back(v);
    drawer->Draw(gldraw::Primitive::Triangles, many.data(), many.size(), gldraw::DrawState{});
    Finish(image);
    EXPECT_EQ(image.At(7, 0), kRed) << "the end of a batch of " << many.size() << " vertices";
    EXPECT_EQ(image.At(2, 0), kBlue);

    // One quad per batch, each batch's state differing from the one before;
    // the last eight leave one colour in each column.
    gldraw::DrawState states[2];
    states[1].alphaTest = true;
    states[1].alphaFunction = gldraw::Compare::Always;
    const std::uint32_t colours[8] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF,
                                      0xFFFF00FF, 0xFF00FFFF, 0xFFFFFF00, 0xFF000000};
    constexpr int kBatches = 4000;  // 24000 vertices
    for (int i = 0; i < kBatches; ++i) {
        const float x = static_cast<float>(i % 8);
        Fan(Quad(x, 0, x + 1, 2, colours[(i + i / 8) % 8]), states[i % 2]);
    }
    Finish(image);
    for (int x = 0; x < 8; ++x) {
        const int i = kBatches - 8 + x;
        const std::uint32_t c = colours[(i + i / 8) % 8];
        const std::uint16_t expected = static_cast<std::uint16_t>(((c & 0xFF0000) != 0 ? kRed : 0) |
                                                                  ((c & 0xFF00) != 0 ? kGreen : 0) |
                                                                  ((c & 0xFF) != 0 ? kBlue : 0));
        EXPECT_EQ(image.At(x, 1), expected) << "column " << x;
    }
}

// The drawer's calls put back the context that was current before them;
// with none, the drawer's own stays current.
TEST_F(DrawerTest, TheProgramsCurrentContextStaysCurrent) {
    host::Host& h = host::Current();
    host::GlConfig config;
    config.width = config.height = 4;
    host::GlContext* own = h.CreateGlContext(config);
    ASSERT_NE(own, nullptr);
    ASSERT_TRUE(h.MakeGlCurrent(own));
    Image16 image = Start(4, 4);
    Fan(Quad(0, 0, 4, 4), gldraw::DrawState{});
    Finish(image);
    EXPECT_EQ(image.At(0, 0), kWhite);
    EXPECT_EQ(h.CurrentGlContext(), own);
    h.MakeGlCurrent(nullptr);
    Fan(Quad(0, 0, 4, 4), gldraw::DrawState{});
    Finish(image);
    host::GlContext* drawers = h.CurrentGlContext();
    EXPECT_NE(drawers, nullptr);
    EXPECT_NE(drawers, own);
    ASSERT_TRUE(h.MakeGlCurrent(own));
    Fan(Quad(0, 0, 4, 4), gldraw::DrawState{});
    Finish(image);
    EXPECT_EQ(h.CurrentGlContext(), own);
    h.MakeGlCurrent(nullptr);
    h.DestroyGlContext(own);
}

// Whether the process began with the variable set and not empty, whatever
// was set since.
bool StartedWith(const std::string& name) {
    std::ifstream in("/proc/self/environ", std::ios::binary);
    std::string entry;
    while (std::getline(in, entry, '\0'))
        if (entry.size() > name.size() + 1 && entry.compare(0, name.size() + 1, name + "=") == 0) return true;
    return false;
}

// Mesa's rasteriser threads now and then write to a fence the drawing thread
// has freed (platform/host/rasteriser_threads.h): unless the run says
// otherwise, Mesa runs none and draws on the drawer's thread.
TEST_F(DrawerTest, MesaRunsNoRasteriserThreadsOfItsOwn) {
    if (StartedWith("LP_NUM_THREADS") || StartedWith("KOVRA3D_GL_THREADS"))
        GTEST_SKIP() << "this run sets the rasteriser's threads";
    Image16 image = Start(4, 4);
    Fan(Quad(0, 0, 4, 4), gldraw::DrawState{});
    Finish(image);
    EXPECT_EQ(image.At(0, 0), kWhite);
    std::vector<std::string> rasterisers;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name.rfind("llvmpipe", 0) == 0) rasterisers.push_back(name);
    }
    EXPECT_EQ(rasterisers, std::vector<std::string>{});
}

}  // namespace
