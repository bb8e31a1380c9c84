// The fishing objects' answers installed for the lake's entry, the camera
// and the boat (each case fails while its hook keeps the do-nothing
// default), and the fishing loop's own questions of the screens and menu.
#include "fishing/world_answers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/gamehooks.h"
#include "app/mainwindow.h"
#include "app/programmenu.h"
#include "applib/hotspot.h"
#include "applib/input.h"
#include "applib/menu.h"
#include "applib/menupopup.h"
#include "applib/sessionfacts.h"
#include "fishing/boat.h"
#include "fishing/caster.h"
#include "fishing/fish.h"
#include "fishing/fishingloop.h"
#include "fishing/fishmanager.h"
#include "fishing/line.h"
#include "fishing/lure.h"
#include "fishing/marker.h"
#include "fishing/pole.h"
#include "fishing/strike.h"
#include "fishing_fixture.h"
#include "support/fresh_state.h"
#include "support/sound_recorder.h"
#include "wiring/answers.h"
#include "world/kovracamera.h"
#include "world/lake.h"

namespace fishing {
namespace {

// Runs the production wiring inside a fixture, then calls the installed answers and compares them
// with globals that the tests set by hand. SetUp copies the hook tables, prepares a hotspot and a
// sound recorder, and wires last; TearDown removes what the tests made and puts the copies back.
// Sound requests travel from the boat's answers to the recorder, whose callbacks write them as
// text into the shared log, emptied before each test. The other tests change the rod, lure, menu,
// display mode or session flags and check that the answer follows.
struct Seen {
    std::vector<std::string> calls;
};
Seen gSeen;

class LoopHooksInstallTest : public fishtest::GameDirTest {
protected:
    void SetUp() override {
        GameDirTest::SetUp();
        gSeen = Seen{};
        // The copies are taken before the assertion below and before the wiring. A failed
        // assertion leaves SetUp early but TearDown still runs, so it must already have real
        // tables to restore.
        savedLake = world::gLakeHooks;
        savedCamera = world::gCameraHooks;
        savedBoat = gBoatHooks;
        savedCaster = gCasterHooks;
        savedFight = gFightHooks;
        savedCareer = gAppCareerHooks;
        savedScreen = gAppScreenHooks;
        // The depth sounder's control is up.
        sounderControl_.id = static_cast<u32>(kDepthSounderInterface);
        sounderControl_.width = sounderControl_.height = 10;
        ASSERT_EQ(AddHotspot(&sounderControl_), 1);
        sound_.emplace();
        // Entries keep call order, with the fields as id, priority, flags, pan, volume, frequency.
        sound_->onPlay = [](const SoundRecorder::Played& p) {
            gSeen.calls.push_back("play " + std::to_string(p.id) + " " + std::to_string(p.priority) + " " +
                                  std::to_string(p.flags) + " " + std::to_string(p.pan) + " " +
                                  std::to_string(p.volume) + " " + std::to_string(p.frequency));
        };
        sound_->onStop = [](i32 id) { gSeen.calls.push_back("stop " + std::to_string(id)); };
        // A fixed answer for one id, independent of what was played or stopped.
        sound_->playing = [](u32 id) { return id == 3186; };
        wiring::WireWorldFromFishing();
    }
    void TearDown() override {
        RemoveHotspots(sounderControl_.id, 0);
        DestroyFishingLine();
        DestroyMarker();
        DestroyPole();
        world::gLakeHooks = savedLake;
        world::gCameraHooks = savedCamera;
        gBoatHooks = savedBoat;
        gCasterHooks = savedCaster;
        gFightHooks = savedFight;
        sound_.reset();
        gAppCareerHooks = savedCareer;
        gAppScreenHooks = savedScreen;
        GameDirTest::TearDown();
    }

private:
    world::LakeHooks savedLake;
    world::CameraHooks savedCamera;
    BoatHooks savedBoat;
    CasterHooks savedCaster;
    FightHooks savedFight;
    AppCareerHooks savedCareer;
    AppScreenHooks savedScreen;
    // Optional so that the recorder starts after the base SetUp and ends at a chosen point in
    // TearDown, not with the fixture object.
    std::optional<SoundRecorder> sound_;
    FreshState<SessionFacts> freshSession_{gSession};

protected:
    GSHotspot sounderControl_;
};

TEST_F(LoopHooksInstallTest, TheDepthSounderIsOpenWhileItsControlExists) {
    EXPECT_TRUE(DepthSounderOpen());
    RemoveHotspots(sounderControl_.id, 0);
    EXPECT_FALSE(DepthSounderOpen());
}

TEST_F(LoopHooksInstallTest, TheMenuBarsPopupAndInGameItemsFollowTheProgramMenu) {
    GSMenu menu;
    // Appended with flags 0, so the item can only become grey through the update call below.
    ASSERT_NE(menu.AppendMenu(50103, "&Save", 0, 0), 0);
    GSMenu* before = gProgramMenu;
    gProgramMenu = &menu;
    // A missing item also gives false; the first check, which expects true, proves that the item
    // is found.
    const auto greyed = [&menu] {
        const GSMenuItem* item = menu.FindItem(50103, nullptr, 0, 0);
        return item != nullptr && (item->flags & win::MF_GRAYED) != 0;
    };
    // Bit 1 without bit 0 greys the in-game items; bit 0 enables them.
    ::UpdateGameMenuItems(2);
    EXPECT_TRUE(greyed());
    ::UpdateGameMenuItems(1);
    EXPECT_FALSE(greyed());

    GSMenuPopup bar, drop;
    EXPECT_FALSE(MenuPopupOpen());
    menu.bar = &bar;
    EXPECT_FALSE(MenuPopupOpen());  // the bar alone is no open pop-up
    bar.child = &drop;
    EXPECT_TRUE(MenuPopupOpen());
    // Locals die in reverse order, drop and bar before menu, so the links are cleared first and
    // menu never points at a dead pop-up.
    bar.child = nullptr;
    menu.bar = nullptr;
    gProgramMenu = before;
}

TEST_F(LoopHooksInstallTest, RefreshingTheDisplayPutsTheViewModeBack) {
    const i32 mode = gMainWindow.displayMode;
    // Starting from the screens mode makes a refresh that does nothing fail the check.
    gMainWindow.displayMode = kModeScreens;
    RefreshFishingDisplay();
    EXPECT_EQ(gMainWindow.displayMode, kModeView);
    gMainWindow.displayMode = mode;
}

TEST_F(LoopHooksInstallTest, TheGameObjectsMakeTheRodMarkerAndLine) {
    fishtest::RegisterShape(kPoleShapeName, {-0.01f, 0, -0.025f}, {0.01f, 2, 0.025f}, 1.0f);
    const FishingObjects& o = GameFishingObjects();
    EXPECT_FALSE(o.CasterExists());
    EXPECT_FALSE(o.LureExists());
    EXPECT_FALSE(o.PoleExists());
    o.CreatePole();
    EXPECT_NE(gPole, nullptr);
    EXPECT_TRUE(o.PoleExists());
    EXPECT_FALSE(o.MarkerExists());
    o.CreateMarker();
    EXPECT_NE(gMarker, nullptr);
    EXPECT_TRUE(o.MarkerExists());
    // The rod, marker and line stay alive after the test body; TearDown destroys them.
    o.CreateFishingLine();
    EXPECT_NE(gFishingLine, nullptr);

    Lure lure;
    gLure = &lure;
    EXPECT_TRUE(o.LureExists());
    gLure = nullptr;
}

TEST_F(LoopHooksInstallTest, TheCameraSeesTheRodAndItsHookedFish) {
    world::HookedFishView fishView;
    world::RodView rodView;
    EXPECT_FALSE(world::gCameraHooks.Rod(&rodView));
    EXPECT_FALSE(world::gCameraHooks.HookedFish(&fishView));

    Pole pole(nullptr);
    gPole = &pole;
    pole.position = {1, 2, 0.5f};
    // The tip's y (4) and z (2.25) differ, so the check on tipHeight shows that the height comes
    // from z.
    pole.rodTip = {1, 4, 2.25f};
    pole.lineOut = 12.5f;
    ASSERT_TRUE(world::gCameraHooks.Rod(&rodView));
    EXPECT_FLOAT_EQ(rodView.position.y, 2.0f);
    EXPECT_FLOAT_EQ(rodView.tipHeight, 2.25f);
    EXPECT_FLOAT_EQ(rodView.lineOut, 12.5f);
    EXPECT_FALSE(world::gCameraHooks.HookedFish(&fishView));  // a rod with no fish on

    Fish fish;
    fish.position = {3, 15, -1};
    // Top and bottom lie either side of the fish's z of -1 and differ, so swapped fields would be
    // noticed.
    fish.top = -0.9f;
    fish.bottom = -1.1f;
    fish.weight = 30;
    pole.hookedFish = &fish;
    ASSERT_TRUE(world::gCameraHooks.HookedFish(&fishView));
    EXPECT_FLOAT_EQ(fishView.position.x, 3.0f);
    EXPECT_FLOAT_EQ(fishView.position.y, 15.0f);
    EXPECT_FLOAT_EQ(fishView.top, -0.9f);
    EXPECT_FLOAT_EQ(fishView.bottom, -1.1f);
    EXPECT_EQ(fishView.weight, 30);
    pole.hookedFish = nullptr;
    // TearDown calls DestroyPole after this local rod is gone, so the global must not still point
    // at it.
    gPole = nullptr;
}

TEST_F(LoopHooksInstallTest, TheBoatsSoundsGoToTheSoundDevices) {
    const BoatSurroundings& game = GameBoatSurroundings();
    // The arguments are id, flags and volume: 3186, 6, 100 is logged as "play 3186 0 6 0 100 0",
    // with priority, pan and frequency left at 0. The -1 volume below passes through unchanged.
    game.PlaySound(3186, 6, 100);
    game.PlaySound(3180, 4, -1);
    game.StopSound(3186);
    EXPECT_EQ(gSeen.calls,
              (std::vector<std::string>{"play 3186 0 6 0 100 0", "play 3180 0 4 0 -1 0", "stop 3186"}));
    EXPECT_TRUE(game.SoundPlaying(3186));
    EXPECT_FALSE(game.SoundPlaying(3187));
}

TEST_F(LoopHooksInstallTest, TheNetworkQuestionsFollowTheNetworkFlags) {
    // The four rows cover both flags in full; started is written to the session's online flag, and
    // caster is the expected answer, true only when both are set.
    struct Case {
        bool inProgress, started;
        bool caster;
    };
    // The angler asks for both flags.
    for (const Case& c : {Case{false, false, false}, Case{true, false, false},
                          Case{false, true, false}, Case{true, true, true}}) {
        gSession.network.inProgress = c.inProgress;
        gSession.network.online = c.started;
        EXPECT_EQ(NetworkGameRunning(), c.caster) << c.inProgress << c.started;
    }
}

}  // namespace
}  // namespace fishing
