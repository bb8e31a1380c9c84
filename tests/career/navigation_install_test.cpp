// The navigation screens as the program wires them: the weigh-in place of a
// lake's scenery becomes the station, the weigh-in offer asks for the trip
// to it, and leaving the lake's scenery takes the station away.
#include <gtest/gtest.h>

#include "app/gamehooks.h"
#include "career/navigation_answers.h"
#include "fishing/boat.h"
#include "fishing/fishingloop.h"
#include "screens/depthsounder.h"
#include "screens/lakeselect_screen.h"
#include "screens/navscreen.h"
#include "screens/navscreen_screen.h"
#include "screens/photomap.h"
#include "screens/travel.h"
#include "world/scenery.h"
#include "world/view3d.h"
#include "wiring/answers.h"

namespace {

// Every hook table the installer writes, kept and put back.
class NavigationInstall : public ::testing::Test {
protected:
    void SetUp() override {
        wiring::WireFishingFromScreens();
        wiring::WireFishingFromCareer();
        wiring::WireAppFromScreens();
        wiring::WireScreensFromCareer();
        wiring::WireWorldFromCareer();
        wiring::WireWorldFromScreens();
    }
    void TearDown() override {
        DestroyWeighIn();
        gAppScreenHooks = screens;
        fishing::gFishingLoopHooks = loop;
        gSounderHooks = sounder;
        world::gViewHostHooks = viewHost;
        fishing::gBoatHooks = boat;
        gNavScreenHooks = nav;
        world::gSceneryHooks = scenery;
        gLakeScreenHooks = lakeScreens;
        gTopoHooks = topo;
    }
    AppScreenHooks screens = gAppScreenHooks;
    fishing::FishingLoopHooks loop = fishing::gFishingLoopHooks;
    SounderHooks sounder = gSounderHooks;
    world::ViewHostHooks viewHost = world::gViewHostHooks;
    fishing::BoatHooks boat = fishing::gBoatHooks;
    NavScreenHooks nav = gNavScreenHooks;
    world::SceneryHooks scenery = world::gSceneryHooks;
    LakeScreenHooks lakeScreens = gLakeScreenHooks;
    TopoHooks topo = gTopoHooks;
};

TEST_F(NavigationInstall, TheWeighInOfferTimesTheTripToTheStationThatTheScenerySets) {
    ASSERT_EQ(gWeighIn, nullptr);
    // Without a station or a lake there is no trip.
    char text[64] = "stale";
    EXPECT_EQ(WeighInTravelTime(text, sizeof text), 0.0f);
    EXPECT_STREQ(text, "");

    // Far out on the water: minutes at 40 mph.
    world::gSceneryHooks.CreateWeighStation("Station.qvx", Point3F{3000, 4000, 0}, Point3F{}, 2.0f);
    ASSERT_NE(gWeighIn, nullptr);
    EXPECT_EQ(gWeighIn->scaleX, 2.0f);
    char expected[64] = {};
    const f32 seconds = GetTravelTime(expected, sizeof expected, 3000, 4000);
    ASSERT_GT(seconds, 60.0f);
    EXPECT_EQ(WeighInTravelTime(text, sizeof text), seconds);
    EXPECT_STREQ(text, expected);

    world::gSceneryHooks.DestroyWeighStation();
    EXPECT_EQ(gWeighIn, nullptr);
    EXPECT_EQ(WeighInTravelTime(text, sizeof text), 0.0f);
}

}  // namespace
