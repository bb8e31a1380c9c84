// The ducks on a made-up lake: where they are placed and moved on to, how
// they keep off the shallows, flee the boat and the angler, and when they
// quack and flap.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/persist.h"
#include "core/resmanager.h"
#include "core/stream.h"
#include "engine3d/shape.h"
#include "fishing/boat.h"
#include "fishing/caster.h"
#include "fishing/duck.h"
#include "fishing/fish.h"
#include "fishing_fixture.h"
#include "mkdata/mkdata.h"
#include "support/headless.h"
#include "support/sound_recorder.h"

namespace fishing {
namespace {

constexpr f32 kLevel = 50.0f;
// A depth of exactly this much still counts as shallow: the all-shallow test sets it and expects a
// hidden duck, and the paddling test demands strictly more.
constexpr f32 kShallow = 0.4572f;

struct Pond {
    // A plain function pointer, so a test can assign only a lambda without captures.
    f32 (*depth)(f32 x, f32 y) = [](f32, f32) { return 3.0f; };
    // Both kinds of event share one list, so a test can check their order as well as their ids.
    std::vector<std::pair<char, i32>> sounds;  // 'p' played, 's' stopped
};
Pond gPond;

// The pond's water: its depth by gPond, its surface flat at the level.
class PondWater : public FishWater {
public:
    f32 DepthAt(f32 x, f32 y) const override { return gPond.depth(x, y); }
    f32 HeightAt(f32, f32) const override { return kLevel; }
};
// Every duck from MakeDuck shares this object. It holds no state and asks gPond on each call, so a
// depth function swapped in mid-test also applies to ducks already made.
const PondWater kPondWater;

class DuckTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetHeadlessHost(100000);
        ResetGameTime();
        world::ResetSceneObjectsForTesting();
        gPond = Pond{};
        // The boat on the pond, the angler far from it.
        boat_.position = Point3F{0, 0, kLevel};
        caster_.position = Point3F{1000, 1000, kLevel};
        gBoat = &boat_;
        gCaster = &caster_;
        sound_.emplace();
        sound_->onPlay = [](const SoundRecorder::Played& p) { gPond.sounds.push_back({'p', static_cast<i32>(p.id)}); };
        sound_->onStop = [](i32 id) { gPond.sounds.push_back({'s', id}); };
        // Each test starts from the same generator state, so the placements and sizes drawn repeat
        // from run to run.
        gDuckRandom = RandomGenerator{};
    }
    void TearDown() override {
        // The ducks go first, while the boat, the angler, the recorder and the scene lists are
        // still in place for whatever their destructors touch.
        ducks_.clear();
        gBoat = nullptr;
        gCaster = nullptr;
        sound_.reset();
        world::ResetSceneObjectsForTesting();
    }
    // The duck is placed around the boat as it is built, so set the boat's position and the depth
    // function before calling this. The returned reference survives later calls, because the
    // vector moves only the pointers; clearing ducks_ ends it.
    Duck& MakeDuck(bool female = false) {
        ducks_.push_back(std::make_unique<Duck>(female, nullptr, kPondWater));
        return *ducks_.back();
    }
    // One frame is 100 ms. The clock moves before the updates, so each duck sees time pass; a boat
    // or angler moved before the call is seen at its new place.
    void Frame() {
        fishtest::AdvanceClock(100);
        for (auto& d : ducks_) d->Update();
    }
    std::vector<std::unique_ptr<Duck>> ducks_;
    Boat boat_;
    Caster caster_;
    std::optional<SoundRecorder> sound_;
};

bool Hidden(const Duck& d) { return (d.objectFlags & world::ObjectFlag::kNoDraw) != 0; }

TEST_F(DuckTest, NewDuckSitsOnDeepWaterWithinTheBoatSquare) {
    boat_.position = Point3F{200, -100, kLevel};
    for (i32 i = 0; i < 40; ++i) {
        Duck& d = MakeDuck(i % 2 == 0);
        // 45.72 is half the square's side: with the boat at x = 200 a duck may sit from 154.28 to
        // 245.72.
        EXPECT_LE(std::fabs(d.position.x - 200), 45.72f);
        EXPECT_LE(std::fabs(d.position.y + 100), 45.72f);
        EXPECT_FLOAT_EQ(d.position.z, kLevel);
        EXPECT_FALSE(Hidden(d));
        EXPECT_EQ(d.list, &world::DuckList);
        EXPECT_FLOAT_EQ(d.target.x, d.position.x);
        EXPECT_FLOAT_EQ(d.target.y, d.position.y);
    }
}

TEST_F(DuckTest, DuckOnAllShallowWaterIsHiddenWhereItWas) {
    gPond.depth = [](f32, f32) { return kShallow; };
    Duck& d = MakeDuck();
    EXPECT_TRUE(Hidden(d));
    EXPECT_FLOAT_EQ(d.position.x, 0.0f);
    EXPECT_FLOAT_EQ(d.position.y, 0.0f);

    // A later relocation onto deep water shows it again.
    gPond.depth = [](f32, f32) { return 2.0f; };
    d.Relocate();
    EXPECT_FALSE(Hidden(d));
}

TEST_F(DuckTest, FemaleIsThreeQuartersTheSizeOfAMaleOfTheSameDraw) {
    gDuckRandom = RandomGenerator{};
    Duck& male = MakeDuck(false);
    // Rewinding the generator gives the hen the same size draw as the drake; without it the 0.75
    // ratio would compare two unrelated sizes.
    gDuckRandom = RandomGenerator{};
    Duck& female = MakeDuck(true);
    EXPECT_FLOAT_EQ(female.scaleX, male.scaleX * 0.75f);
    EXPECT_FLOAT_EQ(male.scaleX, male.scaleY);
    EXPECT_FLOAT_EQ(male.scaleX, male.scaleZ);
    EXPECT_GE(male.scaleX, 0.2f);
    EXPECT_LE(male.scaleX, 0.6f);
}

TEST_F(DuckTest, RelocationAfterTheBoatMovedFillsTheUncoveredStrip) {
    struct Case {
        f32 dx, dy;
    };
    // One case for each direction along an axis, then a diagonal one, where the uncovered area is
    // L-shaped. For {10, 0} the old square ends at x = 45.72 and the new one at 55.72, so the duck
    // must land between them.
    const Case cases[] = {{10, 0}, {-10, 0}, {0, 12}, {0, -12}, {8, -6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
        ducks_.clear();
        boat_.position = Point3F{0, 0, kLevel};
        Duck& d = MakeDuck();
        boat_.position = Point3F{c.dx, c.dy, kLevel};
        // The boat stays put during these calls, yet each result must still lie outside the square
        // around the origin. Relocate must therefore keep measuring from where the boat was when
        // the duck was made, not take over the new place after the first call.
        for (i32 i = 0; i < 100; ++i) {
            d.Relocate();
            const f32 rx = d.position.x - c.dx, ry = d.position.y - c.dy;
            // Inside the new square ...
            EXPECT_LE(std::fabs(rx), 45.72f + 1e-3f);
            EXPECT_LE(std::fabs(ry), 45.72f + 1e-3f);
            // ... and outside the old one.
            EXPECT_TRUE(std::fabs(d.position.x) >= 45.72f - 1e-3f || std::fabs(d.position.y) >= 45.72f - 1e-3f)
                << d.position.x << ", " << d.position.y;
        }
    }
}

// After a relocation the duck is 35.72 to 45.72 m ahead, and it drops out of the square once the
// boat has gained 81.44 to 91.44 m on it, about every nine or ten frames. The 400 m driven here
// leaves room for the three relocations asked for.
TEST_F(DuckTest, DuckLeftBehindReappearsAheadOfTheBoat) {
    Duck& d = MakeDuck();
    i32 relocations = 0;
    for (i32 frame = 0; frame < 40; ++frame) {
        const f32 before = d.position.x;
        boat_.position.x += 10.0f;  // 100 m/s, but under 15.24 m a frame
        Frame();
        EXPECT_LE(std::fabs(d.position.x - boat_.position.x), 45.72f + 1.0f);
        // Paddling covers far less than a metre in 100 ms, so a larger change in x can only be a
        // relocation.
        if (std::fabs(d.position.x - before) > 1.0f) {
            ++relocations;
            EXPECT_GE(d.position.x, boat_.position.x + 45.72f - 10.0f - 1e-3f);
        }
    }
    EXPECT_GE(relocations, 3);
}

TEST_F(DuckTest, DuckLeftBehindStaysHiddenWhenAheadIsShallow) {
    Duck& d = MakeDuck();
    // Set after the duck is made, so it starts out visible on deep water. The strips uncovered
    // ahead begin at x = 45.72 or beyond, all past the 40 m edge, so no relocation finds depth. At
    // the end the boat is at x = 120 and its square starts at 74.28, well past the duck.
    gPond.depth = [](f32 x, f32) { return x > 40.0f ? 0.3f : 3.0f; };
    const f32 x0 = d.position.x;
    for (i32 frame = 0; frame < 12; ++frame) {
        boat_.position.x += 10.0f;
        Frame();
    }
    EXPECT_TRUE(Hidden(d));
    EXPECT_LT(std::fabs(d.position.x - x0), 10.0f);  // kept its old place
}

TEST_F(DuckTest, DuckNeverPaddlesIntoShallowWater) {
    // Deep west of x = 10, shallow east of it.
    gPond.depth = [](f32 x, f32) { return x < 10.0f ? 3.0f : 0.3f; };
    for (i32 i = 0; i < 4; ++i) {
        Duck& d = MakeDuck();
        // Overrides the random placement: the four ducks start at x = 5 to 8, 2 to 5 m short of
        // the edge and heading straight for it.
        d.position = Point3F{5.0f + static_cast<f32>(i), static_cast<f32>(i) * 3.0f, kLevel};
        d.target = d.position;
        d.direction = Point3F{1, 0, 0};
        d.speed = 0.25f;
        d.rotation.z = 1.5707964f;  // the model faces backwards: swimming along +x
        d.wanderInterval = 100000;
    }
    for (i32 frame = 0; frame < 3000; ++frame) {
        Frame();
        // Checked after each of the 3000 frames, five minutes of game time, so even a brief
        // crossing fails, and the assertion stops at the first one.
        for (auto& d : ducks_) ASSERT_GT(gPond.depth(d->position.x, d->position.y), kShallow) << "frame " << frame;
    }
}

TEST_F(DuckTest, DuckSwimsAwayFromTheAnglerOrAcrossTheBoatsTrack) {
    struct Case {
        const char* name;
        f32 boatStep;  // metres the boat moves along +y in the frame
        f32 speed;
        Point3F direction;
    };
    const Case cases[] = {
        {"still boat: straight away from the angler", 0.0f, 0.5f, {1, 0, 0}},
        {"moving boat: across its track, away from the angler", 0.3f, 1.75f, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ducks_.clear();
        boat_.position = Point3F{0, 0, kLevel};
        Duck& d = MakeDuck();
        d.position = Point3F{0, 20, kLevel};
        d.target = d.position;
        // Far outside the 5000 to 9999 range checked below, so passing shows that fleeing drew a
        // new interval.
        d.wanderInterval = 100000;
        caster_.position = Point3F{-3, 20, kLevel};
        // Moved only after the duck exists, so the duck sees a step within the frame: 0.3 m in 100
        // ms is 3 m/s. With the angler 3 m to the west, +x is both straight away from him and
        // across the boat's northward track, so speed tells the two cases apart.
        boat_.position.y += c.boatStep;
        Frame();
        EXPECT_FLOAT_EQ(d.speed, c.speed);
        EXPECT_NEAR(d.direction.x, c.direction.x, 1e-5f);
        EXPECT_NEAR(d.direction.y, c.direction.y, 1e-5f);
        EXPECT_GE(d.wanderInterval, 5000);
        EXPECT_LT(d.wanderInterval, 10000);
    }
}

TEST_F(DuckTest, QuackAndFlapPlayOncePerApproach) {
    Duck& d = MakeDuck();
    d.position = d.target = Point3F{0, 0, kLevel};
    // The angler's distance each frame, and the sounds that frame must make.
    struct Step {
        f32 distance;
        std::vector<std::pair<char, i32>> sounds;
    };
    // The steps build on each other, so their order matters. The quack sounds at 2.4 m but not at
    // 3.0, and the flap at 0.4 m, after stopping the quack. Backing off to 1.2 m re-arms the flap
    // alone; only the 6.0 m step re-arms the quack, which then sounds again at 2.4.
    const std::vector<Step> steps = {
        {3.0f, {}},
        {2.4f, {{'p', kDuckQuackSound}}},
        {2.0f, {}},
        {0.4f, {{'s', kDuckQuackSound}, {'p', kDuckFlapSound}}},
        {0.3f, {}},
        {0.9f, {}},
        {0.4f, {}},  // not re-armed below 1.0 m
        {1.2f, {}},
        {0.45f, {{'s', kDuckQuackSound}, {'p', kDuckFlapSound}}},
        {4.9f, {}},
        {2.0f, {}},  // not re-armed below 5.0 m
        {6.0f, {}},
        {2.4f, {{'p', kDuckQuackSound}}},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        gPond.sounds.clear();
        // Measured from the duck's current position, so any swimming in earlier frames does not
        // change the distance under test.
        caster_.position = Point3F{d.position.x - steps[i].distance, d.position.y, kLevel};
        Frame();
        EXPECT_EQ(gPond.sounds, steps[i].sounds);
    }
}

// The sample drake and hen load as shapes with a length along y, so that a
// duck built on them is 0.2 .. 0.6 m long (a hen three quarters of that),
// and both are listed for the shared shapes volume.
TEST_F(DuckTest, SampleDuckShapesGiveDucksOfDuckSize) {
    mkdata::Items items;
    std::string error;
    ASSERT_TRUE(mkdata::DuckShapeFiles(&items, &error)) << error;
    ASSERT_EQ(items.size(), 2u);
    for (const mkdata::Item& item : items) {
        SCOPED_TRACE(item.name);
        const bool female = item.name == mkdata::kDuckFemaleShape;
        const std::string sample = "sample_" + item.name;
        // A shape already registered under this name is reused, so repeating the test in one
        // process does not add it twice.
        if (GetResourceManager()->Find(sample.c_str()) == nullptr) {
            // The stream takes a writable buffer and the item is const, hence the copy, which must
            // outlive the stream.
            std::vector<u8> bytes = item.data;
            MemRWStream s(static_cast<u32>(bytes.size()), bytes.data());
            i32 status = -1;
            // The cast gives null both for a failed load and for an object of another class, so
            // the one assertion below covers both.
            auto* shape = dynamic_cast<VX::Shape*>(Persistent::Base::Load(&s, &status));
            ASSERT_NE(shape, nullptr);
            ASSERT_TRUE(GetResourceManager()->AddObject(sample.c_str(), shape, false));
        }
        Duck duck(female, sample.c_str());
        ASSERT_NE(duck.instance, nullptr);
        const Box3F& b = duck.instance->shape->bounds;
        // The bounds are unscaled, so the duck's own scale is applied here. A hen's limits are the
        // drake's times 0.75: 0.2 to 0.6 becomes 0.15 to 0.45.
        const f32 length = (b.max.y - b.min.y) * duck.scaleY;
        EXPECT_GE(length, female ? 0.15f : 0.2f);
        EXPECT_LE(length, female ? 0.45f : 0.6f);
        EXPECT_LT(b.min.z, 0.0f);  // it sits in the water, not on it
        bool listed = false;
        for (const mkdata::VolumePlan& plan : mkdata::Volumes())
            for (const std::string& member : plan.members) listed |= plan.name == "Shapes.vol" && member == item.name;
        EXPECT_TRUE(listed);
    }
    EXPECT_EQ(items[0].name, std::string("duck.qvx"));
    EXPECT_EQ(items[1].name, std::string("duckf.qvx"));
}

}  // namespace
}  // namespace fishing
