// The control panel strip on the sample lake with the game's own hooks: the
// lake entered through the world, which opens the panel, and frames of the
// fishing loop presented to the main window, whose bottom rows then show the
// strip (whatever is drawn over the view in 2D) and whose rows above it show
// the 3D view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/gamehooks.h"
#include "app/mainwindow.h"
#include "app/programloop.h"
#include "app/screens.h"
#include "applib/app.h"
#include "applib/buffer.h"
#include "applib/dirty.h"
#include "applib/hotspot.h"
#include "applib/interface.h"
#include "fishing/boat.h"
#include "fishing/fishmanager.h"
#include "fishing/sample_trip.h"
#include "world/lake.h"
#include "world/lakedata.h"
#include "world/object.h"
#include "world/weather.h"
#include "platform/win/gdi_layer.h"
#include "platform/win/user.h"
#include "screens/fishcaught.h"
#include "screens/livewell.h"
#include "screens/protips.h"
#include "screens/readouts.h"
#include "screens/simpanel.h"
#include "screens/simpanel_answers.h"
#include "screens/simpanel_screen.h"
#include "wiring/answers.h"
#include "screens/screen_doubles.h"

namespace {

using namespace screens;

constexpr i32 kWidth = sampletrip::kWidth;
constexpr i32 kHeight = sampletrip::kHeight;

// The buffer's pixels as 0x00RRGGBB through the palette its surface shows
// them with, rows top down.
std::vector<std::uint32_t> Colours(GS3DBuffer* buffer) {
    std::vector<std::uint32_t> out;
    const GFXPalette* palette = buffer->Surface() != nullptr ? buffer->Surface()->palette : nullptr;
    if (palette == nullptr) return out;
    buffer->Prepare(0);
    for (i32 y = 0; y < buffer->height; ++y)
        for (i32 x = 0; x < buffer->width; ++x) {
            const u8 index = buffer->pixels[static_cast<std::ptrdiff_t>(y) * buffer->stride + x];
            const GFXPaletteEntry& e = palette->sets[0].colors[index];
            out.push_back(static_cast<std::uint32_t>(e.red) << 16 | static_cast<std::uint32_t>(e.green) << 8 | e.blue);
        }
    buffer->Unprepare(0);
    return out;
}

// The rows [top, top + count) of the main window's client area as composed.
std::vector<std::uint32_t> ComposedRows(const win::layer::ComposedImage& image, i32 top, i32 count) {
    std::vector<std::uint32_t> out;
    for (i32 y = top; y < top + count; ++y)
        for (i32 x = 0; x < kWidth; ++x) out.push_back(image.At(image.client.left + x, image.client.top + y));
    return out;
}

// Which pixels of the rows [top, top + count) of the window's client area the
// window's visible child windows cover.
std::vector<bool> CoveredByChildren(win::HWND window, i32 top, i32 count) {
    std::vector<bool> covered(static_cast<std::size_t>(kWidth * count), false);
    win::POINT origin{0, 0};
    win::ClientToScreen(window, &origin);
    for (win::HWND w = win::GetWindow(window, win::GW_CHILD); w != nullptr; w = win::GetWindow(w, win::GW_HWNDNEXT)) {
        if (!win::IsWindowVisible(w)) continue;
        win::RECT r{};
        win::GetWindowRect(w, &r);
        for (i32 y = std::max<i32>(r.top - origin.y, top); y < std::min<i32>(r.bottom - origin.y, top + count); ++y)
            for (i32 x = std::max<i32>(r.left - origin.x, 0); x < std::min<i32>(r.right - origin.x, kWidth); ++x)
                covered[static_cast<std::size_t>((y - top) * kWidth + x)] = true;
    }
    return covered;
}

class SimPanelLakeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetHeadlessHost(100000);
        ResetGameTime();
        ResetScreensForTesting();
        world::ResetSceneObjectsForTesting();
        fishing::ResetFishingStateForTesting();
        world::gSceneryState.Reset();
        gInput = InputState{};
        std::string error;
        ASSERT_TRUE(game.Build(&error)) << error;
        softwareonly::StartDevices();
        started = true;
        // The view's device draws into a window surface, presented as the
        // program's is.
        SetSoftwareSurfaceCreators(nullptr, nullptr);
        // The main window and its 3D view child, as the program makes them.
        using namespace win;
        parent = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr, nullptr,
                                 nullptr, nullptr);
        child = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, kWidth, kHeight, parent, nullptr, nullptr,
                                nullptr);
        ASSERT_NE(child, nullptr);
        gApp.mainWindow = parent;
        gMainWindow.parentWindow = parent;
        gMainWindow.childWindow = child;
        view = new GS3DBuffer(child, 8, true);
        ASSERT_TRUE(view->SelectDevice(false, 0, 0, kWidth, kHeight, true));
        ASSERT_NE(view->Surface(), nullptr);
    }
    void TearDown() override {
        gInput = InputState{};
        CurrentLoop = &gMainProgramLoop;
        if (entered) {
            SimPanel::Close();
            fishing::DestroyBoatForTesting();
            lakeframe::LeaveLake();
            // The manager is one of the game objects deleted below; the next
            // entry of a lake makes a new one.
            fishing::DestroyFishManager();
        }
        while (world::GameObjectList.next != nullptr) delete world::GameObjectList.next;
        delete view;
        gMainWindow.parentWindow = gMainWindow.childWindow = nullptr;
        gMainWindow.mainBuffer = nullptr;
        gApp.mainWindow = nullptr;
        if (started) {
            GS3DBufferManager::CleanupAtExit();
            softwareonly::StopDevices();
        }
        saved.Restore();
        gFishCaughtEnv = caught;
        ResetScreensForTesting();
        fishing::ResetFishingStateForTesting();
        world::gSceneryState.Reset();
        world::ResetSceneObjectsForTesting();
        ResetResourceManagerForTesting();
        win::layer::ResetWindowManager();
    }

    sampletrip::SavedHooks saved;
    FishCaughtEnv caught = gFishCaughtEnv;
    lakeframe::SampleGame game;
    win::HWND parent = nullptr, child = nullptr;
    GS3DBuffer* view = nullptr;
    bool started = false, entered = false;
};

TEST_F(SimPanelLakeTest, EnteringTheLakeOpensTheStripUnderTheView) {
    sampletrip::InstallGameHooks();
    wiring::WireFishingFromScreens();
    wiring::WireAppFromScreens();
    testdoubles::CloseWaterScreensOnly();
    ASSERT_TRUE(MountVolume("Shapes.vol"));
    ASSERT_TRUE(lakeframe::EnterSampleLake(view, {}, sampletrip::MakeEntryObjects));
    entered = true;

    // Entering the lake opened the panel on a strip as wide as the view.
    ProgInterface* panel = SimPanelInterface();
    ASSERT_NE(panel, nullptr);
    GSBuffer* strip = panel->buffer;
    auto* strip3d = dynamic_cast<GS3DBuffer*>(strip);
    ASSERT_NE(strip3d, nullptr);
    const i32 rows = strip->height;
    ASSERT_GT(rows, 0);
    ASSERT_LT(rows, kHeight / 2);
    EXPECT_EQ(strip->width, kWidth);

    // Frames of the fishing loop from the shore view: the controls drawn, then
    // the lake scene drawn and presented with the strip's dirty rectangles.
    const lakeframe::View& from = lakeframe::kShoreView;
    world::SetViewCameraPose(from.eye, from.heading, from.pitch);
    CurrentLoop = &fishing::gFishingLoop;
    // The program's view records its changes, as the main window makes it, and
    // the angler's rod is drawn over it in 2D, down through the strip's rows:
    // those changes are flushed at the next frame's start.
    view->SetFlags(GSBUF_DIRTY);
    ASSERT_NE(view->dirty, nullptr);
    // The first present after entering the lake only flushes the 2D buffers.
    for (i32 frame = 0; frame < 2; ++frame) {
        DrawHotspots(0, 0);
        if (frame == 1) {
            const GSLine rod{kWidth / 2 - 20, kHeight - rows - 30, kWidth / 2 + 20, kHeight - 1};
            view->DrawLine(&rod);
            ASSERT_NE(view->dirty->first, nullptr);
        }
        fishing::gFishingLoop.Present();
    }
    CurrentLoop = &gMainProgramLoop;

    win::layer::ComposedImage image;
    ASSERT_TRUE(win::layer::ComposeWindow(parent, &image));
    ASSERT_EQ(image.client.right - image.client.left, kWidth);
    ASSERT_EQ(image.client.bottom - image.client.top, kHeight);
    const std::vector<std::uint32_t> stripColours = Colours(strip3d);
    const std::vector<std::uint32_t> viewColours = Colours(view);
    ASSERT_EQ(stripColours.size(), static_cast<std::size_t>(kWidth * rows));
    ASSERT_EQ(viewColours.size(), static_cast<std::size_t>(kWidth * kHeight));

    // The bottom rows show the strip, but for the text controls' own edit
    // windows laid over it; and they are not what the view holds there.
    const std::vector<bool> covered = CoveredByChildren(child, kHeight - rows, rows);
    const std::vector<std::uint32_t> bottom = ComposedRows(image, kHeight - rows, rows);
    i32 compared = 0, strayPixels = 0, likeView = 0;
    for (std::size_t i = 0; i < bottom.size(); ++i) {
        if (covered[i]) continue;
        ++compared;
        strayPixels += bottom[i] != stripColours[i];
        likeView += stripColours[i] == viewColours[static_cast<std::size_t>(kWidth * (kHeight - rows)) + i];
    }
    EXPECT_GT(compared, kWidth * rows * 3 / 4);
    EXPECT_EQ(strayPixels, 0) << "of " << compared << " pixels of the strip's rows";
    EXPECT_LT(likeView, compared / 2);
    // Above it, the view's own picture.
    const std::vector<std::uint32_t> above(viewColours.begin(), viewColours.begin() + kWidth * (kHeight - rows));
    std::vector<std::uint32_t> distinct(above);
    std::sort(distinct.begin(), distinct.end());
    EXPECT_GT(std::unique(distinct.begin(), distinct.end()) - distinct.begin(), 8) << "the view shows no lake";
    EXPECT_TRUE(ComposedRows(image, 0, kHeight - rows) == above) << "the rows above the strip do not show the view";
}

// The pro tip's situation is read off the water: the lake's season, clock,
// water temperature, weather and clarity, the depth under the boat, the
// lake's species slots and its fish; a change on the water changes the tips
// that apply.
TEST_F(SimPanelLakeTest, TheProTipSituationComesFromTheWater) {
    sampletrip::InstallGameHooks();
    wiring::WireFishingFromScreens();
    wiring::WireAppFromScreens();
    testdoubles::CloseWaterScreensOnly();
    ASSERT_TRUE(MountVolume("Shapes.vol"));
    ASSERT_TRUE(lakeframe::EnterSampleLake(view, {}, sampletrip::MakeEntryObjects));
    entered = true;
    ASSERT_NE(gWeather, nullptr);
    const LakeData* lake = CurrentLakeData();
    ASSERT_NE(lake, nullptr);

    struct Case { i32 season, hour, temperature, clarity, tip; };
    const Case cases[] = {{0, 6, 48, 0, 1}, {2, 19, 85, 3, 5}, {3, 23, 57, 4, 3}};
    for (const Case& c : cases) {
        gWeather->season = c.season;
        gWeather->clock.hour = c.hour;
        gWeather->waterTemperature = static_cast<i16>(c.temperature);
        gWeather->waterClarity = c.clarity;
        const ProTipSituation s = CurrentProTipSituation();
        EXPECT_EQ(s.season, c.season);
        EXPECT_EQ(s.hour, c.hour);
        EXPECT_EQ(s.waterTemperature, c.temperature);
        EXPECT_EQ(s.clarity, c.clarity);
        EXPECT_EQ(s.weather, gWeather->type);
        for (u32 i = 0; i < world::kLakeSpeciesSlots; ++i) EXPECT_EQ(s.lakeSpecies[i], lake->species[i].species) << i;
        EXPECT_EQ(s.blackBass || s.whiteBass || s.otherFish, world::FishList.next != nullptr);
        if (fishing::gBoat != nullptr) {
            EXPECT_FLOAT_EQ(s.depth, world::GetDepthAt(fishing::gBoat->position.x, fishing::gBoat->position.y));
            EXPECT_EQ(s.trollingMotor, fishing::gBoat->GetMotorKind() == 0);
        }
        EvaluateProTipSituation();
        for (i32 tip = 1; tip <= 6; ++tip) EXPECT_EQ(gProTips.applicable[tip], tip == c.tip) << tip;
    }
}

}  // namespace
