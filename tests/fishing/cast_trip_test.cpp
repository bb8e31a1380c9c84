// The sample game fished headless from a script: the population that the
// sample lake gives around the boat, and a whole trip (cast, strike, fight,
// landing and weigh-in) whose outcome the seed fixes, with pictures pinned
// at the cast, the strike and the weigh-in, and the hooked fish's body in
// the fight (its spin in a jump, its side when spent).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "sample_trip.h"

namespace {

using fishing::Fish;
using sampletrip::Trip;

// The lake's species slots as the sample description gives them.
std::set<i32> LakeSpecies() {
    std::set<i32> out;
    for (const LakeSpeciesSlot& slot : world::gLake->record->species)
        if (slot.species != world::kNoSpecies) out.insert(slot.species);
    return out;
}

class CastTripTest : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(trip.Start(&error)) << error;
        // The camera over the boat: the scenery streams in around it.
        trip.Draw(trip.ViewToward(Point3F{fishing::gBoat->position.x, fishing::gBoat->position.y + 20.0f,
                                          world::gLake->waterLevel}));
    }
    // Frames until the population is built (the first update only skips).
    void UntilPopulated() {
        for (i32 i = 0; i < 10 && fishing::gFishPopulation.target == 0; ++i) trip.Frame();
        ASSERT_NE(fishing::gFishPopulation.target, 0);
    }
    Trip trip;
};

// The sample lake's start point lies on deep water with lily pads inside
// the fish window: the lake's own species spawn around the boat, in water
// deep enough for them, some at the cover, with the ten ducks.
TEST_F(CastTripTest, SampleLakeSpawnsItsSpeciesAroundTheBoat) {
    UntilPopulated();
    const std::vector<Fish*> fish = sampletrip::FishInList();
    const std::set<i32> species = LakeSpecies();
    EXPECT_EQ(species, (std::set<i32>{0, 3, 7, 11}));
    // Skill 0 rates 30..100 fish; a few attempts may fail on the placement checks.
    EXPECT_GE(fishing::gFishPopulation.target, 30);
    EXPECT_LE(fishing::gFishPopulation.target, 100);
    EXPECT_GE(static_cast<i32>(fish.size()), fishing::gFishPopulation.target / 2);
    EXPECT_LE(static_cast<i32>(fish.size()), fishing::gFishPopulation.target);
    const Point3F boat = fishing::gBoat->position;
    std::set<i32> seen;
    i32 atCover = 0;
    for (const Fish* f : fish) {
        EXPECT_TRUE(species.count(f->species)) << f->species;
        seen.insert(f->species);
        EXPECT_LE(std::fabs(f->position.x - boat.x), 45.72f + 1.0f);
        EXPECT_LE(std::fabs(f->position.y - boat.y), 45.72f + 1.0f);
        EXPECT_GE(world::GetDepthAt(f->position.x, f->position.y), 0.6f) << f->position.x << ", " << f->position.y;
        EXPECT_LT(f->position.z, world::gLake->waterLevel);
        if (f->cover != nullptr) ++atCover;
    }
    EXPECT_GE(seen.size(), 2u);
    EXPECT_GT(atCover, 0);
    EXPECT_EQ(sampletrip::CountList(world::DuckList), 10);
}

// The fish around the boat and the ducks of one stay on the water.
void ExpectPopulationAroundTheBoat() {
    const std::vector<Fish*> fish = sampletrip::FishInList();
    EXPECT_GE(fishing::gFishPopulation.target, 30);
    EXPECT_GE(static_cast<i32>(fish.size()), fishing::gFishPopulation.target / 2);
    const Point3F boat = fishing::gBoat->position;
    for (const Fish* f : fish) {
        EXPECT_LE(std::fabs(f->position.x - boat.x), 45.72f + 1.0f);
        EXPECT_LE(std::fabs(f->position.y - boat.y), 45.72f + 1.0f);
    }
    EXPECT_EQ(sampletrip::CountList(world::DuckList), 10);
}

// What the catch handed to the fish-caught dialog.
struct Catch {
    i32 calls = 0;
    i32 species = -1;
    i32 weight = 0;
    std::string chat;
};
Catch gCatch;

// The nearest fish ahead of the boat within casting reach, or null.
Fish* FishToCastAt() {
    const Point3F boat = fishing::gBoat->position;
    Fish* best = nullptr;
    f32 bestDistance = 1e9f;
    for (Fish* f : sampletrip::FishInList()) {
        const f32 dx = f->position.x - boat.x, dy = f->position.y - boat.y;
        const f32 d = std::sqrt(dx * dx + dy * dy);
        if (d < 8.0f || d > 20.0f || d >= bestDistance) continue;
        best = f;
        bestDistance = d;
    }
    return best;
}

// The picture of a moment, pinned by its hash.
void ExpectPicture(Trip& trip, const char* moment, std::uint64_t golden) {
    const std::uint64_t hash = trip.Hash();
    if (std::getenv("KV_GOLDEN_PRINT") != nullptr)
        std::printf("%s: hash 0x%016llx\n", moment, static_cast<unsigned long long>(hash));
    EXPECT_EQ(hash, golden) << moment;
}

// The steps of a trip after the population is built, each asserting that it
// got where it should. Five metres beyond the nearest fish, so that the lure
// comes back past it: the lure leaves the rod and flies.
void CastBeyondNearestFish(Trip& trip, Point3F* aim) {
    Fish* target = FishToCastAt();
    ASSERT_NE(target, nullptr);
    const Point3F boat = fishing::gBoat->position;
    *aim = target->position;
    const f32 dx = aim->x - boat.x, dy = aim->y - boat.y, d = std::sqrt(dx * dx + dy * dy);
    *aim = Point3F{aim->x + dx / d * 5.0f, aim->y + dy / d * 5.0f, world::gLake->waterLevel};
    fishing::gMarker->position = *aim;
    fishing::SetCasterAction(fishing::CasterAction::kCast);
    for (i32 frames = 0; frames < 200 && fishing::gLure->list == nullptr; ++frames) trip.Frame();
    ASSERT_NE(fishing::gLure->list, nullptr) << "the lure never left the rod";
    trip.Frame();
}

// Landed in the water: pulls of one second and pauses of one second until a strike.
void RetrieveUntilStrike(Trip& trip) {
    i32 frames = 0;
    for (; frames < 400 && !fishing::LureInWater(); ++frames) trip.Frame();
    ASSERT_TRUE(fishing::LureInWater()) << "the lure never landed";
    for (frames = 0; frames < 20 * 120 && fishing::gPole->hookedFish == nullptr; ++frames) {
        const bool pulling = (frames / 20) % 2 == 1;
        gInput.left = pulling ? GSBUTTON_DOWN | GSBUTTON_HELD : 0;
        trip.Frame();
    }
    ASSERT_NE(fishing::gPole->hookedFish, nullptr) << "no fish struck in two minutes";
}

// How the hooked fish's body moved in the fight, frame by frame.
struct FightAttitudes {
    f32 mostRoll = 0;        // radians, while it had strength
    i32 jumpFrames = 0;      // frames clear of the water in a jump
    f32 jumpTurn = 0;        // radians its pitch turned in those frames
    f32 spentRoll = 0;       // radians of roll while spent at the surface
};

// The fight: the reel held until the fish comes to hand, the hooked fish
// stepped once per frame throughout.
void ReelUntilLanded(Trip& trip, FightAttitudes* seen = nullptr) {
    gInput.left = GSBUTTON_DOWN | GSBUTTON_HELD;
    for (i32 frames = 0; frames < 20 * 180 && fishing::gPole->hookedFish != nullptr; ++frames) {
        const Fish* before = fishing::gPole->hookedFish;
        const f32 pitchBefore = before->rotation.x;
        trip.Frame();
        const Fish* f = fishing::gPole->hookedFish;
        if (f != nullptr) {
            ASSERT_FLOAT_EQ(f->frameStep, sampletrip::kFrameMs * 0.001f) << frames;
        }
        if (seen == nullptr || f == nullptr || f->state != fishing::FishState::kHooked) continue;
        if (f->stamina > 0) seen->mostRoll = std::max(seen->mostRoll, std::fabs(f->rotation.y));
        if (fishing::gFight.jumpPhase >= 2 && f->top > f->waterHeight) {
            ++seen->jumpFrames;
            seen->jumpTurn += std::fabs(std::remainder(f->rotation.x - pitchBefore, 6.2831853f));
        }
        if (f->stamina <= 0 && f->waterHeight - f->bottom <= 0.5f)
            seen->spentRoll = std::max(seen->spentRoll, f->rotation.y);
    }
    gInput.left = 0;
    ASSERT_EQ(fishing::gPole->hookedFish, nullptr) << "the fight did not end in three minutes";
    ASSERT_EQ(fishing::gCaster->action, fishing::CasterAction::kHoldFish) << "the fish got away";
}

// Cast beyond the nearest fish, retrieve in pulls until a fish strikes, reel
// it in, and land it: the angler holds it and puts it away, and the catch
// reaches the fish-caught dialog with its species and weight. The fish's
// generator is seeded, so the same fish of the same weight is caught every
// run.
TEST_F(CastTripTest, AWholeTripFromCastToWeighIn) {
    gCatch = Catch{};
    fishing::gFightHooks.OpenFishCaught = [](Fish* fish) {
        ++gCatch.calls;
        gCatch.species = fish->species;
        gCatch.weight = fish->GetWeight();
    };
    fishing::gFishHooks.SendChatText = [](const char* text, i32) { gCatch.chat = text; };
    UntilPopulated();
    trip.Seed(2);

    Point3F aim{};
    ASSERT_NO_FATAL_FAILURE(CastBeyondNearestFish(trip, &aim));
    trip.Draw(trip.ViewToward(aim));
    ExpectPicture(trip, "cast", 0xafa0df4e0770e00aull);

    ASSERT_NO_FATAL_FAILURE(RetrieveUntilStrike(trip));
    Fish* const hooked = fishing::gPole->hookedFish;
    trip.Draw(trip.ViewToward(hooked->position));
    ExpectPicture(trip, "strike", 0xca72246f0ce2ad86ull);
    const i32 hookedSpecies = hooked->species, hookedWeight = hooked->weight;

    FightAttitudes attitudes;
    ASSERT_NO_FATAL_FAILURE(ReelUntilLanded(trip, &attitudes));
    // The fish jumped, and spun in the air faster than a free fish turns
    // its nose (a quarter turn a second), rolling as it went.
    ASSERT_GT(attitudes.jumpFrames, 0) << "the seed's fight has a jump";
    EXPECT_GT(attitudes.jumpTurn / static_cast<f32>(attitudes.jumpFrames), 0.1f);
    EXPECT_GT(attitudes.mostRoll, 0.5f);
    // The weigh-in: the angler holds the fish up, then puts it away.
    for (i32 frames = 0; frames < 20 * 30 && gCatch.calls == 0; ++frames) trip.Frame();
    ASSERT_EQ(gCatch.calls, 1);
    trip.Draw(trip.ViewToward(fishing::gCaster->GetFishHeadPoint(), 2.0f));
    ExpectPicture(trip, "weigh-in", 0x2682bd0fc554aeb2ull);

    EXPECT_EQ(gCatch.species, hookedSpecies);
    EXPECT_EQ(gCatch.weight, hookedWeight);
    EXPECT_TRUE(LakeSpecies().count(gCatch.species));
    char message[64];
    std::snprintf(message, sizeof message, " caught a %d pound fish!", std::max(1, hookedWeight / 10));
    EXPECT_EQ(gCatch.chat, message);
    // The seed's outcome.
    if (std::getenv("KV_GOLDEN_PRINT") != nullptr)
        std::printf("caught species %d weighing %d tenths\n", gCatch.species, gCatch.weight);
    EXPECT_EQ(gCatch.species, 0);  // Largemouth Bass
    EXPECT_EQ(gCatch.weight, 70);  // 7 pounds
}

// A fish spent two seconds into the fight (it never gets its strength back)
// comes in on its side once it is up at the surface.
TEST_F(CastTripTest, ASpentFishComesInOnItsSide) {
    UntilPopulated();
    trip.Seed(1);
    Point3F aim{};
    ASSERT_NO_FATAL_FAILURE(CastBeyondNearestFish(trip, &aim));
    ASSERT_NO_FATAL_FAILURE(RetrieveUntilStrike(trip));
    Fish* const hooked = fishing::gPole->hookedFish;
    gInput.left = GSBUTTON_DOWN | GSBUTTON_HELD;
    for (i32 frames = 0; frames < 40; ++frames) trip.Frame();
    ASSERT_EQ(fishing::gPole->hookedFish, hooked);
    hooked->stamina = 0;
    hooked->recoveryFactor = 0;
    FightAttitudes attitudes;
    ASSERT_NO_FATAL_FAILURE(ReelUntilLanded(trip, &attitudes));
    EXPECT_NEAR(attitudes.spentRoll, std::numbers::pi_v<f32> / 2, 1e-4f);
}

// A live well standing in for the game's: the fish-caught dialog answers
// "Keep", which hands the fish to the live well's add; the add takes it out
// of the lake's fish list into the caught-fish list, heaviest first, and
// hides its shadow, as the game's live well does.
struct KeptFish {
    i32 dialogs = 0;
    i32 adds = 0;
    Fish* added = nullptr;
    bool wasInLake = false;  // the fish was still in the lake's list when added
};
KeptFish gKept;

void FakeLiveWellAdd(Fish* fish) {
    ++gKept.adds;
    gKept.added = fish;
    gKept.wasInLake = fish->list == &world::FishList;
    fish->Unlink();
    if (fish->shadow != nullptr) fish->shadow->objectFlags |= world::ObjectFlag::kNoDraw;
    world::Object* after = &world::CaughtFishList;
    while (after->next != nullptr && after->next->GetWeight() > fish->GetWeight()) after = after->next;
    fish->prev = after;
    fish->next = after->next;
    if (after->next != nullptr) after->next->prev = fish;
    after->next = fish;
    fish->list = &world::CaughtFishList;
}

// The fish landed is kept in the same trip: it leaves the lake for the live
// well at the dialog, the fishing carries on around it (the angler puts his
// hands free, the population refills, nothing updates or deletes the kept
// fish), and the next cast leaves the rod.
TEST_F(CastTripTest, TheKeptFishReachesTheLiveWellInTheSameTrip) {
    gKept = KeptFish{};
    fishing::gFightHooks.LiveWellAddFish = FakeLiveWellAdd;
    fishing::gFightHooks.OpenFishCaught = [](Fish* fish) {
        ++gKept.dialogs;
        fishing::gFightHooks.LiveWellAddFish(fish);
    };
    UntilPopulated();
    trip.Seed(1);
    Point3F aim{};
    ASSERT_NO_FATAL_FAILURE(CastBeyondNearestFish(trip, &aim));
    ASSERT_NO_FATAL_FAILURE(RetrieveUntilStrike(trip));
    Fish* const hooked = fishing::gPole->hookedFish;
    const i32 weight = hooked->weight, species = hooked->species;
    ASSERT_NO_FATAL_FAILURE(ReelUntilLanded(trip));
    for (i32 frames = 0; frames < 20 * 30 && gKept.dialogs == 0; ++frames) trip.Frame();
    ASSERT_EQ(gKept.dialogs, 1);
    ASSERT_EQ(gKept.adds, 1);
    EXPECT_EQ(gKept.added, hooked);
    EXPECT_TRUE(gKept.wasInLake);
    EXPECT_EQ(fishing::gActiveFish, nullptr);
    EXPECT_FALSE(fishing::gFight.hooked);

    // The angler puts the fish away and the lake fishes on for half a minute.
    for (i32 frames = 0; frames < 20 * 30; ++frames) trip.Frame();
    EXPECT_EQ(fishing::gCaster->action, fishing::CasterAction::kIdle);
    EXPECT_EQ(gKept.dialogs, 1);
    ASSERT_EQ(world::CaughtFishList.next, hooked);
    EXPECT_EQ(hooked->next, nullptr);
    EXPECT_EQ(hooked->weight, weight);
    EXPECT_EQ(hooked->species, species);
    for (const Fish* f : sampletrip::FishInList()) EXPECT_NE(f, hooked);
    EXPECT_GE(static_cast<i32>(sampletrip::FishInList().size()), fishing::gFishPopulation.target / 2);

    // The next cast.
    ASSERT_NO_FATAL_FAILURE(CastBeyondNearestFish(trip, &aim));
    EXPECT_EQ(world::CaughtFishList.next, hooked);

    // The game's live well frees its fish when it is emptied.
    hooked->Unlink();
    delete hooked;
}

// Two stays on the water in one process, as a player has them: a trip with a
// lure out, back to the menus (the lake freed), and out on the same lake
// again from its start point. Nothing is put back between them: the second
// stay builds its own population around the boat with its ten ducks within
// its first fishing frames, and a cast there lands among the fish.
TEST_F(CastTripTest, ASecondTripAfterTheMenusHasItsFishAndDucks) {
    for (i32 stay = 0; stay < 2; ++stay) {
        SCOPED_TRACE(stay == 0 ? "first trip" : "second trip");
        if (stay == 1) {
            std::string error;
            ASSERT_TRUE(trip.FishAgain(&error)) << error;
            EXPECT_EQ(sampletrip::CountList(world::FishList), 0);
            EXPECT_EQ(sampletrip::CountList(world::DuckList), 0);
            trip.Draw(trip.ViewToward(Point3F{fishing::gBoat->position.x, fishing::gBoat->position.y + 20.0f,
                                              world::gLake->waterLevel}));
        }
        trip.Frame();
        trip.Frame();
        ExpectPopulationAroundTheBoat();
        // The angler, the rod and the lure of the stay cast among them.
        Point3F aim{};
        ASSERT_NO_FATAL_FAILURE(CastBeyondNearestFish(trip, &aim));
        for (i32 frames = 0; frames < 400 && !fishing::LureInWater(); ++frames) trip.Frame();
        EXPECT_TRUE(fishing::LureInWater());
    }
}

// The line leaves the rod at the end of its blank, wherever the angler's
// pose shape (probed for the rod's aim just before) has a node of the same
// index: the tip lies the rod's length from its butt, and ahead of the bow,
// so that a lure reeled in hangs from it clear of the hull.
TEST_F(CastTripTest, TheLineLeavesTheRodAtTheTipOfItsBlank) {
    for (i32 i = 0; i < 5; ++i) trip.Frame();
    const fishing::Pole* pole = fishing::gPole;
    ASSERT_NE(pole, nullptr);
    const Point3F d{pole->rodTip.x - pole->position.x, pole->rodTip.y - pole->position.y,
                    pole->rodTip.z - pole->position.z};
    EXPECT_NEAR(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), pole->rodLength, 0.02f);
    // In the boat's axes (the bow along +y), beyond the front of its shape.
    const fishing::Boat* boat = fishing::gBoat;
    ASSERT_TRUE(boat->instance != nullptr && boat->instance->shape != nullptr);
    const f32 heading = boat->rotation.z;
    const f32 ax = pole->rodTip.x - boat->position.x, ay = pole->rodTip.y - boat->position.y;
    const f32 ahead = -std::sin(heading) * ax + std::cos(heading) * ay;
    EXPECT_GT(ahead, boat->instance->shape->bounds.max.y);
}

// The angler's view in play, drawn by the view host as the fishing loop
// draws it, with the boat shown and hidden: the hull's pixels are those that
// change. He stands on the raised deck near the bow, and the hull's paint is blue.
struct TurnCase {
    const char* name;
    f32 viewAngle;  // the angler's turn from the bow, radians
    i32 fewestPixels;
};

TEST_F(CastTripTest, TheAnglersViewShowsHisBoatUnderHim) {
    const TurnCase cases[] = {
        {"facing the bow", 0.0f, 1500},
        {"turned a quarter", std::numbers::pi_v<f32> / 2, 100},
    };
    ASSERT_NE(world::gKovraCamera, nullptr);
    for (const TurnCase& c : cases) {
        SCOPED_TRACE(c.name);
        fishing::SetViewAngle(c.viewAngle);
        for (i32 i = 0; i < 40; ++i) trip.Frame();
        const auto frameInPlay = [&] {
            world::gKovraCamera->FollowView();
            trip.DrawInPlay();
            return trip.Pixels();
        };
        const std::vector<u8> shown = frameInPlay();
        fishing::gBoat->objectFlags |= world::ObjectFlag::kHidden;
        const std::vector<u8> hidden = frameInPlay();
        fishing::gBoat->objectFlags &= ~world::ObjectFlag::kHidden;
        ASSERT_EQ(shown.size(), hidden.size());
        // Above the control panel's top edge (row 400), where the player sees it.
        i32 hull = 0, blue = 0;
        for (i32 y = 240; y < 400; ++y) {
            for (i32 x = 0; x < sampletrip::kWidth; ++x) {
                const std::size_t at = static_cast<std::size_t>(y * sampletrip::kWidth + x);
                if (shown[at] == hidden[at]) continue;
                ++hull;
                const GFXPaletteEntry e = trip.Colour(shown[at]);
                blue += e.blue > e.red + 24 && e.blue > e.green + 12;
            }
        }
        EXPECT_GE(hull, c.fewestPixels);
        EXPECT_GE(blue * 10, hull * 9) << hull;
    }
}

}  // namespace
