// The sample lake's frame through the OpenGL, Direct3D and Glide devices
// (llvmpipe where no GPU is, headless through the platform layer; the
// Direct3D and Glide stand-ins as the program meets them), compared with the
// same frame drawn through the software device; and frames drawn one after
// another on every device, their heap allocations counted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "engine3d/software_only.h"
#include "gfx/opengl/llvmpipe_fixture.h"
#include "gfx/direct3d/d3ddevice.h"
#include "gfx/opengl/ogldevice.h"
#include "gfx/renderstats.h"
#include "platform/d3d/d3d_layer.h"
#include "platform/cards/present_cards.h"
#include "platform/ddraw/ddraw_layer.h"
#include "platform/glide/glide_layer.h"
#include "mkdata/mkdata.h"
#include "support/heap_count.h"
#include "world/lake_frame.h"

namespace {

constexpr i32 kWidth = 640;
constexpr i32 kHeight = 480;
constexpr u8 kClear = 0;

using glreal::Picture;
using glreal::RGB;

const std::string gStartDirectory = std::filesystem::current_path().string();

int ChannelDistance(const RGB& a, const RGB& b) {
    int d = 0;
    for (size_t c = 0; c < 3; ++c) d = std::max(d, std::abs(a[c] - b[c]));
    return d;
}

bool Blueish(const RGB& c) { return c[2] > c[0] + 40 && c[2] > c[1]; }

using lakeframe::Band;

// A device of the graphics layer's manager and how it opens (Glide only
// takes over the display).
struct DeviceCase {
    const char* name;
    u32 type;
    bool fullScreen;
    bool nearDepthLeft = false;  // drawn as a frame in play (see DrawLake)
};

void PrintTo(const DeviceCase& device, std::ostream* out) { *out << device.name; }

class LakeFrameGLTest : public glreal::RealGLTest, public testing::WithParamInterface<DeviceCase> {
protected:
    void SetUp() override {
        glreal::RealGLTest::SetUp();
        if (IsSkipped()) return;
        std::string error;
        ASSERT_TRUE(game.Build(&error)) << error;
        SetSoftwareSurfaceCreators(softwareonly::MemoryWindowSurface, nullptr);
    }
    void TearDown() override {
        softwareonly::StopDevices();
        OGLDeviceShutdown();
        D3DDeviceShutdown();
        win::layer::RemoveGlide();
        win::layer::ResetDirect3D();
        ResetResourceManagerForTesting();
        glreal::RealGLTest::TearDown();
    }

    // The lake entered on the buffer, one frame drawn from the view, and the
    // picture read back; empty (with a failure) when the lake cannot be
    // entered. The resource manager starts afresh for each entry.
    // With nearDepthLeft the frame follows what the game's frames leave on
    // a device: the screen is not cleared while fishing, and the panels and
    // windows drawn over the last frame lie near the eye in the depth buffer
    // (here a whole-screen rectangle at the depth the view draws its layers
    // at, in the cleared colour).
    template <typename Read>
    Picture DrawLake(GS3DBuffer* buffer, const lakeframe::View& view, lakeframe::Day day, const Read& read,
                     bool nearDepthLeft = false) {
        ResetResourceManagerForTesting();
        Picture picture;
        if (!lakeframe::EnterSampleLake(buffer, day)) {
            ADD_FAILURE() << "the sample lake cannot be entered";
        } else if (nearDepthLeft) {
            GFXSurface* s = buffer->Surface();
            s->rasterTable->Clear(s, kClear);
            s->rasterTable->SetDepthTest(s, 4);
            const GFXRect all{0, 0, kWidth - 1, kHeight - 1};
            s->rasterTable->FillRect(s, &all, 0.92f, kClear);
            lakeframe::PoseCamera(view);
            world::UpdateLakeEnvironment();
            if (world::gWater != nullptr) {
                world::gWater->Update();
                world::gWater->UpdateRipples();
            }
            buffer->BeginFrame();
            s->rasterTable->SetDepthTest(s, 1);
            world::DrawScene(buffer, world::GameScenePasses());
            buffer->EndFrame();
            picture = read(buffer);
        } else {
            lakeframe::DrawFrame(buffer, view, kClear);
            picture = read(buffer);
        }
        lakeframe::LeaveLake();
        return picture;
    }

    // The software frame (palette indices) seen through the lake's palette.
    Picture SoftwareFrame(const lakeframe::View& view, lakeframe::Day day = {}) {
        return OnSoftware(view, day, [](GS3DBuffer* b) {
            return Picture{kWidth, kHeight, lakeframe::SoftwareColours(b)};
        });
    }

    // The lake entered on a software buffer in memory, one frame drawn from
    // the view, then read(buffer)'s picture.
    template <typename Read>
    Picture OnSoftware(const lakeframe::View& view, lakeframe::Day day, const Read& read) {
        GS3DBufferManager::ResetForTesting();
        GS3DBufferManager::SetManagerSource(&softwareonly::kSource);
        Picture picture;
        {
            GS3DBuffer buffer(kWidth, kHeight, 8, false);
            EXPECT_TRUE(buffer.SelectDevice(false, 0, 0, kWidth, kHeight, true));
            if (buffer.Surface() == nullptr) return picture;
            picture = DrawLake(&buffer, view, day, read);
        }
        GS3DBufferManager::CleanupAtExit();
        return picture;
    }

    // The device's frame on a window of the frame's size, captured from the
    // front buffer after the flip. The devices come from the graphics
    // layer's manager with the cards the program finds and OpenGL offered.
    Picture DeviceFrame(const DeviceCase& device, const lakeframe::View& view, lakeframe::Day day = {}) {
        return OnDevice(device, view, day, [](GS3DBuffer* b) {
            b->FlipDevice();
            return Picture{kWidth, kHeight, lakeframe::DeviceColours(b->Surface())};
        });
    }

    // The lake entered on the device, one frame drawn from the view, then
    // read(buffer)'s picture.
    template <typename Read>
    Picture OnDevice(const DeviceCase& device, const lakeframe::View& view, lakeframe::Day day, const Read& read) {
        win::layer::RegisterDirectDrawModule();
        win::layer::ApplyPresentCards();
        SetOpenGLOffered(1);
        GS3DBufferManager::ResetForTesting();
        GS3DBufferManager::SetManagerSource(nullptr);
        Picture picture;
        {
            GS3DBuffer buffer(Window(kWidth, kHeight), 16, false);
            EXPECT_TRUE(buffer.SelectDevice(device.fullScreen, device.type, 0, kWidth, kHeight, true));
            GFXSurface* s = buffer.Surface();
            if (s == nullptr || s->kind < GFXSurface::kKindDirect3D) {
                ADD_FAILURE() << "no " << device.name << " surface";
                return picture;
            }
            // The game draws through the device as hardware rendering: the
            // device's buffer is the main 3D buffer, and the water takes its
            // hardware pass.
            gMainWindow.hardware = 1;
            gMainWindow.deviceBuffer = &buffer;
            picture = DrawLake(&buffer, view, day, read, device.nearDepthLeft);
            gMainWindow.deviceBuffer = nullptr;
            gMainWindow.hardware = 0;
        }
        GS3DBufferManager::CleanupAtExit();
        return picture;
    }

    lakeframe::SampleGame game;
};

// A frame both devices draw: the view, the day the lake is entered on, and
// a band of water below the horizon.
struct Scene {
    const char* name;
    lakeframe::View view;
    lakeframe::Day day;
    Band water;
};

// Over the water toward the far shore at noon; the same at dusk under an
// overcast sky, where the water's texture lies in the dark end of its
// ramp; and two metres under the water looking up toward the surface, the
// distance fading into the under-water fog.
const Scene kScenes[] = {
    {"noon", lakeframe::kShoreView, {}, {"water", 0, 240, kWidth, kHeight}},
    {"dusk", lakeframe::kShoreView, {19.5f, 2}, {"water", 0, 240, kWidth, kHeight}},
    {"under water", {{512.0f, 330.0f, 28.0f}, 0.0f, 0.3f}, {}, {"fogged water", 0, 300, kWidth, kHeight}},
};

// Each device's frame shows what the software frame shows: the sky ring
// above the horizon, the water below it, nothing of the background left
// below the horizon, and colours close to the software ones.
// The tolerance (lakeframe::WithinTolerance): the mean of the largest
// channel difference per pixel over the whole frame stays under 8 (of 255),
// and at least 97% of the pixels lie within 40 of the software colour.
// Over the water the mean stays under 6: five
// or six bits a channel (up to 8 of 255 each) fit, the flat blobs of a
// texture kept in four bits a channel (up to 16) do not, nor does a fog of
// another colour.
TEST_P(LakeFrameGLTest, DeviceFrameAgreesWithTheSoftwareFrame) {
    for (const Scene& scene : kScenes) {
        SCOPED_TRACE(scene.name);
        const Picture soft = SoftwareFrame(scene.view, scene.day);
        const Picture gl = DeviceFrame(GetParam(), scene.view, scene.day);
        ASSERT_EQ(soft.pixels.size(), static_cast<size_t>(kWidth * kHeight));
        ASSERT_EQ(gl.pixels.size(), soft.pixels.size());

        // The lower rows are drawn: none keeps the cleared background.
        const mkdata::Rgb cleared = mkdata::SampleColours()[kClear];
        const RGB background{cleared.red, cleared.green, cleared.blue};
        i32 softUndrawn = 0, glUndrawn = 0;
        for (i32 y = 300; y < kHeight; ++y) {
            for (i32 x = 0; x < kWidth; ++x) {
                softUndrawn += soft.At(x, y) == background;
                glUndrawn += ChannelDistance(gl.At(x, y), background) <= 4;
            }
        }
        EXPECT_EQ(softUndrawn, 0);
        EXPECT_EQ(glUndrawn, 0);

        const lakeframe::Agreement whole =
            lakeframe::Compare(soft.pixels, gl.pixels, kWidth, Band{"frame", 0, 0, kWidth, kHeight});
        const lakeframe::Agreement water = lakeframe::Compare(soft.pixels, gl.pixels, kWidth, scene.water);
        if (std::getenv("KV_GOLDEN_PRINT") != nullptr) {
            std::printf("%s: mean distance %.2f; within 40: %d of %d; %s: mean %.2f\n", scene.name, whole.mean,
                        whole.close, whole.area, scene.water.name, water.mean);
            const std::string tag = std::string(scene.name) == "noon" ? "" : std::string("_") + scene.name;
            const std::string device = std::string("lake_frame_") + GetParam().name + tag + ".ppm";
            const std::string software = "lake_frame_soft" + tag + ".ppm";
            for (const auto& [name, p] : {std::pair{software, &soft}, std::pair{device, &gl}}) {
                if (FILE* out = std::fopen((gStartDirectory + "/" + name).c_str(), "wb")) {
                    std::fprintf(out, "P6 %d %d 255\n", kWidth, kHeight);
                    for (const RGB& c : p->pixels) {
                        const u8 rgb[3] = {static_cast<u8>(c[0]), static_cast<u8>(c[1]), static_cast<u8>(c[2])};
                        std::fwrite(rgb, 1, 3, out);
                    }
                    std::fclose(out);
                }
            }
        }
        EXPECT_TRUE(lakeframe::WithinTolerance(whole)) << "mean " << whole.mean << ", within " << lakeframe::kNear
                                                       << ": " << whole.close << " of " << whole.area;
        EXPECT_LT(water.mean, 6.0) << scene.water.name;
    }
}

// The noon view over the water shows the sky ring above the horizon and the
// water below it, blue in the middle columns of both pictures.
TEST_P(LakeFrameGLTest, TheSkyAndTheWaterAreBlue) {
    const Picture soft = SoftwareFrame(lakeframe::kShoreView);
    const Picture gl = DeviceFrame(GetParam(), lakeframe::kShoreView);
    ASSERT_EQ(soft.pixels.size(), static_cast<size_t>(kWidth * kHeight));
    ASSERT_EQ(gl.pixels.size(), soft.pixels.size());
    const Band kSky{"sky", 160, 100, 480, 200};
    const Band kWater{"water", 160, 240, 480, 330};
    for (const Band& band : {kSky, kWater}) {
        i32 softBlue = 0, glBlue = 0, area = 0;
        for (i32 y = band.y0; y < band.y1; ++y) {
            for (i32 x = band.x0; x < band.x1; ++x, ++area) {
                softBlue += Blueish(soft.At(x, y));
                glBlue += Blueish(gl.At(x, y));
            }
        }
        EXPECT_GE(softBlue, area * 9 / 10) << band.name;
        EXPECT_GE(glBlue, area * 9 / 10) << band.name;
    }
}

// The angler's view in play looks along the shore, whose far end lies some
// hundreds of metres off: the terrain there is drawn from the smaller levels
// of its textures' mip chains. The band from the far shore's land down to
// the water shows the ground in the device's frame wherever the software
// frame shows it, not black (the levels below the first were read without
// the texture's palette on Direct3D).
TEST_P(LakeFrameGLTest, TheFarShoreShowsItsGroundInTheAnglersView) {
    const Picture soft = SoftwareFrame(lakeframe::kAnglerView);
    const Picture device = DeviceFrame(GetParam(), lakeframe::kAnglerView);
    ASSERT_EQ(soft.pixels.size(), static_cast<size_t>(kWidth * kHeight));
    ASSERT_EQ(device.pixels.size(), soft.pixels.size());
    const auto dark = [](const RGB& c) { return c[0] + c[1] + c[2] < 60; };
    const Band kShore{"far shore", 0, 90, kWidth, 150};
    i32 ground = 0, blackened = 0;
    for (i32 y = kShore.y0; y < kShore.y1; ++y) {
        for (i32 x = kShore.x0; x < kShore.x1; ++x) {
            if (dark(soft.At(x, y))) continue;
            ++ground;
            blackened += dark(device.At(x, y));
        }
    }
    EXPECT_GT(ground, (kShore.x1 - kShore.x0) * (kShore.y1 - kShore.y0) * 9 / 10) << "the software frame's shore";
    EXPECT_LT(blackened, ground / 200) << "of " << ground << " pixels of the " << kShore.name;
}

INSTANTIATE_TEST_SUITE_P(Devices, LakeFrameGLTest,
                         testing::Values(DeviceCase{"OpenGL", GFXDevice::kTypeOpenGL, false},
                                         DeviceCase{"Direct3D", GFXDevice::kTypeDirect3D, false},
                                         DeviceCase{"Glide", GFXDevice::kTypeGlide, true},
                                         DeviceCase{"GlideInPlay", GFXDevice::kTypeGlide, true, true}),
                         [](const testing::TestParamInfo<DeviceCase>& info) { return std::string(info.param.name); });

// Frames of play drawn one after another from one view, nothing in it
// changing (the water still): once the first frames made what the view
// needs (textures converted, programs linked, lists grown to their size), a
// frame's drawing allocates nothing on any device, however many polygon
// draws it hands over, and showing it in the window allocates no more than
// the device context the Win32 layer hands out for it (the DC and its
// record of being handed out). A device that allocates for each draw (some
// thousands of times a frame) grows the heap all through play.
class SteadyFrameTest : public LakeFrameGLTest {};

constexpr int kSettleFrames = 3;
constexpr int kCountedFrames = 4;
constexpr std::uint64_t kMostShowAllocations = 2;
// The angler's view hands over more polygon draws than this each frame
// (some 500 to 1,500, as each device counts them).
constexpr u32 kManyDraws = 400;

TEST_P(SteadyFrameTest, AFrameAllocatesNothing) {
    const DeviceCase& device = GetParam();
    const bool software = device.type == GFXDevice::kTypeSoftware;
    std::uint64_t drawing = 0, showing = 0;
    u32 fewestDraws = ~0u;
    const auto play = [&](GS3DBuffer* b) {
        for (int frame = 0; frame < kSettleFrames + kCountedFrames; ++frame) {
            const std::uint64_t before = heapcount::Allocations();
            lakeframe::DrawFrame(b, lakeframe::kAnglerView, kClear);
            const std::uint64_t drawn = heapcount::Allocations();
            const u32 draws = gRenderStats.primitiveDraws;
            if (!software) b->FlipDevice();
            if (frame < kSettleFrames) continue;
            drawing += drawn - before;
            showing += heapcount::Allocations() - drawn;
            fewestDraws = std::min(fewestDraws, draws);
        }
        return Picture{};
    };
    if (software)
        OnSoftware(lakeframe::kAnglerView, {}, play);
    else
        OnDevice(device, lakeframe::kAnglerView, {}, play);
    ASSERT_NE(fewestDraws, ~0u) << "no frame was drawn";
    EXPECT_GT(fewestDraws, kManyDraws);
    EXPECT_EQ(drawing, 0u) << "allocations in " << kCountedFrames << " frames' drawing";
    EXPECT_LE(showing, kMostShowAllocations * kCountedFrames)
        << "allocations in showing " << kCountedFrames << " frames";
}

INSTANTIATE_TEST_SUITE_P(Devices, SteadyFrameTest,
                         testing::Values(DeviceCase{"Software", GFXDevice::kTypeSoftware, false},
                                         DeviceCase{"OpenGL", GFXDevice::kTypeOpenGL, false},
                                         DeviceCase{"Direct3D", GFXDevice::kTypeDirect3D, false},
                                         DeviceCase{"Glide", GFXDevice::kTypeGlide, true}),
                         [](const testing::TestParamInfo<DeviceCase>& info) { return std::string(info.param.name); });

}  // namespace
