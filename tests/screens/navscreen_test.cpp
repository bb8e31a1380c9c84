// The navigation screen: mouse to lake mapping of the overhead view and the
// small map, the Tab ring, travel by click with the 300 s question, the free
// short move, the clock (still in network games), a network tournament's
// free trips, one weigh-in per press and the joystick's hold on the keys.
#include "screens/navscreen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/gamehooks.h"
#include "applib/hotspot.h"
#include "applib/input.h"
#include "screens/messagebox.h"
#include "screens/navscreen_screen.h"
#include "screens/throttle.h"
#include "screens/smallmap.h"
#include "screens/travel.h"
#include "support/session_facts.h"
#include "support/tempdir.h"
#include "trip_boat.h"
#include "world/lake.h"
#include "world/lakedata.h"

namespace {

TEST(NavScreen, ClickMapping) {
    const NavView v = NavViewForWater(0);
    EXPECT_NEAR(v.distance, 428.25f, 1e-3f);
    f32 x = 0, y = 0;
    // The buffer's centre (halves truncated) is the boat.
    NavClickTarget(v, 1000, 2000, 320, 240, 641, 481, &x, &y);
    EXPECT_FLOAT_EQ(x, 1000);
    EXPECT_FLOAT_EQ(y, 2000);
    // The right edge lies 236.5 units east, the bottom 177.4 units south.
    NavClickTarget(v, 1000, 2000, 640, 480, 640, 480, &x, &y);
    EXPECT_NEAR(x, 1236.51f, 0.05f);
    EXPECT_NEAR(y, 1822.61f, 0.05f);
    // A higher water level brings the view closer: the same click maps to
    // the same lake distance scaled by 571 / D, so the width stays.
    const NavView high = NavViewForWater(100);
    NavClickTarget(high, 0, 0, 640, 240, 640, 480, &x, &y);
    EXPECT_NEAR(x, 236.51f, 0.05f);

    SmallMapClickTarget(90, 80, 10, 20, 160, 120, 16000, 12000, &x, &y);
    EXPECT_FLOAT_EQ(x, 8000);
    EXPECT_FLOAT_EQ(y, 6000);
    SmallMapClickTarget(10, 140, 10, 20, 160, 120, 16000, 12000, &x, &y);
    EXPECT_FLOAT_EQ(x, 0);
    EXPECT_FLOAT_EQ(y, 0);
}

TEST(NavScreen, TabRing) {
    struct Case {
        u32 focus;
        bool shift;
        u32 next;
    };
    const Case cases[] = {
        {14003, false, 15001}, {14005, true, 16001}, {15002, false, 16001}, {15001, true, 14003},
        {16004, false, 14003}, {16001, true, 15001}, {13004, false, 0},     {0, false, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(NavTabTarget(c.focus, c.shift), c.next) << c.focus << c.shift;
}

struct Moves {
    std::vector<std::string> questions;
    i32 answer = 1;
    i32 weighIns = 0;
};
Moves* gMoves = nullptr;

// The trip's question recorded and answered as the moves say.
struct NavTripQuestion final : GenericMessages {
    i32 ShowText(const char* text, const char*, const char*, const char*) const override {
        gMoves->questions.push_back(text);
        return gMoves->answer;
    }
};

// A lake without a route file (trips are straight lines), the boat at home
// at the origin, fitting everywhere, a message box that records its questions.
class NavTravel : public ::testing::Test {
protected:
    void SetUp() override {
        gMoves = &moves;
        lake.extentX = 16000;
        lake.extentY = 12000;
        lake.record = new LakeData;
        world::gLake = &lake;
        ResetRouteNetwork();
        gNavScreenHooks.WeighIn = [] { ++gMoves->weighIns; };
    }
    void TearDown() override {
        world::gLake = nullptr;
        gNavScreenHooks = NavScreenHooks{};
        gSmallMap.weighIn = MapWeighInButton{};
        gMoves = nullptr;
    }
    i32 ClockSeconds() const {
        const WorldClock& c = lake.weather.clock;
        return c.hour * 3600 + c.minute * 60 + c.second;
    }
    i32 SecondsSince(i32 before) const { return ((ClockSeconds() - before) % 86400 + 86400) % 86400; }

    FreshState<SessionFacts> freshSession{gSession};
    TempDir dir{true};
    world::Lake lake;
    Moves moves;
    NavTripQuestion box;
    tripboat::TripBoat trips{&lake, Point3F{0, 0, 0}};
};

TEST_F(NavTravel, TripsOf300SecondsOrMoreAreAskedFirst) {
    // 5346 m take 298.97 s: no question; 5365 m take 300.03 s.
    i32 before = ClockSeconds();
    EXPECT_TRUE(trips.After(TravelFromSmallMap(5346, 0, box)));
    ASSERT_EQ(trips.moves.size(), 1u);
    EXPECT_FLOAT_EQ(trips.moves[0].x, 5346);
    EXPECT_FLOAT_EQ(trips.moves[0].y, 0);
    EXPECT_TRUE(moves.questions.empty());
    EXPECT_NEAR(SecondsSince(before), 299, 1);

    moves.answer = 0;
    before = ClockSeconds();
    EXPECT_FALSE(trips.After(TravelFromSmallMap(5365, 0, box)));
    ASSERT_EQ(moves.questions.size(), 1u);
    EXPECT_NE(moves.questions[0].find("5 Minutes"), std::string::npos);
    EXPECT_EQ(trips.moves.size(), 1u);
    EXPECT_EQ(SecondsSince(before), 0);

    moves.answer = 1;
    EXPECT_TRUE(trips.After(TravelFromSmallMap(5365, 0, box)));
    EXPECT_EQ(trips.moves.size(), 2u);
    EXPECT_NEAR(SecondsSince(before), 300, 1);
}

TEST_F(NavTravel, NetworkGamesKeepTheClockAndModeOneAsksNothing) {
    gSession.network.inProgress = true;
    const i32 before = ClockSeconds();
    EXPECT_TRUE(trips.After(TravelFromSmallMap(5365, 0, box)));
    EXPECT_EQ(moves.questions.size(), 1u);
    EXPECT_TRUE(trips.After(TravelFromView(9000, 0, box)));
    EXPECT_EQ(SecondsSince(before), 0);
    EXPECT_EQ(trips.moves.size(), 2u);

    PlayGameKind(1, true);  // a network tournament
    EXPECT_TRUE(trips.After(TravelFromSmallMap(9000, 0, box)));
    EXPECT_EQ(moves.questions.size(), 1u);
}

TEST_F(NavTravel, ShortSmallMapMovesAreFreeAndUnasked) {
    moves.answer = 0;
    const i32 before = ClockSeconds();
    EXPECT_TRUE(trips.After(TravelFromSmallMap(4.9f, -4.9f, box)));
    EXPECT_EQ(trips.moves.size(), 1u);
    EXPECT_EQ(SecondsSince(before), 0);
    // A spot where the boat does not fit is ignored.
    tripboat::TripBoat::SetShallow();
    EXPECT_FALSE(trips.After(TravelFromSmallMap(2, 2, box)));
    EXPECT_FALSE(trips.After(TravelFromView(9000, 0, box)));
    EXPECT_EQ(trips.moves.size(), 1u);
    EXPECT_TRUE(moves.questions.empty());
}

TEST_F(NavTravel, OneWeighInPerPress) {
    gSmallMap.weighIn.request = true;
    HandleNavMapCommand(0, 7);
    HandleNavMapCommand(0, 7);
    EXPECT_EQ(moves.weighIns, 1);
    // In network games the map's request is dropped, and so is the button's.
    gSession.network.inProgress = true;
    gSmallMap.weighIn.request = true;
    HandleNavMapCommand(kNavWeighInButtonId, 0);
    EXPECT_EQ(moves.weighIns, 1);
    EXPECT_FALSE(gSmallMap.weighIn.request);
    gSession.network.inProgress = false;
    EXPECT_EQ(HandleNavMapCommand(kNavWeighInButtonId, 5), 5u);
    EXPECT_EQ(moves.weighIns, 2);
}

TEST_F(NavTravel, ModeSwitchFlipsTheSounder) {
    const i32 start = gNavSounderMode;
    HandleNavMapCommand(kNavModeSwitchId, 0);
    EXPECT_NE(gNavSounderMode, start);
    HandleNavMapCommand(kNavModeSwitchId, 0);
    EXPECT_EQ(gNavSounderMode, start);
}

TEST_F(NavTravel, ANetworkTournamentTravelsFreeAndUnasked) {
    // The network mode is the game type of a network game in progress.
    struct Case {
        bool network;
        i32 gameMode;
        bool free;
    } const cases[] = {{false, 1, false}, {true, 0, false}, {true, 1, true}};
    for (const Case& c : cases) {
        PlayGameKind(c.gameMode, c.network);
        char text[64] = "stale";
        const f32 t = GetTravelTime(text, sizeof text, 9000, 0);
        EXPECT_EQ(t == 0.0f, c.free) << c.network << c.gameMode;
        EXPECT_EQ(std::string(text).empty(), c.free) << c.network << c.gameMode;
        moves.questions.clear();
        EXPECT_TRUE(trips.After(TravelFromSmallMap(9000, 0, box)));
        EXPECT_EQ(moves.questions.empty(), c.free) << c.network << c.gameMode;
    }
}

// Keys while the focus lies outside the three panels: a stick pushed past
// 96 from centre on either axis passes the key on, as the input flag 0x20
// does; otherwise the throttle takes "S".
TEST(NavKeys, AnOffCentreStickPassesKeysOn) {
    static i32 stickX = 0, stickY = 0;
    gNavScreenHooks.JoystickAxes = [](i32* x, i32* y) {
        *x = stickX;
        *y = stickY;
    };
    gNavThrottle = new Throttle;  // no panel file: the screen counts as open
    gHotspots.focusId = 0;
    struct Case {
        i32 x, y;
        u32 modifiers;
        i32 result;
    } const cases[] = {{0, 0, 0, -1}, {96, -96, 0, -1}, {97, 0, 0, 0}, {0, -97, 0, 0}, {-128, 0, 0, 0}, {0, 0, 0x20, 0}};
    for (const Case& c : cases) {
        stickX = c.x;
        stickY = c.y;
        gInput = InputState{};
        gInput.keyCode = 83;  // "S": the throttle to neutral
        gInput.modifiers = c.modifiers;
        EXPECT_EQ(NavMapTabCallback(), c.result) << c.x << "," << c.y << "," << c.modifiers;
    }
    // With the focus on a panel the stick does not matter.
    gHotspots.focusId = 16001;
    stickX = 128;
    EXPECT_EQ(NavMapTabCallback(), -1);
    // The stick steers: past -96 the compass turns one direction back.
    gThrottle.current = 4;
    gInput = InputState{};
    stickX = -97;
    EXPECT_EQ(NavMapTabCallback(), -1);
    EXPECT_TRUE(gThrottle.turning);
    EXPECT_EQ(gThrottle.target, 3);
    gInput = InputState{};
    gHotspots.focusId = 0;
    delete gNavThrottle;
    gNavThrottle = nullptr;
    gThrottle.Reset();
    gNavScreenHooks = NavScreenHooks{};
}

}  // namespace
