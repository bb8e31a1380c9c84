// The sample terrain drawn headless at 640 x 480 with the sample shape
// standing on it: through the software device, pinned by a hash of the
// pixels (samples within a colour tolerance decide when the hash moves), and
// through OpenGL on llvmpipe, compared with the software picture. Also: no
// pixel is left unwritten where detail levels meet, and the renderer's
// height of the drawn surface is the height of the triangles it drew.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/resmanager.h"
#include "core/stream.h"
#include "engine3d/buffer3d.h"
#include "engine3d/camera.h"
#include "engine3d/gridfile.h"
#include "engine3d/gridrenderer.h"
#include "engine3d/gs3dshape.h"
#include "engine3d/gs3dterrain.h"
#include "engine3d/light.h"
#include "engine3d/materiallist.h"
#include "engine3d/sample_shape_resources.h"
#include "engine3d/shape.h"
#include "gfx/devicemanager.h"
#include "gfx/opengl/llvmpipe_fixture.h"
#include "gfx/opengl/ogldevice.h"
#include "gfx/renderstats.h"
#include "gfx/restypes.h"
#include "gfx/software/memsurface.h"
#include "gfx/software/swdevice.h"
#include "gfx/software/swraster.h"
#include "gfx/software/texcache.h"
#include "gfx/software_opengl_devices.h"
#include "gfxpal/gfxpal_writer.h"
#include "mkdata/mkdata.h"
#include "software_only.h"
#include "support/fnv.h"
#include "support/tempdir.h"

namespace {

constexpr i32 kWidth = 640, kHeight = 480;
constexpr u8 kClear = 0;  // black: the sky behind the terrain
// A bright red the terrain's ramps (tan, green, grey) never reach: the key
// colour of the crack search.
constexpr u8 kKey = 245;

using glreal::RGB;


// Where the camera is (world space; z up) and its Euler angles.
struct View {
    Point3F eye;
    Point3F angles;
};

// Back from the southern shore and high: the whole grid inside the picture,
// the near squares drawn finer than the far ones.
constexpr View kWholeView{{128.0f, -50.0f, 110.0f}, {-0.58f, 0.0f, 0.0f}};
// The same ground from the south-west corner, turned.
constexpr View kCornerView{{-25.0f, -20.0f, 75.0f}, {-0.5f, 0.0f, -0.75f}};
// Where the shape stands (terrain units; its height is looked up) and its
// scale: big enough to show at the whole grid's distance.
constexpr f32 kShapeX = 150.0f, kShapeY = 120.0f;
constexpr f32 kShapeScale = 9.0f;
// The detail the frames are drawn at: pixels on a 640-pixel view and the
// secondary distance; fine enough for three levels or more.
constexpr f32 kDetail[2] = {500.0f, 60.0f};

// Writes the sample terrain's files (its "terrain" folder) into the
// directory; false with a failure when the builder fails.
bool WriteSampleTerrain(const TempDir& dir) {
    mkdata::Items items;
    std::string error;
    if (!mkdata::TerrainFiles(&items, &error)) {
        ADD_FAILURE() << error;
        return false;
    }
    for (const mkdata::Item& item : items) dir.MakeFile(item.name, item.data);
    return true;
}

// The triangles the renderer emitted this frame, in terrain space, caught
// through the water edge's collector (which sees every emitted triangle).
struct DrawnTriangle {
    Point3F p[3];
};
const GridRenderer* gCollecting = nullptr;
std::vector<DrawnTriangle>* gDrawn = nullptr;

void CollectTriangle(const BatchVertex* const[3], const i32 indices[3]) {
    if (gCollecting == nullptr || gDrawn == nullptr) return;
    DrawnTriangle t{};
    for (i32 c = 0; c < 3; ++c) {
        // The vertex records of this frame name their batch index; the latest
        // record of an index is the one the triangle used.
        const auto& records = gCollecting->vertices;
        bool found = false;
        for (i32 k = records.Count() - 1; k >= 0 && !found; --k) {
            if (records[k].batchIndex == static_cast<u32>(indices[c])) {
                t.p[c] = Point3F{records[k].x, records[k].y, records[k].z};
                found = true;
            }
        }
        if (!found) return;
    }
    gDrawn->push_back(t);
}

// The height of the triangle's plane at (x, y) when the point lies inside
// its projection on the ground (with a small margin); false otherwise.
bool HeightInside(const DrawnTriangle& t, f32 x, f32 y, f32* out) {
    const f64 x0 = t.p[0].x, y0 = t.p[0].y, x1 = t.p[1].x, y1 = t.p[1].y, x2 = t.p[2].x, y2 = t.p[2].y;
    const f64 d = (y1 - y2) * (x0 - x2) + (x2 - x1) * (y0 - y2);
    if (std::fabs(d) < 1e-9) return false;
    const f64 a = ((y1 - y2) * (x - x2) + (x2 - x1) * (y - y2)) / d;
    const f64 b = ((y2 - y0) * (x - x2) + (x0 - x2) * (y - y2)) / d;
    const f64 c = 1.0 - a - b;
    constexpr f64 kMargin = -1e-4;
    if (a < kMargin || b < kMargin || c < kMargin) return false;
    *out = static_cast<f32>(a * t.p[0].z + b * t.p[1].z + c * t.p[2].z);
    return true;
}

// The state both devices' frames start from: the sample terrain loaded from
// files in a fresh directory, the sample shape registered, the sample colours.
class TerrainFrameBase {
protected:
    void Start() {
        ResetResourceManagerForTesting();
        BlockCache::maxLoadedBlocks = -1;
        BlockCache::touchOnEveryAccess = true;
        gTerrainWater = TerrainWaterState{};
        ASSERT_TRUE(dir.Valid());
        ASSERT_TRUE(WriteSampleTerrain(dir));
        enginetest::RegisterSampleShape();
        std::vector<gfxpal::Colour> colours;
        for (const mkdata::Rgb& c : mkdata::SampleColours()) colours.push_back({c.red, c.green, c.blue});
        samplePalette = gfxpal::BuildPalette(colours);
        terrain = std::make_unique<GS3DTerrain>();
        ASSERT_TRUE(terrain->Load("terrain\\Sample.qtf"));
        ASSERT_EQ(terrain->blocksX, 2);
        // Fog starts beyond the picture: the frame shows the textures.
        const f32 distances[5] = {1000.0f, 900.0f, 1000.0f, 1000.0f, 2000.0f};
        terrain->SetVisibleDistances(distances);
        terrain->SetDetail(kDetail);
    }
    void Stop() {
        gTerrainWater = TerrainWaterState{};
        gCollecting = nullptr;
        gDrawn = nullptr;
        enginetest::UnloadSampleShapeMaterials();
        terrain.reset();
        ResetResourceManagerForTesting();
    }

    // Draws one frame into the buffer: cleared to `clear`, the terrain, and
    // the shape standing on it when asked.
    void Draw(GS3DBuffer* buffer, const View& view, u8 clear, bool withShape) {
        GFXSurface* s = buffer->Surface();
        ASSERT_NE(s, nullptr);
        GS3DCamera camera(buffer);
        camera.position = view.eye;
        camera.rotation = view.angles;
        LightSet lights;
        lights.ambient[0] = lights.ambient[1] = lights.ambient[2] = 1.0f;
        buffer->SetLightSet(&lights);
        GS3DShape shape(mkdata::kSampleShapeName);
        SurfaceInfo ground;
        ASSERT_TRUE(terrain->GetSurfaceInfo(GridPointF{kShapeX, kShapeY}, &ground));
        shape.position = Point3F{kShapeX, kShapeY, ground.height};
        shape.rotation = Point3F{0, 0, 0.6f};
        shape.scaleX = shape.scaleY = shape.scaleZ = kShapeScale;

        buffer->BeginFrame();
        s->rasterTable->Clear(s, clear);
        buffer->SetRenderFlags(RenderFlag::kShadeVertex, true);
        terrain->Render(buffer);
        if (withShape) shape.Render(buffer);
        buffer->EndFrame();
        buffer->SetLightSet(nullptr);
    }

    TempDir dir{true};
    std::unique_ptr<GFXPalette> samplePalette;
    std::unique_ptr<GS3DTerrain> terrain;
};

// ---- the software device ----------------------------------------------------------------

class TerrainFrameTest : public testing::Test, public TerrainFrameBase {
protected:
    void SetUp() override {
        softwareonly::StartDevices();
        Start();
        buffer = std::make_unique<GS3DBuffer>(kWidth, kHeight, 8, false);
        ASSERT_TRUE(buffer->SelectDevice(false, 0, 0, kWidth, kHeight, true));
        ASSERT_NE(buffer->Surface(), nullptr);
        buffer->Surface()->SetPalette(samplePalette.get(), 0, 256, true);
    }
    void TearDown() override {
        buffer.reset();
        Stop();
        softwareonly::StopDevices();
    }

    std::vector<u8> Frame(const View& view, u8 clear, bool withShape) {
        Draw(buffer.get(), view, clear, withShape);
        std::vector<u8> pixels;
        buffer->Prepare(0);
        for (i32 y = 0; y < kHeight; ++y)
            pixels.insert(pixels.end(), buffer->pixels + y * buffer->stride, buffer->pixels + y * buffer->stride + kWidth);
        buffer->Unprepare(0);
        return pixels;
    }

    std::unique_ptr<GS3DBuffer> buffer;
};

// The working directory the test binary started in (the tests move into
// temporary ones).
const std::string gStartDirectory = std::filesystem::current_path().string();

// Writes the frame as raw palette indices into the directory the test binary
// started in, for a look at the picture (KV_GOLDEN_PRINT=1).
void Dump(const std::string& name, const std::vector<u8>& pixels) {
    if (FILE* out = std::fopen((gStartDirectory + "/" + name).c_str(), "wb")) {
        std::fwrite(pixels.data(), 1, pixels.size(), out);
        std::fclose(out);
    }
}

// Key pixels that no path of key pixels joins to the picture's border:
// holes enclosed by what was drawn. Holes open to the border (the sky, or
// ground beyond the view) are not counted.
i32 EnclosedKeyPixels(const std::vector<u8>& pixels, u8 key) {
    std::vector<u8> reached(pixels.size(), 0);
    std::vector<i32> stack;
    const auto push = [&](i32 x, i32 y) {
        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return;
        const size_t i = static_cast<size_t>(y * kWidth + x);
        if (reached[i] || pixels[i] != key) return;
        reached[i] = 1;
        stack.push_back(static_cast<i32>(i));
    };
    for (i32 x = 0; x < kWidth; ++x) {
        push(x, 0);
        push(x, kHeight - 1);
    }
    for (i32 y = 0; y < kHeight; ++y) {
        push(0, y);
        push(kWidth - 1, y);
    }
    while (!stack.empty()) {
        const i32 i = stack.back();
        stack.pop_back();
        const i32 x = i % kWidth, y = i / kWidth;
        push(x + 1, y);
        push(x - 1, y);
        push(x, y + 1);
        push(x, y - 1);
    }
    i32 enclosed = 0;
    for (size_t i = 0; i < pixels.size(); ++i) enclosed += pixels[i] == key && !reached[i];
    return enclosed;
}

std::set<i32> LevelsDrawn(const GridRenderer& renderer) {
    std::set<i32> levels;
    for (const auto& leaf : renderer.leaves) levels.insert(leaf.levelEntry->level);
    return levels;
}

struct Sample {
    i32 x, y;
    u8 index;
};

TEST_F(TerrainFrameTest, SoftwareFrameMatchesItsGolden) {
    const std::vector<u8> pixels = Frame(kWholeView, kClear, true);
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kWidth * kHeight));
    constexpr u64 kGoldenHash = 0x24886e6318eb21caull;
    // On the basin floor, the sand, grass and rock of the shore, and the
    // sky (KV_GOLDEN_PRINT=1 prints the hash and a grid of samples).
    const Sample kSamples[] = {{260, 220, 164}, {320, 220, 164}, {380, 180, 162}, {200, 220, 185}, {140, 260, 126},
                               {500, 220, 126}, {140, 340, 35},  {440, 300, 32},  {20, 20, 0},    {620, 460, 0},
                               {320, 380, 0},   {620, 260, 0}};
    const u64 hash = Fnv1a(pixels);
    if (std::getenv("KV_GOLDEN_PRINT") != nullptr) {
        std::printf("hash 0x%016llx\n", static_cast<unsigned long long>(hash));
        for (i32 y = 20; y < kHeight; y += 40) {
            for (i32 x = 20; x < kWidth; x += 60) std::printf("{%d, %d, %d}, ", x, y, pixels[static_cast<size_t>(y * kWidth + x)]);
            std::printf("\n");
        }
        Dump("terrain_golden.raw", pixels);
    }
    // Ground covers a good part of the picture and several levels were drawn.
    i32 ground = 0;
    for (u8 p : pixels) ground += p != kClear;
    EXPECT_GT(ground, kWidth * kHeight / 4);
    EXPECT_GE(LevelsDrawn(terrain->renderer).size(), 3u);
    // The shape stands there: the frame without it differs, and only near it.
    const std::vector<u8> bare = Frame(kWholeView, kClear, false);
    i32 left = kWidth, right = -1, top = kHeight, bottom = -1;
    for (i32 y = 0; y < kHeight; ++y)
        for (i32 x = 0; x < kWidth; ++x) {
            if (pixels[static_cast<size_t>(y * kWidth + x)] == bare[static_cast<size_t>(y * kWidth + x)]) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    ASSERT_GE(right, left) << "the shape was not drawn";
    EXPECT_LT(right - left, kWidth / 6);
    EXPECT_LT(bottom - top, kHeight / 6);
    if (hash == kGoldenHash) return;
    // The exact picture changed: the samples decide whether the change is a
    // small one in set-up (pass) or a different picture (fail).
    std::printf("hash moved to 0x%016llx: checking the samples\n", static_cast<unsigned long long>(hash));
    const GFXPaletteEntry* colours = samplePalette->sets[0].colors;
    for (const Sample& s : kSamples) {
        const GFXPaletteEntry& want = colours[s.index];
        const GFXPaletteEntry& got = colours[pixels[static_cast<size_t>(s.y * kWidth + s.x)]];
        EXPECT_LE(std::abs(want.red - got.red) + std::abs(want.green - got.green) + std::abs(want.blue - got.blue), 24)
            << s.x << ", " << s.y;
    }
}

// Over a frame cleared to a key colour, every pixel inside the ground's
// outline is written: neighbouring levels leave no crack between them.
TEST_F(TerrainFrameTest, NoPixelIsLeftUnwrittenBetweenLevels) {
    for (const View& view : {kWholeView, kCornerView}) {
        SCOPED_TRACE(view.eye.x);
        const std::vector<u8> pixels = Frame(view, kKey, false);
        ASSERT_EQ(pixels.size(), static_cast<size_t>(kWidth * kHeight));
        if (std::getenv("KV_GOLDEN_PRINT") != nullptr) Dump("terrain_levels_" + std::to_string(static_cast<i32>(view.eye.x)) + ".raw", pixels);
        EXPECT_GE(LevelsDrawn(terrain->renderer).size(), 3u);
        i32 ground = 0;
        for (u8 p : pixels) ground += p != kKey;
        EXPECT_GT(ground, kWidth * kHeight / 8);
        EXPECT_EQ(EnclosedKeyPixels(pixels, kKey), 0);
    }
    // The search finds a hole where there is one: a leaf's square taken out
    // of the drawn frame by hand is found.
    std::vector<u8> holed = Frame(kWholeView, kKey, false);
    for (i32 y = 200; y < 204; ++y)
        for (i32 x = 300; x < 303; ++x) holed[static_cast<size_t>(y * kWidth + x)] = kKey;
    EXPECT_EQ(EnclosedKeyPixels(holed, kKey), 12);
}

// GridRenderer::GetHeight at points of the frame is the height of the
// triangles drawn there, caught as they were emitted, at every level.
TEST_F(TerrainFrameTest, HeightOfTheFrameIsTheHeightOfItsTriangles) {
    std::vector<DrawnTriangle> drawn;
    gDrawn = &drawn;
    gCollecting = &terrain->renderer;
    gTerrainWater.collectWaterEdge = 1;
    gTerrainWaterHooks.addTriangle = CollectTriangle;
    Frame(kWholeView, kClear, false);
    gTerrainWater = TerrainWaterState{};
    ASSERT_GT(drawn.size(), 50u);

    std::mt19937 random(11);
    std::uniform_real_distribution<f32> along(0.0f, 256.0f);
    std::set<i32> levels;
    i32 compared = 0;
    for (i32 n = 0; n < 4000 && compared < 400; ++n) {
        const GridPointF p{along(random), along(random)};
        const GridRenderer::LeafRecord* leaf = terrain->renderer.FindLeaf(p, nullptr);
        if (leaf == nullptr) continue;
        f32 height = 0;
        const DrawnTriangle* under = nullptr;
        for (const DrawnTriangle& t : drawn) {
            if (HeightInside(t, p.x, p.y, &height)) {
                under = &t;
                break;
            }
        }
        if (under == nullptr) continue;  // not drawn in this frame (outside the view)
        f32 reported = -1;
        ASSERT_TRUE(terrain->renderer.GetHeight(p, &reported));
        EXPECT_NEAR(reported, height, 1e-3f) << p.x << "," << p.y << " level " << leaf->levelEntry->level;
        levels.insert(leaf->levelEntry->level);
        ++compared;
    }
    EXPECT_GE(compared, 200);
    EXPECT_GE(levels.size(), 3u);
}

// The ramp of the sample colours a palette index belongs to (grey, blue,
// green, tan, red: 10 + 48 k up), or -1 for the others.
i32 RampOf(u8 index) {
    if (index < 10 || index >= 246) return -1;
    return (index - 10) / 48;
}

// The whole grid drawn from blocks of one leaf each (detail 200: level 4)
// shows the same ground as drawn from level-0 squares (detail 4): the same
// outline, and each ground pixel in the same colour ramp (mud and sand tan,
// grass green, rock grey). Coarse leaves are textured by composing the
// squares under them, with fewer texels than squares at level 4.
TEST_F(TerrainFrameTest, CoarseLevelsShowTheGroundOfLevelZero) {
    const f32 fine[2] = {500.0f, 4.0f};
    terrain->SetDetail(fine);
    const std::vector<u8> level0 = Frame(kWholeView, kClear, false);
    ASSERT_EQ(LevelsDrawn(terrain->renderer), std::set<i32>{0});
    const f32 coarse[2] = {500.0f, 200.0f};
    terrain->SetDetail(coarse);
    const std::vector<u8> top = Frame(kWholeView, kClear, false);
    ASSERT_EQ(*LevelsDrawn(terrain->renderer).rbegin(), 4);
    i32 ground0 = 0, groundTop = 0, both = 0, sameRamp = 0;
    for (size_t i = 0; i < level0.size(); ++i) {
        ground0 += level0[i] != kClear;
        groundTop += top[i] != kClear;
        if (level0[i] == kClear || top[i] == kClear) continue;
        ++both;
        sameRamp += RampOf(level0[i]) == RampOf(top[i]);
    }
    EXPECT_GE(groundTop, ground0 * 9 / 10);
    EXPECT_GE(sameRamp, both * 85 / 100);
}

// ---- OpenGL on llvmpipe -----------------------------------------------------------------


// The picture as colours through the sample palette.
glreal::Picture Colours(const std::vector<u8>& pixels, const GFXPalette& palette) {
    glreal::Picture p{kWidth, kHeight, {}};
    for (u8 i : pixels) {
        const GFXPaletteEntry& e = palette.sets[0].colors[i];
        p.pixels.push_back(RGB{e.red, e.green, e.blue});
    }
    return p;
}

int ChannelDistance(const RGB& a, const RGB& b) {
    int d = 0;
    for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(static_cast<int>(a[c]) - static_cast<int>(b[c])));
    return d;
}

class TerrainFrameGLTest : public glreal::RealGLTest, public TerrainFrameBase {
protected:
    void SetUp() override {
        glreal::RealGLTest::SetUp();
        if (IsSkipped()) return;
        SetSoftwareSurfaceCreators(softwareonly::MemoryWindowSurface, nullptr);
        Start();
    }
    void TearDown() override {
        softwareonly::StopDevices();
        if (terrain != nullptr) Stop();
        OGLDeviceShutdown();
        glreal::RealGLTest::TearDown();
    }

    // The frame through the software device, as colours.
    glreal::Picture SoftwareFrame(const View& view, u8 clear, bool withShape) {
        GS3DBufferManager::ResetForTesting();
        GS3DBufferManager::SetManagerSource(&softwareonly::kSource);
        std::vector<u8> pixels;
        {
            GS3DBuffer buffer(kWidth, kHeight, 8, false);
            EXPECT_TRUE(buffer.SelectDevice(false, 0, 0, kWidth, kHeight, true));
            if (buffer.Surface() == nullptr) return {};
            buffer.Surface()->SetPalette(samplePalette.get(), 0, 256, true);
            Draw(&buffer, view, clear, withShape);
            buffer.Prepare(0);
            for (i32 y = 0; y < kHeight; ++y)
                pixels.insert(pixels.end(), buffer.pixels + y * buffer.stride, buffer.pixels + y * buffer.stride + kWidth);
            buffer.Unprepare(0);
        }
        GS3DBufferManager::CleanupAtExit();
        return Colours(pixels, *samplePalette);
    }

    // The frame through the OpenGL device on a window of the frame's size,
    // captured from the front buffer after the flip.
    glreal::Picture OpenGLFrame(const View& view, u8 clear, bool withShape) {
        GS3DBufferManager::ResetForTesting();
        GS3DBufferManager::SetManagerSource(&SoftwareAndOpenGLDevices::Source());
        glreal::Picture picture;
        {
            GS3DBuffer buffer(Window(kWidth, kHeight), 16, false);
            EXPECT_TRUE(buffer.SelectDevice(false, GFXDevice::kTypeOpenGL, 0, kWidth, kHeight, true));
            GFXSurface* s = buffer.Surface();
            if (s == nullptr || s->kind != GFXSurface::kKindOpenGL) {
                ADD_FAILURE() << "no OpenGL surface";
                return picture;
            }
            s->SetPalette(samplePalette.get(), 0, 256, true);
            Draw(&buffer, view, clear, withShape);
            buffer.FlipDevice();
            picture = glreal::Capture(s);
        }
        GS3DBufferManager::CleanupAtExit();
        return picture;
    }
};

// The same frame through OpenGL agrees with the software one: the ground
// covers the same pixels, and its colours differ only as far as filtered
// textures and light maps of 16-bit texels take them.
TEST_F(TerrainFrameGLTest, OpenGLFrameAgreesWithTheSoftwareFrame) {
    const glreal::Picture soft = SoftwareFrame(kWholeView, kClear, true);
    const glreal::Picture gl = OpenGLFrame(kWholeView, kClear, true);
    ASSERT_EQ(soft.pixels.size(), static_cast<size_t>(kWidth * kHeight));
    ASSERT_EQ(gl.pixels.size(), soft.pixels.size());
    const RGB sky = soft.At(0, 0);
    i32 softGround = 0, glGround = 0, bothGround = 0, close = 0;
    i64 distanceSum = 0;
    for (size_t i = 0; i < soft.pixels.size(); ++i) {
        const bool a = ChannelDistance(soft.pixels[i], sky) > 8, b = ChannelDistance(gl.pixels[i], sky) > 8;
        softGround += a;
        glGround += b;
        if (!a || !b) continue;
        ++bothGround;
        const int d = ChannelDistance(soft.pixels[i], gl.pixels[i]);
        distanceSum += d;
        close += d <= 40;
    }
    if (std::getenv("KV_GOLDEN_PRINT") != nullptr) {
        std::printf("ground: software %d, OpenGL %d, both %d; within 40: %d; mean distance %.1f\n", softGround, glGround,
                    bothGround, close, bothGround > 0 ? static_cast<double>(distanceSum) / bothGround : 0.0);
        std::vector<u8> rgb;
        for (const RGB& c : gl.pixels)
            for (int k = 0; k < 3; ++k) rgb.push_back(static_cast<u8>(c[static_cast<size_t>(k)]));
        Dump("terrain_golden_gl.rgb", rgb);
    }
    EXPECT_GT(softGround, kWidth * kHeight / 4);
    // The same outline: the pixels that only one device covers are edge pixels.
    EXPECT_GE(bothGround, softGround * 97 / 100);
    EXPECT_GE(bothGround, glGround * 97 / 100);
    EXPECT_GE(close, bothGround * 85 / 100);
    EXPECT_LT(static_cast<double>(distanceSum) / std::max(bothGround, 1), 24.0);
}

// The crack search through OpenGL: over the key colour, nothing enclosed by
// the ground is left unwritten.
TEST_F(TerrainFrameGLTest, NoPixelIsLeftUnwrittenBetweenLevels) {
    const glreal::Picture gl = OpenGLFrame(kWholeView, kKey, false);
    ASSERT_EQ(gl.pixels.size(), static_cast<size_t>(kWidth * kHeight));
    const RGB key = gl.At(0, 0);
    const GFXPaletteEntry& want = samplePalette->sets[0].colors[kKey];
    EXPECT_LE(ChannelDistance(key, RGB{want.red, want.green, want.blue}), 8);
    std::vector<u8> marks;
    i32 ground = 0;
    for (const RGB& c : gl.pixels) {
        const bool isKey = ChannelDistance(c, key) <= 4;
        marks.push_back(isKey ? kKey : 1);
        ground += !isKey;
    }
    EXPECT_GT(ground, kWidth * kHeight / 4);
    EXPECT_EQ(EnclosedKeyPixels(marks, kKey), 0);
}

}  // namespace
