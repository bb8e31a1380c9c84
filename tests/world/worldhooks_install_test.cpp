// The lake world's answers to the shell's and the lake's hooks: each case
// fails while its hook keeps the do-nothing default.
#include "world/worldhooks_install.h"

#include <gtest/gtest.h>

#include "app/gamehooks.h"
#include "app/programloop.h"
#include "applib/palette.h"
#include "engine3d/buffer3d.h"
#include "support/headless.h"
#include "world/lake.h"
#include "world/lakedata.h"
#include "world/object.h"
#include "world/view3d.h"

namespace world {
namespace {

// The stub hooks capture nothing and read this one object when called, so a test changes their
// answers by setting a field after SetUp has run.
struct Flags {
    bool fishing = false, navigation = false, network = false;
    i32 mode = 0;
};
Flags gFlags;

class WorldHooksInstallTest : public ::testing::Test {
protected:
    // The hook tables are copied before any stub is written, so TearDown can put them back whole.
    // The install call comes last, and it runs with the stubs already in place.
    void SetUp() override {
        ResetHeadlessHost(100000);
        gFlags = Flags{};
        savedWorld = gWorldHooks;
        savedLake = gLakeHooks;
        savedView = gViewHost;
        savedNet = gNetHooks;
        savedCareer = gCareerHooks;
        gViewHost.FishingLoopCurrent = [] { return gFlags.fishing; };
        gViewHost.NavigationLoopCurrent = [] { return gFlags.navigation; };
        gNetHooks.NetworkGameInProgress = [] { return gFlags.network; };
        gCareerHooks.GameMode = [] { return gFlags.mode; };
        InstallWorldShellHooks();
    }
    // The timer and the current lake data lie outside the saved tables, so they are cleared
    // separately and nothing leaks into the next test.
    void TearDown() override {
        gFishingTimer.Reset();
        SetCurrentLakeData(nullptr);
        gWorldHooks = savedWorld;
        gLakeHooks = savedLake;
        gViewHost = savedView;
        gNetHooks = savedNet;
        gCareerHooks = savedCareer;
    }

private:
    AppWorldHooks savedWorld;
    LakeHooks savedLake;
    ViewHostHooks savedView;
    AppNetHooks savedNet;
    AppCareerHooks savedCareer;
};

TEST_F(WorldHooksInstallTest, ClearingTheLakeDataForgetsTheRecord) {
    LakeData record;
    SetCurrentLakeData(&record);
    gWorldHooks.ClearLakeData();
    EXPECT_EQ(CurrentLakeData(), nullptr);
}

TEST_F(WorldHooksInstallTest, TheSceneLoopIsTheFishingOrTheNavigationLoop) {
    struct Case {
        bool fishing, navigation, scene;
    };
    for (const Case& c : {Case{false, false, false}, Case{true, false, true}, Case{false, true, true}}) {
        gFlags.fishing = c.fishing;
        gFlags.navigation = c.navigation;
        // The two flags are streamed so that a failure tells which case broke.
        EXPECT_EQ(gWorldHooks.SceneLoopCurrent(), c.scene) << c.fishing << c.navigation;
    }
}

TEST_F(WorldHooksInstallTest, StartingTheFrameClockRunsItFromZero) {
    gFishingTimer.Reset();
    // Leftover time makes the zero check below count: a start that kept the old total would not
    // read 0.
    gFishingTimer.accumulated = 5000;
    gWorldHooks.StartFrameClock();
    EXPECT_TRUE(gFishingTimer.running);
    EXPECT_EQ(gFishingTimer.Now(), 0u);
    win::host::Headless().SetTime(100000 + 200);
    EXPECT_EQ(gFishingTimer.Now(), 200u);
    // The frame steps take their time from it.
    FrameTime = 0;
    // With FrameTime at 0, the whole 200 on the timer becomes one step: 200 milliseconds give a
    // FrameDelta of 0.2 seconds.
    UpdateFrameClock();
    EXPECT_FLOAT_EQ(FrameDelta, 0.2f);
}

TEST_F(WorldHooksInstallTest, TheLakePaletteGoesToTheCurrentLoop) {
    GS3DBuffer buffer(64, 48, 8, false);
    GSPaletteEntry entries[8] = {};
    // The three components differ, so a swapped channel would show in the checks below.
    entries[7] = GSPaletteEntry{10, 20, 30, 0};
    const GSPalette lake(entries, 0, 8);
    buffer.SetPalette(&lake);
    // A failed ASSERT leaves the test at once, so it stands before CurrentLoop is changed.
    ASSERT_NE(buffer.palette, nullptr);
    ProgramLoop* before = CurrentLoop;
    ProgramLoop loop;
    CurrentLoop = &loop;
    gLakeHooks.SetLoopPalette(&buffer);
    // Restored before the checks, so the global does not keep pointing at a local loop.
    CurrentLoop = before;
    EXPECT_TRUE(loop.palettePending);
    EXPECT_EQ(loop.palette.entries[7].green, 20);
    EXPECT_EQ(ProgramPalette().entries[7].blue, 30);
}

TEST_F(WorldHooksInstallTest, TheLakeAsksTheNetworkAndTheGameMode) {
    // The same installed hook answers false and then true, so it must ask at each call and not
    // keep the value from install time.
    EXPECT_FALSE(gLakeHooks.NetworkGame());
    gFlags.network = true;
    EXPECT_TRUE(gLakeHooks.NetworkGame());
    for (i32 mode : {0, 1, 2}) {
        gFlags.mode = mode;
        EXPECT_EQ(gLakeHooks.GameMode(), mode);
    }
}

}  // namespace
}  // namespace world
