// The fish population: the refill window, the hooked fish, the rating's
// bounds, the cover caps and the saved-game chunk.
#include "fishing/fishmanager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/gamehooks.h"
#include "applib/sessionfacts.h"
#include "core/stream.h"
#include "fishing/boat.h"
#include "fishing/duck.h"
#include "fishing/fish.h"
#include "fishing/pole.h"
#include "fishing/species.h"
#include "fishing_fixture.h"
#include "support/fresh_state.h"
#include "world/lake.h"
#include "world/lakedata.h"

namespace fishing {
namespace {

struct FakeWorld {
    i32 experience = 0;
    f32 depth = 5.0f;
    // Scenery that is live only once the manager has asked for the ground
    // around a point (the square it asked for is kept).
    world::Object* groundCover = nullptr;
    Point3F groundAsked{0, 0, 0};
    f32 groundHalf = 0;
};
FakeWorld gWorld;

// The game's lake but for its depth, which is gWorld's everywhere.
class DepthView : public world::LakeView {
public:
    f32 DepthAt(f32, f32) const override { return gWorld.depth; }
};
const DepthView kDepthView;

// That lake, whose ground the manager asks for is recorded, and makes the
// scenery waiting for it live.
class GroundView : public DepthView {
public:
    void LoadGroundAround(f32 x, f32 y, f32 half) const override {
        gWorld.groundAsked = Point3F{x, y, 0};
        gWorld.groundHalf = half;
        if (gWorld.groundCover != nullptr && gWorld.groundCover->list == nullptr)
            gWorld.groundCover->InsertInList(&world::WetSceneryList);
    }
};
const GroundView kGroundView;

// The first species of the cover kind.
i32 SpeciesOfCoverKind(i32 kind) {
    for (i32 s = 0; s < kSpeciesCount; ++s)
        if (SpeciesCoverKind(s) == kind) return s;
    return -1;
}

class FishManagerTest : public fishtest::GameDirTest {
protected:
    void SetUp() override {
        GameDirTest::SetUp();
        gWorld = FakeWorld{};
        gFishPopulation = FishPopulation{};
        gFishHooks = FishHooks{};
        boat_.position = Point3F{1000, 1000, 0};
        gBoat = &boat_;
        gFishHooks.Experience = [](FishExperience) { return gWorld.experience; };

        lake_ = std::make_unique<world::Lake>();
        lake_->record = new LakeData();
        lake_->waterLevel = 30.0f;
        lake_->sunrise.hour = 6;
        lake_->sunset.hour = 20;
        for (LakeSpeciesSlot& slot : lake_->record->species) slot = LakeSpeciesSlot{};
        world::gLake = lake_.get();
        for (i32 s : {0, SpeciesOfCoverKind(0), SpeciesOfCoverKind(3)})
            for (i32 size = 1; size <= kSizeClasses; ++size)
                fishtest::RegisterShape(SpeciesShapeRow(s, size)->file, {-0.1f, -0.5f, -0.1f}, {0.1f, 0.5f, 0.1f},
                                        -1);
    }
    void TearDown() override {
        delete manager_;
        manager_ = nullptr;
        gPole = nullptr;
        gBoat = nullptr;
        world::gLake = nullptr;
        gAppCareerHooks = careerHooks_;
        gFishHooks = FishHooks{};
        gFishPopulation = FishPopulation{};
        GameDirTest::TearDown();
    }

    void SetSlot(i32 slot, i32 species, i16 abundance) {
        lake_->record->species[slot] = LakeSpeciesSlot{species, 300, 150, 40, abundance};
    }
    FishManager* Manager() {
        if (manager_ == nullptr) manager_ = new FishManager(kGroundView);
        manager_->random.state = 12345;
        return manager_;
    }
    // Two updates: the first is skipped, the second builds the population.
    void Populate() {
        Manager()->Update();
        manager_->Update();
    }
    static i32 Ducks() {
        i32 n = 0;
        for (world::Object* o = world::DuckList.next; o != nullptr; o = o->next) n += dynamic_cast<Duck*>(o) != nullptr;
        return n;
    }
    static std::vector<Fish*> AllFish() {
        std::vector<Fish*> out;
        for (world::Object* o = world::FishList.next; o != nullptr; o = o->next)
            if (auto* f = dynamic_cast<Fish*>(o)) out.push_back(f);
        return out;
    }

    const AppCareerHooks careerHooks_ = gAppCareerHooks;
    FreshState<SessionFacts> freshSession_{gSession};
    std::unique_ptr<world::Lake> lake_;
    FishManager* manager_ = nullptr;
    Boat boat_;
};

TEST_F(FishManagerTest, FirstUpdateWaitsThenPopulatesTheWindowWithTenDucks) {
    SetSlot(0, SpeciesOfCoverKind(0), 100);
    Manager()->Update();
    EXPECT_EQ(gFishPopulation.target, 0);
    EXPECT_TRUE(AllFish().empty());
    manager_->Update();
    EXPECT_GE(gFishPopulation.target, 30);
    EXPECT_LE(gFishPopulation.target, 100);
    EXPECT_EQ(Ducks(), kDuckCount);
    const std::vector<Fish*> fish = AllFish();
    EXPECT_EQ(static_cast<i32>(fish.size()), gFishPopulation.target);
    for (Fish* f : fish) {
        EXPECT_LE(std::fabs(f->position.x - boat_.position.x), kWindowHalf);
        EXPECT_LE(std::fabs(f->position.y - boat_.position.y), kWindowHalf);
        EXPECT_NE(f->shadow, nullptr);
        // The sense radii are the drawn speed figures: a few metres.
        EXPECT_GT(f->senseRadius, 1.0f);
        EXPECT_LT(f->senseRadius, 6.0f);
        EXPECT_EQ(f->senseRadius, f->baseSenseRadius);
        EXPECT_GE(f->radius, 0.5f * 0.3048f - 1e-6f);
    }
}

// Every stay on the water makes its manager afresh, as the fishing loop
// does (trip, menus, trip; one tournament day, the next): the boat has not
// moved, yet each stay builds its own first population around it with ten
// ducks and draws the colour of the day for its water. The hot spots stay
// while the same lake comes back and are drawn again for another.
TEST_F(FishManagerTest, EveryStayOnTheWaterBuildsItsOwnPopulationAndDucks) {
    SetSlot(0, SpeciesOfCoverKind(0), 100);
    struct Stay {
        const char* what;
        u32 lake;
        i32 clarity;
        i32 base, width;  // the colour band of that clarity
        bool sameSpots;   // the hot spots of the stay before
    };
    const Stay stays[] = {{"first trip", 7, 0, 0, 6, false},
                          {"same lake again, muddy", 7, 4, 25, 5, true},
                          {"another lake, stained", 8, 2, 13, 6, false}};
    std::vector<i32> spotsBefore;
    for (const Stay& s : stays) {
        SCOPED_TRACE(s.what);
        lake_->record->lakeId = s.lake;
        lake_->weather.waterClarity = s.clarity;
        fishtest::AdvanceClock(1234);  // a new stay seeds from a later time
        CreateFishManager(kDepthView);
        ASSERT_NE(gFishManager, nullptr);
        EXPECT_EQ(Ducks(), 0);
        gFishManager->Update();
        EXPECT_EQ(gFishPopulation.target, 0);
        EXPECT_TRUE(AllFish().empty());
        gFishManager->Update();
        EXPECT_GE(gFishPopulation.target, 30);
        EXPECT_LE(gFishPopulation.target, 100);
        EXPECT_EQ(Ducks(), kDuckCount);
        const std::vector<Fish*> fish = AllFish();
        EXPECT_EQ(static_cast<i32>(fish.size()), gFishPopulation.target);
        for (Fish* f : fish) {
            EXPECT_LE(std::fabs(f->position.x - boat_.position.x), kWindowHalf);
            EXPECT_LE(std::fabs(f->position.y - boat_.position.y), kWindowHalf);
        }
        EXPECT_EQ(gFishPopulation.clarityBase, s.base);
        EXPECT_EQ(gFishPopulation.clarityWidth, s.width);
        EXPECT_GE(gFishPopulation.clarityValue, s.base);
        EXPECT_LT(gFishPopulation.clarityValue, s.base + s.width);
        EXPECT_EQ(gFishPopulation.hotSpotLake, static_cast<i32>(s.lake));
        const std::vector<i32> spots(gFishPopulation.hotSpots, gFishPopulation.hotSpots + kHotSpotCount);
        if (s.sameSpots) {
            EXPECT_EQ(spots, spotsBefore);
        }
        spotsBefore = spots;
        // Back to the menus: the fish go with the manager.
        DestroyFishManager();
        EXPECT_EQ(gFishManager, nullptr);
        EXPECT_TRUE(AllFish().empty());
        EXPECT_EQ(Ducks(), 0);
    }
}

TEST_F(FishManagerTest, ShallowWaterMakesNoOpenWaterFish) {
    SetSlot(0, SpeciesOfCoverKind(0), 100);
    gWorld.depth = 0.6f;
    Populate();
    EXPECT_GT(gFishPopulation.target, 0);
    EXPECT_TRUE(AllFish().empty());
}

// The window refills after 15.24 m of travel along one axis, never after a
// shorter diagonal move, and then drops the fish left outside the square.
// The ducks stay, also when a jump across the lake keeps no fish at all.
TEST_F(FishManagerTest, RefillNeedsFifteenMetresOnOneAxis) {
    struct Case {
        f32 dx, dy;
        bool refills;
    };
    const Case cases[] = {{15.24f, 0, true},  {0, -15.24f, true},          {-15.24f, 0, true},
                          {15.23f, 0, false}, {10.77f, 10.77f, false},     {-10.76f, 10.77f, false},
                          {60.0f, 60.0f, true}, {400.0f, -250.0f, true}};
    SetSlot(0, SpeciesOfCoverKind(0), 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
        gFishPopulation = FishPopulation{};
        boat_.position = Point3F{0, 0, 0};
        Populate();
        const Point3F centre = gFishPopulation.centre;
        const std::size_t before = AllFish().size();
        boat_.position = Point3F{c.dx, c.dy, 0};
        manager_->Update();
        if (c.refills) {
            EXPECT_EQ(gFishPopulation.centre.x, boat_.position.x);
            EXPECT_EQ(gFishPopulation.centre.y, boat_.position.y);
        } else {
            EXPECT_EQ(gFishPopulation.centre.x, centre.x);
            EXPECT_EQ(gFishPopulation.centre.y, centre.y);
        }
        for (Fish* f : AllFish()) {
            if (!c.refills) break;
            EXPECT_LE(std::fabs(f->position.x - boat_.position.x), kWindowHalf + 1e-3f);
            EXPECT_LE(std::fabs(f->position.y - boat_.position.y), kWindowHalf + 1e-3f);
        }
        if (c.refills) {
            EXPECT_GE(static_cast<i32>(AllFish().size()), gFishPopulation.target);
        } else {
            EXPECT_EQ(AllFish().size(), before);
        }
        EXPECT_EQ(Ducks(), kDuckCount);
        RemoveAllFishAndDucks();
    }
}

TEST_F(FishManagerTest, TheHookedFishIsKeptHoweverFarTheBoatGoes) {
    SetSlot(0, SpeciesOfCoverKind(0), 100);
    Populate();
    std::vector<Fish*> fish = AllFish();
    ASSERT_GE(fish.size(), 2u);
    Pole pole;
    gPole = &pole;
    pole.hookedFish = fish[0];
    gActiveFish = fish[1];
    // A new fish may take the freed one's address: it is told apart by a mark.
    fish[1]->weight = -1234;
    boat_.position = Point3F{5000, 5000, 0};
    manager_->Update();
    const std::vector<Fish*> after = AllFish();
    EXPECT_NE(std::find(after.begin(), after.end(), fish[0]), after.end());
    for (Fish* f : after) EXPECT_NE(f->weight, -1234);
    EXPECT_EQ(gActiveFish, nullptr);
    for (Fish* f : after) {
        if (f != fish[0]) {
            EXPECT_LE(std::fabs(f->position.x - 5000), kWindowHalf + 1e-3f);
        }
    }
    pole.hookedFish = nullptr;
    gPole = nullptr;  // the rod goes with this scope; the fish outlive it
}

// Whatever the lake, the target stays within the skill level's bounds; a
// record without fish gets the lower bound.
// Leaving for the navigation map unlinks the manager with its fish; fishing
// again on the same lake takes it back into the game objects' passes, once.
TEST_F(FishManagerTest, FishingAgainAfterTheNavigationMapRelinksTheManager) {
    SetSlot(0, SpeciesOfCoverKind(0), 100);
    Populate();
    const std::size_t fish = AllFish().size();
    ASSERT_GT(fish, 0u);
    gFishManager = manager_;
    manager_->Unlink();
    for (i32 start = 0; start < 2; ++start) {
        CreateFishManager();
        EXPECT_EQ(gFishManager, manager_);
        EXPECT_EQ(manager_->list, &world::GameObjectList);
        i32 linked = 0;
        for (world::Object* o = world::GameObjectList.next; o != nullptr; o = o->next) linked += o == manager_;
        EXPECT_EQ(linked, 1) << "start " << start;
    }
    EXPECT_EQ(AllFish().size(), fish);
    gFishManager = nullptr;
}

TEST_F(FishManagerTest, RatingIsClampedPerSkillLevel) {
    struct Case {
        i32 skill;
        i16 abundance;
        i32 slots;
        i32 low, high;
    };
    const Case cases[] = {{0, 100, 1, 30, 100}, {1, 100, 1, 20, 75}, {2, 100, 1, 10, 50},
                          {0, 1, 18, 30, 100},  {2, 1, 18, 10, 50},  {1, 0, 18, 20, 20}};
    const i32 open = SpeciesOfCoverKind(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "skill " << c.skill << " abundance " << c.abundance);
        gSession.player.skillLevel = c.skill;
        for (i32 s = 0; s < kPopulationSlots; ++s) SetSlot(s, s < c.slots ? open : kNotAFish, s < c.slots ? c.abundance : 0);
        for (i32 near = 0; near < 2; ++near) {
            gFishPopulation.nearHotSpot = near != 0;
            for (i32 k = 0; k < 20; ++k) {
                const i32 rating = Manager()->RateActivity(nullptr, 0);
                EXPECT_GE(rating, c.low);
                EXPECT_LE(rating, c.high);
            }
        }
    }
}

// A cover takes at most 10 - E/25 fish in one batch and no more once it
// holds 5 - E/50.
TEST_F(FishManagerTest, CoverCapsFollowExperience) {
    const i32 anyCover = SpeciesOfCoverKind(3);
    ASSERT_GE(anyCover, 0);
    SetSlot(0, anyCover, 100);
    for (i32 e : {0, 30, 100}) {
        SCOPED_TRACE(e);
        gWorld.experience = e;
        gFishPopulation = FishPopulation{};
        world::Object cover;
        cover.position = Point3F{1010, 1010, 20};
        cover.InsertInList(&world::WetSceneryList);
        Populate();
        i32 atCover = 0;
        for (Fish* f : AllFish()) atCover += f->cover == &cover ? 1 : 0;
        EXPECT_GT(atCover, 0);
        EXPECT_LE(atCover, 10 - e / 25);
        ForgetFishCover(&cover);
        for (Fish* f : AllFish()) EXPECT_NE(f->cover, &cover);
        RemoveAllFishAndDucks();
        cover.Unlink();
    }
}

TEST_F(FishManagerTest, WeightsStayWithinTheSlotsRange) {
    SetSlot(0, 0, 100);
    for (i32 skill = 0; skill < 3; ++skill) {
        gSession.player.skillLevel = skill;
        for (i32 k = 0; k < 500; ++k) {
            const FishWeightPick pick = Manager()->PickFishWeight(0);
            EXPECT_GE(pick.weight, kFishMinimumWeight[0]);
            EXPECT_LE(pick.weight, 300);
            EXPECT_GE(pick.sizeClass, 1);
            EXPECT_LE(pick.sizeClass, 3);
        }
    }
}

// A network game draws more of the heaviest class at every skill level: the
// same draws, with the game in progress, put at least as many fish in class 3
// and, over enough of them, more.
TEST_F(FishManagerTest, ANetworkGameDrawsMoreHeavyFish) {
    SetSlot(0, 0, 100);
    auto heavy = [this](bool network) {
        gSession.network.inProgress = network;
        FishManager* manager = Manager();
        i32 n = 0;
        for (i32 k = 0; k < 1000; ++k) n += manager->PickFishWeight(0).sizeClass == 3;
        return n;
    };
    for (i32 skill = 0; skill < 3; ++skill) {
        gSession.player.skillLevel = skill;
        const i32 solo = heavy(false), network = heavy(true);
        EXPECT_GT(network, solo) << "skill " << skill;
    }
}

TEST_F(FishManagerTest, SaveAndLoadKeepTheWindowAndMendBadHotSpots) {
    // The manager first: a new one starts the population afresh.
    Manager();
    FishPopulation& p = gFishPopulation;
    p.target = 57;
    p.nearHotSpot = true;
    p.centre = Point3F{12.5f, -7.25f, 30.0f};
    p.clarityWidth = 7, p.clarityBase = 6, p.clarityValue = 11;
    for (i32 i = 0; i < kHotSpotCount; ++i) p.hotSpots[i] = 99 - i;
    std::vector<u8> bytes(200);
    MemRWStream out(static_cast<u32>(bytes.size()), bytes.data());
    ASSERT_TRUE(SaveFishPopulation(&out));
    ASSERT_EQ(out.GetPosition(), kFishManagerChunkBytes);
    const FishPopulation saved = p;
    gFishPopulation = FishPopulation{};
    MemRWStream in(kFishManagerChunkBytes, bytes.data());
    ASSERT_TRUE(LoadFishPopulation(&in));
    EXPECT_EQ(p.target, 57);
    EXPECT_TRUE(p.nearHotSpot);
    EXPECT_EQ(p.centre.x, 12.5f);
    EXPECT_EQ(p.centre.y, -7.25f);
    EXPECT_EQ(p.clarityValue, 11);
    EXPECT_EQ(p.clarityBase, 6);
    EXPECT_EQ(p.clarityWidth, 7);
    for (i32 i = 0; i < kHotSpotCount; ++i) EXPECT_EQ(p.hotSpots[i], saved.hotSpots[i]);
    EXPECT_TRUE(AllFish().empty());

    // The clarity the saved game's weather restored raises the weather's
    // clarity flag: the loaded band is of that clarity and stays. A clarity
    // of another band draws a new one.
    struct Change {
        i32 clarity;
        i32 base, width;
        bool kept;
    };
    for (const Change& c : {Change{1, 6, 7, true}, Change{4, 25, 5, false}}) {
        SCOPED_TRACE(c.clarity);
        lake_->weather.waterClarity = c.clarity;
        lake_->weather.changeFlags |= Weather::kClarityChanged;
        manager_->Update();
        lake_->weather.changeFlags &= ~Weather::kClarityChanged;
        EXPECT_EQ(p.clarityBase, c.base);
        EXPECT_EQ(p.clarityWidth, c.width);
        if (c.kept) {
            EXPECT_EQ(p.clarityValue, 11);
        }
        EXPECT_GE(p.clarityValue, c.base);
        EXPECT_LT(p.clarityValue, c.base + c.width);
    }

    // Out-of-range and repeated spots (offset 27 onwards) take indices not
    // yet used.
    const i32 bad[] = {-1, 100, 1000000, 99};
    for (i32 i = 0; i < 4; ++i) std::memcpy(bytes.data() + 27 + 4 * i, &bad[i], 4);
    MemRWStream again(kFishManagerChunkBytes, bytes.data());
    ASSERT_TRUE(LoadFishPopulation(&again));
    std::set<i32> seen(p.hotSpots, p.hotSpots + kHotSpotCount);
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kHotSpotCount));
    EXPECT_GE(*seen.begin(), 0);
    EXPECT_LT(*seen.rbegin(), kHotSpotChoices);

    // A short chunk is refused and changes nothing.
    gFishPopulation.target = 3;
    MemRWStream shortStream(kFishManagerChunkBytes - 1, bytes.data());
    EXPECT_FALSE(LoadFishPopulation(&shortStream));
    EXPECT_EQ(gFishPopulation.target, 3);
}

// The target a refill rates over the cover it newly uncovered may lie far
// below the fish the window kept: a game saved on the water keeps the fish
// around the boat (not those a drive left behind), which a read game makes
// again. A population read and not yet made again, or gone with the day's
// fishing, keeps its target.
TEST_F(FishManagerTest, ASaveKeepsTheFishAroundTheBoat) {
    SetSlot(0, SpeciesOfCoverKind(0), 100);
    enum class When { kOnTheWater, kReadNotYetMade, kAfterTheFishing };
    struct Case {
        const char* what;
        When when;
    };
    const Case cases[] = {{"on the water", When::kOnTheWater},
                          {"read, not yet made again", When::kReadNotYetMade},
                          {"after the fishing", When::kAfterTheFishing}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gFishPopulation = FishPopulation{};
        Populate();
        gFishManager = manager_;
        std::vector<Fish*> fish = AllFish();
        ASSERT_GE(fish.size(), 32u);
        // A drive left two fish behind, and the refill rated the new cover low.
        fish[0]->position.x = boat_.position.x + kWindowHalf + 1.0f;
        fish[1]->position.y = boat_.position.y - kWindowHalf - 20.0f;
        const i32 around = static_cast<i32>(fish.size()) - 2;
        gFishPopulation.target = 30;
        if (c.when == When::kReadNotYetMade) gFishPopulation.rebuild = true;
        if (c.when == When::kAfterTheFishing) {
            delete manager_;
            manager_ = gFishManager = nullptr;
        }
        std::vector<u8> bytes(kFishManagerChunkBytes);
        MemRWStream out(kFishManagerChunkBytes, bytes.data());
        ASSERT_TRUE(SaveFishPopulation(&out));
        i16 written = 0;
        std::memcpy(&written, bytes.data() + 12, sizeof written);  // after the version and the clarity band
        EXPECT_EQ(written, c.when == When::kOnTheWater ? around : 30);
        gFishManager = nullptr;
        RemoveAllFishAndDucks();
    }
}

// A trip come straight to the water has drawn none of the ground around the
// boat: the first population asks for it before it looks for cover, so a
// species that keeps to cover finds the cover that ground holds.
TEST_F(FishManagerTest, TheFirstPopulationFindsTheCoverOfTheGroundAroundTheBoat) {
    SetSlot(0, SpeciesOfCoverKind(3), 100);
    world::Object cover;
    cover.position = Point3F{boat_.position.x - 12.0f, boat_.position.y + 8.0f, 20.0f};
    gWorld.groundCover = &cover;
    Populate();
    const std::vector<Fish*> fish = AllFish();
    EXPECT_FALSE(fish.empty());
    for (Fish* f : fish) EXPECT_EQ(f->cover, &cover);
    EXPECT_EQ(gWorld.groundAsked.x, boat_.position.x);
    EXPECT_EQ(gWorld.groundAsked.y, boat_.position.y);
    EXPECT_EQ(gWorld.groundHalf, kWindowHalf);
    delete manager_;
    manager_ = nullptr;
    cover.Unlink();
}

// A saved game keeps the population's state but not its fish or ducks: a
// game read by a fresh manager (another run of the game) makes the saved
// number of fish again around the boat at its first update, with the ten
// ducks, and keeps the saved state (the refill is still measured from the
// saved centre). A chunk saved before the first population builds it as any
// trip does; a damaged count makes no more fish than a rating gives. A
// species that takes cover finds the cover of the ground around the boat,
// which a game just read has not drawn yet: the manager asks for it first,
// and the cover there takes the whole count, batch after batch (one batch
// puts ten fish at a cover).
TEST_F(FishManagerTest, ALoadedPopulationIsMadeAgainAroundTheBoatWithItsDucks) {
    struct Case {
        const char* what;
        i32 coverKind;  // of the slot's species
        i16 target;
        i32 fish, ducks;  // after the first update
    };
    const Case cases[] = {{"a built population", 0, 57, 57, kDuckCount},
                          {"none built yet", 0, 0, 0, 0},
                          {"a damaged count", 0, 30000, kMostFish, kDuckCount},
                          {"a species that takes cover", 3, 57, 57, kDuckCount}};
    world::Object cover;
    cover.position = Point3F{boat_.position.x + 10.0f, boat_.position.y - 10.0f, 20.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetSlot(0, SpeciesOfCoverKind(c.coverKind), 100);
        gWorld.groundCover = c.coverKind != 0 ? &cover : nullptr;
        Manager();  // a new manager starts its population afresh
        FishPopulation& p = gFishPopulation;
        p.target = c.target;
        p.centre = Point3F{boat_.position.x + 10.0f, boat_.position.y - 5.0f, 0.0f};
        for (i32 i = 0; i < kHotSpotCount; ++i) p.hotSpots[i] = i;
        std::vector<u8> bytes(kFishManagerChunkBytes);
        MemRWStream out(kFishManagerChunkBytes, bytes.data());
        ASSERT_TRUE(SaveFishPopulation(&out));
        delete manager_;
        manager_ = nullptr;
        gFishPopulation = FishPopulation{};

        // The game enters the lake, which makes the manager, then reads.
        Manager();
        MemRWStream in(kFishManagerChunkBytes, bytes.data());
        ASSERT_TRUE(LoadFishPopulation(&in));
        EXPECT_TRUE(AllFish().empty());
        EXPECT_EQ(Ducks(), 0);
        manager_->Update();
        const std::vector<Fish*> fish = AllFish();
        EXPECT_EQ(static_cast<i32>(fish.size()), c.fish);
        EXPECT_EQ(Ducks(), c.ducks);
        for (Fish* f : fish) {
            EXPECT_LE(std::fabs(f->position.x - boat_.position.x), kWindowHalf);
            EXPECT_LE(std::fabs(f->position.y - boat_.position.y), kWindowHalf);
            if (c.coverKind != 0) EXPECT_EQ(f->cover, &cover);
        }
        if (c.target != 0) {
            // The ground asked for is the window around the boat.
            EXPECT_EQ(gWorld.groundAsked.x, boat_.position.x);
            EXPECT_EQ(gWorld.groundAsked.y, boat_.position.y);
            EXPECT_EQ(gWorld.groundHalf, kWindowHalf);
        }
        EXPECT_EQ(p.target, c.target);
        EXPECT_EQ(p.centre.x, boat_.position.x + 10.0f);
        EXPECT_EQ(p.centre.y, boat_.position.y - 5.0f);
        // The next update makes no more of a restored population; one not
        // yet built is built then.
        manager_->Update();
        if (c.target != 0) {
            EXPECT_EQ(static_cast<i32>(AllFish().size()), c.fish);
        } else {
            EXPECT_GT(p.target, 0);
        }
        EXPECT_EQ(Ducks(), kDuckCount);
    }
    delete manager_;
    manager_ = nullptr;
    cover.Unlink();
}

}  // namespace
}  // namespace fishing
