// Clicks on the navigation screen of the sample game, through the frame's
// mouse pass over the controls: each reaches the control under it (the
// panels' buttons, the throttle lever) and nothing else, whichever panel or
// view it is in.
#include <gtest/gtest.h>

#include <string>

#include "app/programloop.h"
#include "app/screens.h"
#include "applib/hotspot.h"
#include "fishing/sample_trip.h"
#include "screens/navscreen.h"
#include "screens/navscreen_screen.h"
#include "screens/photomap.h"
#include "screens/smallmap.h"
#include "screens/throttle.h"

namespace {

struct Seen {
    i32 returns = 0;
};
Seen gSeen;

class NavPanelClicks : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(trip.Start(&error)) << error;
        gSeen = Seen{};
        gNavScreenHooks.ReturnToFishing = [] { ++gSeen.returns; };
        OpenNavMap();
        ASSERT_TRUE(IsNavMapOpen());
        // A mouse pass without input, as the game runs before any click.
        gInput = InputState{};
        ProcessHotspots(0);
    }
    void TearDown() override {
        ShowInterface(nullptr, nullptr, nullptr, nullptr);
        FreeTopoPicture();
        gTopo = TopoState{};
        ResetNavScreenForTesting();
        gNavScreenHooks = nav;
        CurrentLoop = &gMainProgramLoop;
        gInput = InputState{};
    }

    // A click of the left button at the middle of the control, in the
    // coordinates of the buffer it is drawn on, through the frames' mouse
    // passes over the controls: one with the press, then enough with the
    // button up for a button's press animation to run out.
    void ClickOn(u32 id, i32 dy = -1) {
        GSHotspot* h = FindHotspot(id, 0);
        ASSERT_NE(h, nullptr) << id;
        ClickAt(h->buffer, h->x + h->width / 2, dy < 0 ? h->y + h->height / 2 : h->y + dy);
    }
    void ClickAt(GSBuffer* buffer, i32 x, i32 y) {
        for (i32 pass = 0; pass < 20; ++pass) {
            gInput = InputState{};
            gInput.mouseX = x;
            gInput.mouseY = y;
            gInput.left = pass == 0 ? GSBUTTON_PRESSED | GSBUTTON_DOWN : 0;
            gInput.buffer = buffer;
            ProcessHotspots(0);
        }
        gInput = InputState{};
    }

    sampletrip::Trip trip;
    std::string error;
    NavScreenHooks nav = gNavScreenHooks;
};

// The lever follows every mouse pass; before, it took each press made low
// enough on any panel or on the lake for its down arrow and ended the pass,
// so the buttons listed after it never heard of the press.
TEST_F(NavPanelClicks, APressReachesTheControlUnderItAndNotTheLever) {
    ClickOn(kThrottleReturnId);
    EXPECT_EQ(gSeen.returns, 1) << "Fishing";
    EXPECT_EQ(gThrottle.step, 0) << "Fishing";

    // On the lake, right of the panels.
    ClickAt(trip.buffer(), 420, 300);
    EXPECT_EQ(gThrottle.step, 0) << "the lake";
    EXPECT_EQ(gSeen.returns, 1);

    // Big Map closes the screen for the photo map, which comes back here.
    ClickOn(kSmallMapBigMapId);
    EXPECT_EQ(gThrottle.step, 0) << "Big Map";
    EXPECT_FALSE(IsNavMapOpen()) << "Big Map";
    EXPECT_NE(FindHotspot(kTopoMapId, 0), nullptr) << "Big Map";
    EXPECT_EQ(gTopo.returnTarget, 1001) << "Big Map";
}

TEST_F(NavPanelClicks, TheLeverStillTakesPressesOnItsArrows) {
    ClickOn(kThrottleLeverId, 2);
    EXPECT_EQ(gThrottle.step, 1) << "the up arrow";
    GSHotspot* lever = FindHotspot(kThrottleLeverId, 0);
    ASSERT_NE(lever, nullptr);
    ClickOn(kThrottleLeverId, lever->height - 2);
    EXPECT_EQ(gThrottle.step, 0) << "the down arrow from forward stops at neutral";
    EXPECT_EQ(gSeen.returns, 0);
}

}  // namespace
