// The network opponents' boats: drawing by distance with the colour
// variant's detail levels and the marker, the hull's sphere, and coasting.
#include <cmath>
#include <numbers>

#include "fishing/boat_fixture.h"

namespace {

using boattest::BoatTest;
using boattest::kSeenSurroundings;
using boattest::SeenSurroundings;

struct Drawn {
    i32 minDetail, maxDetail;
    Point3F position, rotation;
};

// An opponent boat that records each level it draws instead of drawing it.
class RecordingOpponent : public fishing::MPBoat {
public:
    RecordingOpponent() : MPBoat(scenetest::gLake) {}
    std::vector<Drawn> drawn;

protected:
    void RenderLevel(GS3DBuffer*) override { drawn.push_back({minDetail, maxDetail, position, rotation}); }
};

class MPBoatTest : public BoatTest {
protected:
    void SetUp() override {
        BoatTest::SetUp();
        ASSERT_TRUE(opponent.Init());
        opponent.surroundings = &kSeenSurroundings;
    }
    void PlaceAt(f32 distanceNorth) {
        opponent.position = {boat->position.x, boat->position.y + distanceNorth, 0};
        opponent.UpdateTransform();
        opponent.drawn.clear();
    }
    // The game objects' draw pass, as the scene runs it, seen from above
    // the player's boat.
    void DrawPass() {
        scenetest::gLake.camera.position = {boat->position.x, boat->position.y, 3.0f};
        scenetest::RecordingBuffer view;
        world::DrawObjectList(&world::GameObjectList, &view.buffer, scenetest::gLake);
    }
    RecordingOpponent opponent;
};

TEST_F(MPBoatTest, LevelAndMarkerByDistanceColourAndMarkerKind) {
    struct Case {
        f32 distance;
        i32 colour, marker;
        bool navigation;
        std::vector<i32> levels;  // the levels drawn, in order
    };
    const Case cases[] = {
        {5.0f, 0, 0, false, {}},          // too near: nothing, not even the marker
        {9.5f, 2, 0, false, {}},
        {20.0f, 0, 0, false, {0, 15}},
        {20.0f, 4, 1, false, {12, 16}},
        {29.0f, 3, 0, false, {9, 15}},
        {40.0f, 3, 0, false, {10, 15}},   // far
        {40.0f, 1, 2, false, {4}},        // marker kinds other than 0 and 1 draw none
        {40.0f, 1, -1, false, {4}},
        {40.0f, 2, 0, true, {8}},         // the navigation map: level 2 of the colour, no marker
        {15.0f, 2, 1, true, {8}},
    };
    for (const Case& c : cases) {
        SeenSurroundings::gNavigationMap = c.navigation;
        opponent.colourIndex = c.colour;
        opponent.markerKind = c.marker;
        PlaceAt(c.distance);
        DrawPass();
        std::vector<i32> levels;
        for (const Drawn& d : opponent.drawn) {
            EXPECT_EQ(d.minDetail, d.maxDetail);
            levels.push_back(d.maxDetail);
        }
        EXPECT_EQ(levels, c.levels) << c.distance << " colour " << c.colour << " marker " << c.marker;
    }
}

TEST_F(MPBoatTest, TheMarkerStandsAheadOfTheBoatFacingTheCamera) {
    scenetest::gLake.camera.heading = 0.7f;
    opponent.markerKind = 0;
    PlaceAt(50.0f);
    opponent.rotation = {0.01f, 0.02f, std::numbers::pi_v<f32> / 2};  // facing -x
    DrawPass();
    ASSERT_EQ(opponent.drawn.size(), 2u);
    const Drawn& marker = opponent.drawn[1];
    // 4.5 m along (cos(h + pi/2), sin(h + pi/2)) and 1.085 m up.
    EXPECT_NEAR(marker.position.x, 500.0f - 4.5f, 1e-4f);
    EXPECT_NEAR(marker.position.y, 550.0f, 1e-4f);
    EXPECT_NEAR(marker.position.z, 1.085f, 1e-5f);
    EXPECT_NEAR(marker.rotation.x, std::numbers::pi_v<f32> / 2, 1e-6f);
    EXPECT_EQ(marker.rotation.y, 0.0f);
    EXPECT_NEAR(marker.rotation.z, 0.7f, 1e-6f);
    // Put back afterwards.
    EXPECT_EQ(opponent.position.x, 500.0f);
    EXPECT_EQ(opponent.rotation.x, 0.01f);
    EXPECT_EQ(opponent.rotation.z, std::numbers::pi_v<f32> / 2);
}

TEST_F(MPBoatTest, TheHullSphereIsWidenedOncePerShape) {
    const VX::Shape* shape = opponent.instance->shape;
    ASSERT_NE(shape, nullptr);
    const f32 widened = shape->radius;
    RecordingOpponent second;
    ASSERT_TRUE(second.Init());
    EXPECT_EQ(second.instance->shape, shape);
    EXPECT_EQ(shape->radius, widened);
    // 1.25 times the radius the file gives.
    qvx::Bytes bytes;
    for (const mkdata::Item& item : mkdata::SampleBoatItems())
        if (item.name == mkdata::kOpponentBoatShapeName) bytes = item.data;
    MemRWStream s(static_cast<u32>(bytes.size()), bytes.data());
    i32 status = 0;
    std::unique_ptr<Persistent::Base> fresh(Persistent::Base::Load(&s, &status));
    auto* file = dynamic_cast<VX::Shape*>(fresh.get());
    ASSERT_NE(file, nullptr);
    EXPECT_FLOAT_EQ(widened, file->radius * 1.25f);
    // Five colours of three levels, then the two marker images.
    EXPECT_EQ(file->details.Count(), fishing::kMarkerFirstLevel + 2);
    // The wake runs sequence 6; the boat is in the game objects.
    ASSERT_NE(second.wake, nullptr);
    EXPECT_EQ(second.wake->sequence, 6);
    EXPECT_EQ(second.list, &world::GameObjectList);
}

TEST_F(MPBoatTest, CoastsAlongItsHeadingOnTheWaterAndRepeatsTheStepAfterAStall) {
    opponent.position = {100, 100, 5};
    opponent.rotation = {0, 0, std::numbers::pi_v<f32> / 2};  // heading pi/2 faces -x
    opponent.speed = 10.0f;
    opponent.UpdateTransform();
    Tick(0);
    opponent.frameTimer.Elapsed(true);
    Tick(100);
    opponent.Update();
    EXPECT_NEAR(opponent.position.x, 99.0f, 1e-3f);
    EXPECT_NEAR(opponent.position.y, 100.0f, 1e-3f);
    EXPECT_EQ(opponent.position.z, 0.0f);  // on the water
    EXPECT_EQ(opponent.previousStep, 100);
    EXPECT_NEAR(opponent.rotation.z, std::numbers::pi_v<f32> / 2, 1e-6f);  // no turn of its own
    // 1.2 s pass (another timer keeps reading): the step is the previous 100 ms.
    GameTimer other{0, GAMETIMER_NO_LIMIT};
    for (i32 i = 0; i < 3; ++i) {
        Tick(400);
        other.Elapsed(false);
    }
    opponent.Update();
    EXPECT_NEAR(opponent.position.x, 98.0f, 1e-3f);
    EXPECT_EQ(opponent.previousStep, 100);
}

TEST_F(MPBoatTest, TheWakeRunsTheOutboardStatesOnTheSharedOpponentState) {
    opponent.motorKind = fishing::kOutboardMotor;
    opponent.speed = 8.0f;
    Tick(50);
    opponent.Update();
    EXPECT_EQ(fishing::OpponentMotorAnimation().state, 1);
    EXPECT_EQ(opponent.wake->sequence, 8);
    opponent.motorKind = fishing::kTrollingMotor;
    Tick(50);
    opponent.Update();
    EXPECT_EQ(opponent.wake->sequence, 6);
}

}  // namespace
