// One-shot effects: the clarity suffix, one play of sequence 0 in game time
// and then gone, the registry's order and search, and a registry that cannot
// grow.
#include "fishing/transient.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "fishing/fishing_fixture.h"
#include "mkdata/mkdata.h"

namespace {

using fishing::gTransientRegistry;
using fishing::TransientObject;

constexpr char kSplash[] = "fx_splash.qvx";   // sequence 0 lasts 0.5
constexpr char kStill[] = "fx_still.qvx";     // sequence 0 lasts 0
constexpr char kNoSequence[] = "fx_bare.qvx"; // no sequence at all

class TransientTest : public fishtest::GameDirTest {
protected:
    void SetUp() override {
        GameDirTest::SetUp();
        fishtest::RegisterShape(kSplash, {-1, -1, 0}, {1, 1, 0.5f}, 0.5f);
        fishtest::RegisterShape(kStill, {-1, -1, 0}, {1, 1, 0.5f}, 0.0f);
        fishtest::RegisterShape(kNoSequence, {-1, -1, 0}, {1, 1, 0.5f}, -1.0f);
        ASSERT_EQ(gTransientRegistry.Count(), 0);
    }
    void TearDown() override {
        // Whatever a test left alive goes with the list, as when a scene is cleared.
        while (world::GameObjectList.next != nullptr) delete world::GameObjectList.next;
        gTransientRegistry.grow = nullptr;
        GameDirTest::TearDown();
    }
    static std::vector<TransientObject*> Registered() {
        std::vector<TransientObject*> out;
        for (i32 i = 0; i < gTransientRegistry.Count(); ++i) out.push_back(gTransientRegistry[i]);
        return out;
    }
    // One game-object pass after ms of game time.
    static void Step(u32 ms) {
        fishtest::AdvanceClock(ms);
        world::UpdateObjectList(&world::GameObjectList);
    }
};

TEST_F(TransientTest, ClaritySuffixes) {
    const struct {
        i32 clarity;
        const char* suffix;
    } cases[] = {{-1, ""}, {0, ""}, {1, "g"}, {2, "g"}, {3, "b"}, {4, "b"}, {5, ""}};
    for (const auto& c : cases) EXPECT_STREQ(fishing::GetClaritySuffix(c.clarity), c.suffix) << c.clarity;
}

TEST_F(TransientTest, EffectPlaysItsSequenceOnceAndGoes) {
    auto* splash = new TransientObject(kSplash);
    ASSERT_TRUE(splash->Live());
    EXPECT_EQ(splash->list, &world::GameObjectList);
    EXPECT_FLOAT_EQ(splash->duration, 0.5f);
    EXPECT_EQ(Registered(), std::vector<TransientObject*>{splash});

    Step(200);
    EXPECT_FLOAT_EQ(splash->time, 0.2f);
    // A pause longer than 500 ms is not game time: the effect does not move on.
    Step(2000);
    EXPECT_FLOAT_EQ(splash->time, 0.2f);
    Step(300);
    EXPECT_FLOAT_EQ(splash->time, 0.5f);  // the last frame of the play, not wrapped to 0
    EXPECT_EQ(world::GameObjectList.CountInList(0), 1);
    Step(1);
    EXPECT_EQ(world::GameObjectList.CountInList(0), 0);
    EXPECT_EQ(gTransientRegistry.Count(), 0);
}

TEST_F(TransientTest, ZeroDurationOrZeroTimeStepsStayFinite) {
    auto* still = new TransientObject(kStill);
    auto* bare = new TransientObject(kNoSequence);
    ASSERT_TRUE(still->Live());
    ASSERT_TRUE(bare->Live());
    still->position = {3, 4, 5};
    // No game time passes: both stay, with nothing undefined in time or place.
    world::UpdateObjectList(&world::GameObjectList);
    world::UpdateObjectList(&world::GameObjectList);
    ASSERT_EQ(world::GameObjectList.CountInList(0), 2);
    for (TransientObject* e : {still, bare}) {
        EXPECT_EQ(e->time, 0.0f);
        e->UpdateTransform();
        for (f32 v : {e->position.x, e->position.y, e->position.z, e->transform.p.x, e->transform.p.y,
                      e->transform.p.z})
            EXPECT_TRUE(std::isfinite(v));
    }
    // Any positive time ends both.
    Step(1);
    EXPECT_EQ(world::GameObjectList.CountInList(0), 0);
    EXPECT_EQ(gTransientRegistry.Count(), 0);
}

TEST_F(TransientTest, CreatorMayStretchThePlay) {
    auto* mud = new TransientObject(kSplash);
    mud->duration *= 2;  // half speed
    Step(400);
    Step(400);
    EXPECT_FLOAT_EQ(mud->time, 0.8f);
    Step(201);
    EXPECT_EQ(world::GameObjectList.CountInList(0), 0);
}

TEST_F(TransientTest, MissingShapeIsNeitherLinkedNorRegistered) {
    auto* none = new TransientObject("fx_missing.qvx");
    EXPECT_FALSE(none->Live());
    EXPECT_EQ(none->list, nullptr);
    EXPECT_EQ(gTransientRegistry.Count(), 0);
    delete none;
    EXPECT_EQ(gTransientRegistry.Count(), 0);
}

TEST_F(TransientTest, SearchFindsTheNewestAndRemovalKeepsOrder) {
    auto* a = new TransientObject(kSplash);
    auto* b = new TransientObject(kStill);
    auto* c = new TransientObject(kSplash);
    auto* d = new TransientObject(kStill);
    EXPECT_EQ(gTransientRegistry.FindNewest(kSplash), c);
    EXPECT_EQ(gTransientRegistry.FindNewest("FX_Splash.QVX"), c);
    EXPECT_EQ(gTransientRegistry.FindNewest("fx_other.qvx"), nullptr);
    EXPECT_EQ(gTransientRegistry.FindNewest(nullptr), nullptr);

    delete c;
    EXPECT_EQ(Registered(), (std::vector<TransientObject*>{a, b, d}));
    EXPECT_EQ(gTransientRegistry.FindNewest(kSplash), a);
    delete b;
    EXPECT_EQ(Registered(), (std::vector<TransientObject*>{a, d}));
    EXPECT_EQ(gTransientRegistry.FindNewest(kStill), d);
}

// Lets `allowed` growths through, then fails every one.
i32 gGrowthsLeft = 0;
void* LimitedGrow(void* old, std::size_t bytes) {
    if (gGrowthsLeft <= 0) return nullptr;
    --gGrowthsLeft;
    return std::realloc(old, bytes);
}

TEST_F(TransientTest, RegistryThatCannotGrowKeepsItsLiveEffects) {
    std::vector<TransientObject*> made;
    for (int i = 0; i < 5; ++i) made.push_back(new TransientObject(kSplash));
    ASSERT_EQ(gTransientRegistry.Count(), 5);
    const i32 capacity = gTransientRegistry.Capacity();
    ASSERT_EQ(capacity % fishing::TransientRegistry::kGrowStep, 0);
    // Fill to the capacity, then fail the next growth.
    gGrowthsLeft = 0;
    gTransientRegistry.grow = LimitedGrow;
    while (gTransientRegistry.Count() < capacity) made.push_back(new TransientObject(kSplash));
    auto* unlisted = new TransientObject(kSplash);
    EXPECT_TRUE(unlisted->Live());
    EXPECT_EQ(unlisted->list, &world::GameObjectList);  // it still plays
    EXPECT_EQ(Registered(), made);
    EXPECT_EQ(gTransientRegistry.Capacity(), capacity);
    EXPECT_EQ(gTransientRegistry.FindNewest(kSplash), made.back());

    // Growth works again: the next effect is listed after the others.
    gGrowthsLeft = 1;
    auto* later = new TransientObject(kSplash);
    made.push_back(later);
    EXPECT_EQ(Registered(), made);
    EXPECT_EQ(gTransientRegistry.Capacity(), capacity + fishing::TransientRegistry::kGrowStep);

    // The unlisted effect goes without disturbing the registry.
    delete unlisted;
    EXPECT_EQ(Registered(), made);
    // Every listed effect plays out and leaves.
    Step(400);
    Step(400);
    EXPECT_EQ(gTransientRegistry.Count(), 0);
    EXPECT_EQ(world::GameObjectList.CountInList(0), 0);
}

// The sample effect shapes under every name the lure and the fish ask for,
// for each water clarity: each loads, plays once and goes.
TEST_F(TransientTest, SampleEffectShapesPlayForEveryClarity) {
    const mkdata::Items items = mkdata::SampleEffectItems();
    for (const mkdata::Item& item : items) {
        if (GetResourceManager()->Find(item.name.c_str()) != nullptr) continue;
        std::vector<u8> bytes = item.data;
        MemRWStream s(static_cast<u32>(bytes.size()), bytes.data());
        i32 status = -1;
        auto* shape = dynamic_cast<VX::Shape*>(Persistent::Base::Load(&s, &status));
        ASSERT_NE(shape, nullptr) << item.name;
        ASSERT_TRUE(GetResourceManager()->AddObject(item.name.c_str(), shape, false)) << item.name;
    }
    std::vector<std::string> names = {"mud01.qvx", "strike.qvx"};
    char name[64];
    for (i32 clarity = 0; clarity <= 4; ++clarity) {
        const char* suffix = fishing::GetClaritySuffix(clarity);
        std::snprintf(name, sizeof name, "lureSplash%s@.qvx", suffix);
        names.push_back(name);
        std::snprintf(name, sizeof name, "drag01%s@.qvx", suffix);
        names.push_back(name);
        for (i32 n = 1; n <= 3; ++n) {
            std::snprintf(name, sizeof name, "splash0%d%s.qvx", n, suffix);
            names.push_back(name);
        }
    }
    for (const std::string& n : names) {
        SCOPED_TRACE(n);
        auto* effect = new TransientObject(n.c_str());
        ASSERT_TRUE(effect->Live());
        EXPECT_GT(effect->duration, 0.0f);
        EXPECT_LT(effect->duration, 5.0f);
    }
    const i32 made = static_cast<i32>(names.size());
    EXPECT_EQ(gTransientRegistry.Count(), made);
    for (int i = 0; i < 20 && gTransientRegistry.Count() > 0; ++i) Step(400);
    EXPECT_EQ(gTransientRegistry.Count(), 0);
    EXPECT_EQ(world::GameObjectList.CountInList(0), 0);
}

}  // namespace
