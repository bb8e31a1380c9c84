// The screens' and the joystick's answers to the scene's and the fishing
// objects' hooks: the wakes drawn in a frame of the sample lake, the control
// panel's stop, and the joystick as the angler's aim and the rod's control.
#include "screens/scene_answers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "fishing/boat.h"
#include "fishing/caster.h"
#include "fishing/marker.h"
#include "fishing/mpboat.h"
#include "fishing/pole.h"
#include "fishing/sample_trip.h"
#include "app/joystick.h"
#include "screens/navscreen.h"
#include "screens/simpanel.h"
#include "world/sceneframe.h"
#include "wiring/answers.h"

namespace screens {
namespace {

// What the installer changes beyond the hook tables the trip keeps.
class SceneHooksTest : public testing::Test {
protected:
    void TearDown() override {
        gNavScreenHooks = nav;
        gJoystickGameHooks = joystickGame;
        fishing::gBoatHooks = boat;
        fishing::gCasterHooks = caster;
        fishing::gRodHooks = rod;
        world::gSceneFrameHooks = scene;
    }
    NavScreenHooks nav = gNavScreenHooks;
    JoystickGameHooks joystickGame = gJoystickGameHooks;
    fishing::BoatHooks boat = fishing::gBoatHooks;
    fishing::CasterHooks caster = fishing::gCasterHooks;
    fishing::RodHooks rod = fishing::gRodHooks;
    world::SceneFrameHooks scene = world::gSceneFrameHooks;
};

TEST_F(SceneHooksTest, TheBoatsStopIsThePanelsStopKeyWithBothThrottleKeysFree) {
    const SimPanelState panel = gSimPanel;
    wiring::WireFishingFromScreens();
    wiring::WireAppFromScreens();
    fishing::Boat playerBoat;
    playerBoat.SetThrottle(0.6f, 0);
    fishing::gBoat = &playerBoat;
    gSimPanel.open = true;
    gSimPanel.throttleValue = 0.6f;
    gSimPanel.knob = -1;
    gSimPanel.upReleased = gSimPanel.downReleased = false;
    fishing::gBoatHooks.PanelStop();
    EXPECT_FLOAT_EQ(gSimPanel.throttleValue, 0.0f);
    EXPECT_EQ(gSimPanel.knob, kKnobStop);
    EXPECT_EQ(gSimPanel.lastKey, static_cast<u32>('S'));
    EXPECT_FLOAT_EQ(playerBoat.throttle, 0.0f);
    EXPECT_TRUE(gSimPanel.upReleased);
    EXPECT_TRUE(gSimPanel.downReleased);
    fishing::gBoat = nullptr;
    gSimPanel = panel;
}

TEST_F(SceneHooksTest, TheJoystickAimsTheAnglerAndMovesTheRodOnlyWhileEnabled) {
    wiring::WireFishingFromScreens();
    wiring::WireAppFromScreens();
    JoystickController& stick = TheJoystick();
    const u8 enabled = stick.enabled;
    const u32 x = stick.x, y = stick.y;
    const i16 axes[4] = {stick.xAxis, stick.yAxis, stick.previousXAxis, stick.previousYAxis};
    stick.x = 0xC000;
    stick.y = 0x2000;
    stick.xAxis = 120;
    stick.yAxis = -100;
    stick.previousXAxis = 5;
    stick.previousYAxis = -7;
    struct Case {
        u8 enabled;
        i32 aimX, aimY;
        bool read;
        i16 now[2], before[2];
    };
    for (const Case& c : {Case{0, 0, 0, false, {0, 0}, {0, 0}},
                          Case{1, 0xC000, 0x2000, true, {120, -100}, {5, -7}}}) {
        stick.enabled = c.enabled;
        i32 ax = -1, ay = -1;
        fishing::gCasterHooks.JoystickAxes(&ax, &ay);
        EXPECT_EQ(ax, c.aimX) << int{c.enabled};
        EXPECT_EQ(ay, c.aimY) << int{c.enabled};
        i16 now[2] = {0, 0}, before[2] = {0, 0};
        EXPECT_EQ(ReadStickDeflection(now, before), c.read) << int{c.enabled};
        EXPECT_EQ(now[0], c.now[0]);
        EXPECT_EQ(now[1], c.now[1]);
        EXPECT_EQ(before[0], c.before[0]);
        EXPECT_EQ(before[1], c.before[1]);
    }
    // In joystick mode the aim point is the stick's share of 320 x 240.
    fishing::SetAimPoint(0, 0, 1);
    EXPECT_EQ(fishing::gCasterPrefs.aimX, 240);
    EXPECT_EQ(fishing::gCasterPrefs.aimY, 30);
    fishing::SetAimPoint(0, 0, 0);
    stick.enabled = enabled;
    stick.x = x;
    stick.y = y;
    stick.xAxis = axes[0];
    stick.yAxis = axes[1];
    stick.previousXAxis = axes[2];
    stick.previousYAxis = axes[3];
}

// The sample lake with the boat under way, seen from above and behind it.
class WakeFrameTest : public SceneHooksTest {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(trip.Start(&error)) << error;
    }
    lakeframe::View Behind() const {
        const fishing::Boat& b = *fishing::gBoat;
        const f32 h = b.rotation.z;
        const Point3F eye{b.position.x + std::sin(h) * 12.0f, b.position.y - std::cos(h) * 12.0f,
                          world::gLake->waterLevel + 14.0f};
        // The game's view window, whatever an earlier trip in this process
        // left on the camera.
        const lakeframe::View& game = lakeframe::kAnglerView;
        return lakeframe::View{eye, h, -0.9f, game.nearPlane, game.viewWidth, game.viewHeight};
    }
    std::vector<u8> Frame() {
        trip.Draw(Behind());
        return trip.Pixels();
    }
    // The wakes are grey foam on the blue water (which ripples from frame
    // to frame, so frames are compared by their grey pixels).
    size_t Foam(const std::vector<u8>& frame) {
        size_t n = 0;
        for (u8 p : frame) {
            const GFXPaletteEntry c = trip.Colour(p);
            n += c.red > 100 && std::abs(c.red - c.blue) < 24 && std::abs(c.green - c.blue) < 24;
        }
        return n;
    }
    // The wake lies 2 cm above the boat's keel line, under the water's swell
    // (up to 0.0625 m above the water level) at its crest: the boat is put
    // on the crest for the frames.
    static void OnTheCrest(fishing::Boat* boat) {
        boat->position.z = world::gLake->waterLevel + 0.1f;
        boat->UpdateTransform();
    }
    sampletrip::Trip trip;
};

fishing::Boat* gOther = nullptr;

TEST_F(WakeFrameTest, TheWakesOfThePlayersAndTheOtherPlayersBoatsAreDrawn) {
    fishing::gBoat->SetThrottle(1.0f, fishing::kTrollingMotor);
    for (i32 i = 0; i < 10; ++i) trip.Frame();
    ASSERT_GT(std::fabs(fishing::gBoat->speed), 0.0f) << "the boat is under way";

    const world::SceneFrameHooks plain;
    OnTheCrest(fishing::gBoat);
    const size_t without = Foam(Frame());
    wiring::WireWorldFromScreens();
    const size_t with = Foam(Frame());
    world::gSceneFrameHooks.DrawWakes = plain.DrawWakes;
    const size_t again = Foam(Frame());
    EXPECT_GT(with, without + 5000) << "the player's wake shows behind the boat";
    EXPECT_GT(with, again + 5000);

    // Another player's boat 15 m ahead: its wake comes with the player table.
    auto* other = new fishing::MPBoat();
    if (!other->Init()) {
        delete other;
        FAIL() << "the other player's boat does not load";
    }  // the trip frees the game objects
    const f32 h = fishing::gBoat->rotation.z;
    other->position = {fishing::gBoat->position.x - std::sin(h) * 15.0f,
                       fishing::gBoat->position.y + std::cos(h) * 15.0f, 0.0f};
    other->rotation = fishing::gBoat->rotation;
    OnTheCrest(other);
    wiring::WireWorldFromScreens();
    const size_t alone = Foam(Frame());
    gOther = other;
    gNavScreenHooks.OtherBoats = [](fishing::Boat** boats, i32 max) {
        if (max < 1) return 0;
        boats[0] = gOther;
        return 1;
    };
    const size_t both = Foam(Frame());
    gOther = nullptr;
    EXPECT_GT(both, alone + 5000) << "the other player's wake shows too";
}

}  // namespace
}  // namespace screens
