// The lake photo map: clicks on a waypoint, on the boat's own dot and on open
// water; right clicks opening the waypoint list; the label placement near the
// right edge; Esc; and the weigh-in request (dropped in network games).
#include "screens/photomap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/gamehooks.h"
#include "fishing/fish.h"
#include "screens/messagebox.h"
#include "screens/travel.h"
#include "screens/waypoint.h"
#include "support/session_facts.h"
#include "trip_boat.h"
#include "world/lake.h"
#include "world/lakedata.h"

namespace {

struct Recorder {
    std::vector<std::string> messages;
    i32 weighIns = 0;
};
Recorder* gRec = nullptr;

// The trip's question recorded and answered yes.
struct MapTripQuestion final : GenericMessages {
    i32 ShowText(const char* text, const char*, const char*, const char*) const override {
        gRec->messages.push_back(text);
        return 1;
    }
};

const WaypointView kPoints[] = {{5000, 6000, 1.5f, "Reef"}, {8200, 6000, 0.25f, "Dock"}};

// A 16000 x 12000 lake on a 160 x 120 map (100 units a pixel); the boat at
// (8000, 6000), its dot at (80, 60); waypoints "Reef" at (50, 60) and "Dock"
// at (82, 60).
class PhotoMap : public ::testing::Test {
protected:
    void SetUp() override {
        gRec = &rec;
        lake.extentX = 16000;
        lake.extentY = 12000;
        lake.record = new LakeData;
        world::gLake = &lake;
        ResetRouteNetwork();
        gWaypointHooks.Count = [] { return 2; };
        gWaypointHooks.Get = [](i32 i) { return kPoints[i]; };
        gTopoHooks.WeighIn = [] { ++gRec->weighIns; };
        gTopo = TopoState{};
    }
    void TearDown() override {
        world::gLake = nullptr;
        gWaypointHooks = WaypointHooks{};
        gTopoHooks = TopoHooks{};
        gTopo = TopoState{};
        gWaypointDialog = savedDialog;
        fishing::gFishHooks = savedFish;
        gRec = nullptr;
    }
    const GSRect map{0, 0, 160, 120};
    world::Lake lake;
    Recorder rec;
    const WaypointDialogState savedDialog = gWaypointDialog;
    const fishing::FishHooks savedFish = fishing::gFishHooks;
    MapTripQuestion box;
    FreshState<SessionFacts> freshSession{gSession};
    tripboat::TripBoat trips{&lake, Point3F{8000, 6000, 0}};
};

TEST_F(PhotoMap, ClicksTravelToWaypointsAndPointsButNotOnTheBoat) {
    // Within 3 pixels of "Reef": the trip takes the waypoint's spot and heading.
    EXPECT_TRUE(trips.After(TopoLeftClick(52, 58, map, 80, 60, box)));
    ASSERT_EQ(trips.moves.size(), 1u);
    EXPECT_FLOAT_EQ(trips.moves[0].x, 5000);
    EXPECT_FLOAT_EQ(trips.moves[0].y, 6000);
    EXPECT_FLOAT_EQ(trips.moves[0].heading, 1.5f);
    // On the boat's dot nothing happens, even over "Dock".
    EXPECT_FALSE(trips.After(TopoLeftClick(84, 64, map, 80, 60, box)));
    EXPECT_FALSE(trips.After(TopoLeftClick(82, 60, map, 80, 60, box)));
    EXPECT_EQ(trips.moves.size(), 1u);
    // Open water: the clicked point, the heading kept.
    EXPECT_TRUE(trips.After(TopoLeftClick(120, 30, map, 80, 60, box)));
    ASSERT_EQ(trips.moves.size(), 2u);
    EXPECT_FLOAT_EQ(trips.moves[1].x, 12000);
    EXPECT_FLOAT_EQ(trips.moves[1].y, 9000);
    EXPECT_FLOAT_EQ(trips.moves[1].heading, 0.0f);
    // 4 pixels away is no longer on the waypoint.
    EXPECT_EQ(WaypointAt(54, 60, map, 16000, 12000), -1);
    EXPECT_EQ(WaypointAt(53, 57, map, 16000, 12000), 0);
}

TEST_F(PhotoMap, LongTripsNameTheWaypointInTheQuestion) {
    gWaypointHooks.Get = [](i32 i) { return i == 0 ? WaypointView{500, 11000, 0, "Far Cove"} : kPoints[1]; };
    EXPECT_TRUE(TopoLeftClick(5, 10, map, 80, 60, box));
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_NE(rec.messages[0].find("\"Far Cove\"\n"), std::string::npos);
    EXPECT_NE(rec.messages[0].find("Minutes"), std::string::npos);
}

TEST_F(PhotoMap, RightClicksOpenTheList) {
    EXPECT_EQ(TopoRightClickSelection(50, 61, map, 80, 60), 0);
    EXPECT_EQ(TopoRightClickSelection(83, 62, map, 80, 60), 1);
    EXPECT_EQ(TopoRightClickSelection(77, 57, map, 80, 60), -1);
    EXPECT_EQ(TopoRightClickSelection(76, 60, map, 80, 60), -2);
    // The Waypoints button opens the Go To list with no row chosen (the
    // player named: nothing is asked first).
    std::snprintf(gSession.player.name, sizeof gSession.player.name, "Ann");
    gWaypointDialog.selection = 1;
    TopoPhotoCommand(kTopoWaypointsId, 0);
    EXPECT_EQ(gWaypointDialog.selection, -1);
}

TEST_F(PhotoMap, LabelsNearTheRightEdgeFlipLeft) {
    struct Case {
        i32 px, width, x;
    };
    for (const Case c : {Case{500, 100, 504}, Case{511, 100, 515}, Case{512, 100, 408}, Case{600, 12, 584}})
        EXPECT_EQ(WaypointLabelX(c.px, c.width), c.x) << c.px;
}

TEST_F(PhotoMap, EscapeAndWeighIn) {
    EXPECT_EQ(TopoEscapeKey(27), kTopoBackId);
    EXPECT_EQ(TopoEscapeKey(13), 0u);
    gTopo.weighInRequest = true;
    TopoPhotoCommand(0, 0);
    TopoPhotoCommand(0, 0);
    EXPECT_EQ(rec.weighIns, 1);
    gSession.network.inProgress = true;
    gTopo.weighInRequest = true;
    TopoPhotoCommand(0, 0);
    TopoPhotoCommand(kTopoWeighInId, 0);
    EXPECT_EQ(rec.weighIns, 1);
    EXPECT_FALSE(gTopo.weighInRequest);
}

}  // namespace
