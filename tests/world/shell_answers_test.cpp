// The lake world's answers to the shell's and the lake's hooks: each case
// fails while its hook keeps the do-nothing default.
#include "world/shell_answers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/gamehooks.h"
#include "app/gametime.h"
#include "app/mainwindow.h"
#include "app/programloop.h"
#include "applib/palette.h"
#include "applib/sessionfacts.h"
#include "engine3d/buffer3d.h"
#include "engine3d/gridfile.h"
#include "engine3d/software_only.h"
#include "gfx/gfxpalette.h"
#include "core/resmanager.h"
#include "support/fresh_state.h"
#include "support/headless.h"
#include "world/lake.h"
#include "world/lake_frame.h"
#include "world/lakedata.h"
#include "world/lakeview.h"
#include "world/object.h"
#include "world/precipitation.h"
#include "world/sceneframe.h"
#include "world/view3d.h"
#include "world/worldconstants.h"
#include "wiring/answers.h"

namespace world {
namespace {

struct Flags {
    bool fishing = false, navigation = false;
};
Flags gFlags;

class WorldHooksInstallTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetHeadlessHost(100000);
        gFlags = Flags{};
        savedWorld = gAppWorldHooks;
        savedView = gViewHostHooks;
        gViewHostHooks.FishingLoopCurrent = [] { return gFlags.fishing; };
        gViewHostHooks.NavigationLoopCurrent = [] { return gFlags.navigation; };
        wiring::WireAppFromWorld();
    }
    void TearDown() override {
        gFishingTimer.Reset();
        SetCurrentLakeData(nullptr);
        gAppWorldHooks = savedWorld;
        gViewHostHooks = savedView;
    }

private:
    AppWorldHooks savedWorld;
    ViewHostHooks savedView;
};

TEST_F(WorldHooksInstallTest, ClearingTheLakeDataForgetsTheRecord) {
    LakeData record;
    SetCurrentLakeData(&record);
    gAppWorldHooks.ClearLakeData();
    EXPECT_EQ(CurrentLakeData(), nullptr);
}

TEST_F(WorldHooksInstallTest, TheSceneLoopIsTheFishingOrTheNavigationLoop) {
    struct Case {
        bool fishing, navigation, scene;
    };
    for (const Case& c : {Case{false, false, false}, Case{true, false, true}, Case{false, true, true}}) {
        gFlags.fishing = c.fishing;
        gFlags.navigation = c.navigation;
        EXPECT_EQ(gAppWorldHooks.SceneLoopCurrent(), c.scene) << c.fishing << c.navigation;
        // The lake's navigation map is up exactly while the navigation loop runs.
        EXPECT_EQ(GameLakeView().NavigationMapUp(), c.navigation) << c.fishing << c.navigation;
    }
}

TEST_F(WorldHooksInstallTest, StartingTheFrameClockRunsItFromZero) {
    gFishingTimer.Reset();
    gFishingTimer.accumulated = 5000;
    world::StartFrameClock();
    EXPECT_TRUE(gFishingTimer.running);
    EXPECT_EQ(gFishingTimer.Now(), 0u);
    win::host::Headless().SetTime(100000 + 200);
    EXPECT_EQ(gFishingTimer.Now(), 200u);
    // The frame steps take their time from it.
    FrameTime = 0;
    UpdateFrameClock();
    EXPECT_FLOAT_EQ(FrameDelta, 0.2f);
}

TEST_F(WorldHooksInstallTest, TheLakePaletteGoesToTheCurrentLoop) {
    GS3DBuffer buffer(64, 48, 8, false);
    GSPaletteEntry entries[8] = {};
    entries[7] = GSPaletteEntry{10, 20, 30, 0};
    const GSPalette lake(entries, 0, 8);
    buffer.SetPalette(&lake);
    ASSERT_NE(buffer.palette, nullptr);
    ProgramLoop* before = CurrentLoop;
    ProgramLoop loop;
    CurrentLoop = &loop;
    GameLakeParts().SetLoopPalette(&buffer);
    CurrentLoop = before;
    EXPECT_TRUE(loop.palettePending);
    EXPECT_EQ(loop.palette.entries[7].green, 20);
    EXPECT_EQ(ProgramPalette().entries[7].blue, 30);
}

TEST_F(WorldHooksInstallTest, TheGridQuerySwitchIsTheBlockCachesTouchOnEveryAccess) {
    struct Case {
        bool before, on;
    };
    for (const Case& c : {Case{true, false}, Case{false, true}, Case{false, false}, Case{true, true}}) {
        BlockCache::touchOnEveryAccess = c.before;
        EXPECT_EQ(GameLakeView().SetGridQuerySwitch(c.on), c.before) << c.before << c.on;
        EXPECT_EQ(BlockCache::touchOnEveryAccess, c.on) << c.before << c.on;
    }
    BlockCache::touchOnEveryAccess = true;
}

TEST_F(WorldHooksInstallTest, OnlyFallingRainHasALevel) {
    EXPECT_EQ(LakeRainLevel(), 0.0f) << "no lake";
    Lake lake;
    gLake = &lake;
    struct Case {
        i32 kind;
        f32 intensity, level;
    };
    // Rain's density is 1.25 times the intensity, at most 1.
    for (const Case& c : {Case{kPrecipitationRain, 0.4f, 0.5f}, Case{kPrecipitationRain, 0.0f, 0.0f},
                          Case{kPrecipitationRain, 1.0f, 1.0f}, Case{kPrecipitationSnow, 0.4f, 0.0f}}) {
        lake.precipitation.SetKind(c.kind);
        lake.precipitation.SetIntensity(c.intensity, false);
        EXPECT_FLOAT_EQ(LakeRainLevel(), c.level) << c.kind << " " << c.intensity;
    }
    gLake = nullptr;
}

// The sample lake in the rain, drawn with the frame's precipitation step left
// at its default and with the lake's precipitation installed.
class RainFrameTest : public WorldHooksInstallTest {
protected:
    void SetUp() override {
        WorldHooksInstallTest::SetUp();
        // The lake's answers as a fresh process has them from the program's wiring.
        wiring::WireAppFromWorld();
        wiring::WireEngine3dFromWorld();
        std::string error;
        ASSERT_TRUE(game.Build(&error)) << error;
        softwareonly::StartDevices();
    }
    void TearDown() override {
        softwareonly::StopDevices();
        ResetResourceManagerForTesting();
        WorldHooksInstallTest::TearDown();
    }
    static std::vector<u8> Pixels(GS3DBuffer& buffer) {
        std::vector<u8> pixels;
        buffer.Prepare(0);
        for (i32 y = 0; y < buffer.height; ++y)
            pixels.insert(pixels.end(), buffer.pixels + y * buffer.stride,
                          buffer.pixels + y * buffer.stride + buffer.width);
        buffer.Unprepare(0);
        return pixels;
    }
    lakeframe::SampleGame game;
};

TEST_F(RainFrameTest, TheRainFallsInTheFrameOnlyThroughThePrecipitationPass) {
    // The lake's passes without the precipitation's.
    struct Dry : ScenePasses {
        void DrawPrecipitation(GS3DBuffer*) const override {}
    } dryPasses;
    GS3DBufferManager::SetManagerSource(&softwareonly::kSource);
    std::vector<u8> dry, wet, dryAgain;
    {
        GS3DBuffer buffer(640, 480, 8, false);
        ASSERT_TRUE(buffer.SelectDevice(false, 0, 0, 640, 480, true));
        ASSERT_TRUE(lakeframe::EnterSampleLake(&buffer));
        SetPrecipitationSeed(1);
        // Rain at full strength: the environment step hands the weather's
        // intensity to the field every frame.
        gLake->weather.airTemperature = 70;
        gLake->weather.precipitation = gLake->weather.targetPrecipitation = 1.0f;
        gLake->precipitation.SetKind(kPrecipitationRain);
        gLake->precipitation.SetIntensity(1.0f, true);
        ASSERT_GT(gLake->precipitation.live, 0u);

        for (i32 i = 0; i < 3; ++i) lakeframe::DrawFrame(&buffer, lakeframe::kShoreView, 0, dryPasses);
        dry = Pixels(buffer);
        for (i32 i = 0; i < 5; ++i) {
            win::host::Headless().SetTime(win::timeGetTime() + 50);
            lakeframe::DrawFrame(&buffer, lakeframe::kShoreView, 0);
        }
        wet = Pixels(buffer);
        lakeframe::DrawFrame(&buffer, lakeframe::kShoreView, 0, dryPasses);
        dryAgain = Pixels(buffer);
        lakeframe::LeaveLake();
    }
    GS3DBufferManager::CleanupAtExit();
    ASSERT_EQ(dry.size(), 640u * 480u);
    EXPECT_GT(std::count_if(dry.begin(), dry.end(), [](u8 p) { return p != 0; }), 100000) << "the lake is drawn";
    // The water ripples from frame to frame; the sky above the horizon
    // (row 215 in this view) stays, but for the drops falling in front of it.
    size_t skyChanges = 0, drops = 0;
    for (size_t i = 0; i < 200u * 640u; ++i) {
        skyChanges += dry[i] != dryAgain[i];
        drops += dry[i] == dryAgain[i] && wet[i] != dry[i];
    }
    EXPECT_EQ(skyChanges, 0u);
    EXPECT_GE(drops, 5u) << "the rain falls in front of the sky only through the precipitation pass";
}

// The day's light on the sample lake's palette: a small change waits (5 s at
// 16 bits, 30 s below), a large one or a new brightness shows at once.
using LakeLightTest = RainFrameTest;

TEST_F(LakeLightTest, SmallLightChangesWaitByTheScreenDepth) {
    GS3DBufferManager::SetManagerSource(&softwareonly::kSource);
    {
        GS3DBuffer buffer(640, 480, 8, false);
        ASSERT_TRUE(buffer.SelectDevice(false, 0, 0, 640, 480, true));
        ASSERT_TRUE(lakeframe::EnterSampleLake(&buffer));
        // The reddest entry of the lake palette: its red channel shows the level.
        i32 probe = 0;
        const auto red = [&] { return buffer.PaletteBank()->sets[0].colors[probe].red; };
        GameTimer reader{0, GAMETIMER_NO_LIMIT};
        const auto wait = [&](u32 ms) {
            for (u32 t = 0; t < ms; t += 250) {
                win::host::Headless().SetTime(win::timeGetTime() + 250);
                (void)reader.Elapsed(false);
            }
        };
        struct Case {
            i32 desktopBits;
            u32 waitMs;
        };
        // Noon of a day from 6:00 to 20:00: the day's light is full.
        gLake->sunrise = {6, 0, 0, 0};
        gLake->sunset = {20, 0, 0, 0};
        gLake->weather.clock.SetTime(13, 0, 0, 0);
        for (const Case& c : {Case{16, 5000}, Case{8, 30000}}) {
            SCOPED_TRACE(c.desktopBits);
            gMainGlobals.desktopDepth = c.desktopBits;
            gMainWindow.gamma = 1.0f;
            gLake->weather.changeFlags = 0;  // a new season would show any level at once
            SetLakeLightLevel(1.0f);
            ApplyLakePalette();  // the palette afresh at level 1
            for (i32 i = 0; i < 256; ++i)
                if (buffer.PaletteBank()->sets[0].colors[i].red > red()) probe = i;
            const u8 full = red();
            ASSERT_GE(full, 200);
            SetLakeLightLevel(0.9f);
            EXPECT_EQ(red(), full) << "a small change waits";
            wait(c.waitMs - 500);
            SetLakeLightLevel(0.9f);
            EXPECT_EQ(red(), full) << "still waiting";
            wait(750);
            SetLakeLightLevel(0.9f);
            EXPECT_EQ(red(), static_cast<u8>(full * 0.9f));
            SetLakeLightLevel(0.5f);
            EXPECT_EQ(red(), static_cast<u8>(full * 0.5f)) << "a large change shows at once";
            gMainWindow.gamma = 1.2f;
            SetLakeLightLevel(0.45f);
            EXPECT_EQ(red(), static_cast<u8>(full * 0.45f)) << "a new brightness shows at once";
        }
        gMainWindow.gamma = 1.0f;
        gMainGlobals.desktopDepth = 16;
        lakeframe::LeaveLake();
    }
    GS3DBufferManager::CleanupAtExit();
}

// The lake's palette applied anew (a device switched, the camera through the
// surface) is lit for the lake's hour at once, whatever level was asked
// last: the level of another trip or hour, held for up to 30 s while the
// day's differs from it by less than a step, drew a trip begun at 10:00 as
// bright as at noon. A network tournament is fished in full daylight.
TEST_F(LakeLightTest, TheLakePaletteAppliedAnewIsLitForTheLakesHour) {
    const FreshState<SessionFacts> fresh(gSession);
    GS3DBufferManager::SetManagerSource(&softwareonly::kSource);
    {
        GS3DBuffer buffer(640, 480, 8, false);
        ASSERT_TRUE(buffer.SelectDevice(false, 0, 0, 640, 480, true));
        ASSERT_TRUE(lakeframe::EnterSampleLake(&buffer));
        gMainGlobals.desktopDepth = 16;
        gLake->weather.changeFlags = 0;
        gLake->sunrise = {6, 0, 0, 0};
        gLake->sunset = {20, 0, 0, 0};
        gLake->weather.clock.SetTime(13, 0, 0, 0);  // noon: full light
        ApplyLakePalette();
        i32 probe = 0;
        for (i32 i = 0; i < 256; ++i)
            if (buffer.PaletteBank()->sets[0].colors[i].red > buffer.PaletteBank()->sets[0].colors[probe].red) probe = i;
        const u8 full = buffer.PaletteBank()->sets[0].colors[probe].red;
        ASSERT_GE(full, 200);
        struct Case {
            i32 hour;
            bool network;
            u32 tournament;  // the network game's kind
            f32 level;       // sin((hour - 6 + 1) x pi / 16), at least 0.5
        };
        for (const Case& c : {Case{9, false, 0, 0.7071f}, Case{7, false, 0, 0.5f}, Case{13, false, 0, 1.0f},
                              Case{7, true, 0, 0.5f}, Case{7, true, 1, 1.0f}, Case{7, false, 1, 0.5f}}) {
            SCOPED_TRACE(testing::Message() << c.hour << " network " << c.network << " tournament " << c.tournament);
            gSession.network.inProgress = c.network;
            gSession.network.tournament = c.tournament;
            SetLakeLightLevel(0.95f);  // asked last, within a step of the day's level or not
            gLake->weather.clock.SetTime(c.hour, 0, 0, 0);
            ApplyLakePalette();
            EXPECT_NEAR(buffer.PaletteBank()->sets[0].colors[probe].red, full * c.level, 1.0);
        }
        lakeframe::LeaveLake();
    }
    GS3DBufferManager::CleanupAtExit();
}

// The lake's palette goes whole (with its shade and haze tables) to the
// buffer of the device the lake was entered on. When another buffer takes
// over the view (the software device's after a trip begun on a hardware
// one), the palette applied to it brings the tables too: through its own
// bank, made from the screens' palette, the software device drew the lake
// black.
TEST_F(LakeLightTest, ABufferTheLakeWasNotEnteredOnDrawsItInTheLakesColours) {
    const auto mean = [](const lakeframe::Colours& colours) {
        double sum = 0;
        for (const auto& c : colours) sum += c[0] + c[1] + c[2];
        return colours.empty() ? 0.0 : sum / (3.0 * static_cast<double>(colours.size()));
    };
    GS3DBufferManager::SetManagerSource(&softwareonly::kSource);
    {
        GS3DBuffer entered(640, 480, 8, false);
        ASSERT_TRUE(entered.SelectDevice(false, 0, 0, 640, 480, true));
        ASSERT_TRUE(lakeframe::EnterSampleLake(&entered));
        lakeframe::DrawFrame(&entered, lakeframe::kShoreView, 0);
        const double drawn = mean(lakeframe::SoftwareColours(&entered));
        ASSERT_GT(drawn, 40.0);
        {
            // A buffer of its own surface, as the main window's buffer is.
            GS3DBuffer other(640, 480, 8, true);
            ASSERT_NE(other.Surface(), nullptr);
            ASSERT_FALSE(other.PaletteBank()->ShadesAs(*entered.PaletteBank()));
            gMainWindow.mainBuffer = &other;
            Setup3DView(PlainCameraMaker());
            ApplyLakePalette();
            EXPECT_TRUE(other.PaletteBank()->ShadesAs(*entered.PaletteBank()));
            lakeframe::DrawFrame(&other, lakeframe::kShoreView, 0);
            const double again = mean(lakeframe::SoftwareColours(&other));
            EXPECT_NEAR(again, drawn, drawn * 0.05);
            gMainWindow.mainBuffer = &entered;
        }
        lakeframe::LeaveLake();
    }
    GS3DBufferManager::CleanupAtExit();
}

// The lake's palette brings its haze colour, toward which the hardware
// devices fog: a bank made from a 2D palette (the menus') names entry 0,
// black, and kept it.
TEST_F(LakeLightTest, TheLakePaletteBringsItsHazeColour) {
    GS3DBufferManager::SetManagerSource(&softwareonly::kSource);
    {
        GS3DBuffer buffer(640, 480, 8, false);
        ASSERT_TRUE(buffer.SelectDevice(false, 0, 0, 640, 480, true));
        ASSERT_TRUE(lakeframe::EnterSampleLake(&buffer));
        buffer.PaletteBank()->hazeColorIndex = 0;
        ApplyLakePalette();
        EXPECT_EQ(buffer.PaletteBank()->hazeColorIndex, mkdata::kSampleHazeIndex);
        lakeframe::LeaveLake();
    }
    GS3DBufferManager::CleanupAtExit();
}

// The game's frame puts on the buffer, at each present, the palette its loop
// was last handed: under the water that is the below-water palette lit by
// the day's light, so that the frame shows the same colours as the lake
// drawn without a loop. A view of the bottom under the water, and one of
// the shore above it, at dawn (light level 0.5) and at noon, each drawn
// after the other side's view: the colours of every pixel, read through the
// buffer's palette, are the ones drawn with.
TEST_F(LakeLightTest, TheLoopsFrameShowsTheLakesColoursOnEitherSide) {
    wiring::WireAppFromWorld();
    constexpr lakeframe::View kBottom{{512.0f, 420.0f, 28.0f}, -2.0f, -0.5f};
    struct Case {
        const char* name;
        f32 hours;
        lakeframe::View before, view;
    };
    const Case cases[] = {{"under the water at dawn", 6.0f, lakeframe::kShoreView, kBottom},
                          {"under the water at noon", 12.0f, lakeframe::kShoreView, kBottom},
                          {"above the water at dawn", 6.0f, kBottom, lakeframe::kShoreView}};
    // The frame's colours (red, green, blue of each pixel) through the
    // buffer's palette (what the loop and the windows show) or through the
    // device's (what the lake is drawn with).
    const auto colours = [](GS3DBuffer& buffer, bool device) {
        std::vector<u8> rgb;
        for (u8 p : Pixels(buffer)) {
            if (device) {
                const GFXPaletteEntry& e = buffer.PaletteBank()->sets[0].colors[p];
                rgb.insert(rgb.end(), {e.red, e.green, e.blue});
            } else {
                const GSPaletteEntry& e = buffer.palette->entries[p];
                rgb.insert(rgb.end(), {e.red, e.green, e.blue});
            }
        }
        return rgb;
    };
    GS3DBufferManager::SetManagerSource(&softwareonly::kSource);
    {
        GS3DBuffer buffer(640, 480, 8, false);
        ASSERT_TRUE(buffer.SelectDevice(false, 0, 0, 640, 480, true));
        ASSERT_TRUE(lakeframe::EnterSampleLake(&buffer));
        ProgramLoop* before = CurrentLoop;
        ProgramLoop loop;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            gLake->weather.clock.SetTimeOfDay(c.hours);
            // Without a loop, as lakeshot draws, then as the game's frame: the
            // lake's step, the loop's present, the scene.
            std::vector<u8> frames[2];
            GFXPaletteEntry drawn[256];
            for (i32 withLoop = 0; withLoop < 2; ++withLoop) {
                CurrentLoop = withLoop != 0 ? &loop : nullptr;
                for (const lakeframe::View& view : {c.before, c.view, c.view}) {
                    world::SetViewCameraPose(view.eye, view.heading, view.pitch);
                    world::UpdateLakeEnvironment();
                    if (withLoop != 0) loop.Present();
                    lakeframe::DrawFrame(&buffer, view, 0);
                }
                frames[withLoop] = colours(buffer, withLoop == 0);
                if (withLoop == 0) std::copy(std::begin(buffer.PaletteBank()->sets[0].colors), std::end(buffer.PaletteBank()->sets[0].colors), drawn);
            }
            CurrentLoop = before;
            ASSERT_EQ(frames[0].size(), 640u * 480u * 3u);
            // Entry for entry the colours shown are the ones drawn with (but
            // for the nearly black ones, which the buffer lifts a little).
            i32 differ = 0;
            for (i32 i = 0; i < 256; ++i) {
                const GSPaletteEntry& shown = buffer.palette->entries[i];
                differ += std::abs(shown.red - drawn[i].red) > 8 || shown.green != drawn[i].green || shown.blue != drawn[i].blue;
            }
            EXPECT_EQ(differ, 0);
            // The frame drawn as the game draws it: no grey of another
            // palette, and the bottom tinted under the water.
            size_t grey = 0;
            for (size_t i = 0; i < frames[1].size(); i += 3) {
                const auto [low, high] = std::minmax({frames[1][i], frames[1][i + 1], frames[1][i + 2]});
                grey += high - low < 4;
            }
            EXPECT_LT(grey, frames[1].size() / 3 / 20);
        }
        CurrentLoop = before;
        lakeframe::LeaveLake();
    }
    GS3DBufferManager::CleanupAtExit();
}

}  // namespace
}  // namespace world
