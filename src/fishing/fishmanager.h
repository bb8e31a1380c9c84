// The fish population around the boat: how many fish live in the 91.44 m
// window, which species and how heavy, where they are placed, their refill as
// the boat moves on, the ten ducks, the shapes held loaded while the lake is
// open, and the population's part of a saved game.
#pragma once

#include <string>
#include <vector>

#include "app/gametime.h"
#include "core/mathlib.h"
#include "platform/basetypes.h"
#include "world/object.h"
#include "world/lake.h"

class GS3DBuffer;
struct ResourceObject;
class StreamIO;

namespace fishing {

class Fish;

inline constexpr i32 kFishManagerPriority = 14;
inline constexpr i32 kHotSpotCount = 25;
// The fish colour band of each water clarity (0..4): its width and base.
inline constexpr i32 kClarityBandWidth[5] = {6, 7, 6, 6, 5};
inline constexpr i32 kClarityBandBase[5] = {0, 6, 13, 19, 25};
inline constexpr i32 kHotSpotChoices = 100;     // indices 0..99 of the lake record's start points
inline constexpr i32 kPopulationSlots = 18;
inline constexpr i32 kCoverCandidateMax = 100;
inline constexpr i32 kDuckCount = 10;
inline constexpr i32 kMostFish = 100;          // the highest target a rating gives
inline constexpr u32 kFishManagerVersion = 1;
inline constexpr u32 kFishManagerChunkBytes = 127;
inline constexpr f32 kWindowHalf = 45.72f;      // half the window's side, metres
inline constexpr f32 kRefillDistance = 15.24f;  // boat travel on one axis that refills
inline constexpr f32 kHotSpotRadius = 50.0f;

// The population's state, one set for the program (kept when the manager is
// destroyed and made again, and saved and read with or without one; a new
// manager clears the target and sets the first-update skip, and the hot spots
// stay while the same lake comes back).
struct FishPopulation {
    i32 target = 0;                // 0 until the first population is built
    bool firstUpdateSkip = true;
    // A saved population was read: the manager makes its fish and ducks
    // again at its next update (the file holds neither).
    bool rebuild = false;
    Point3F centre{0, 0, 0};       // boat position when the window was last filled
    i32 hotSpots[kHotSpotCount] = {};
    i32 hotSpotLake = -1;
    bool nearHotSpot = false;
    i32 clarityWidth = 0, clarityBase = 0, clarityValue = 0;
    i32 workWeights[kPopulationSlots] = {};
};
extern FishPopulation gFishPopulation;

// A weight drawn for a species slot: tenths of a pound and size class 1..3.
struct FishWeightPick {
    i32 weight = 0;
    i32 sizeClass = 1;
};

class FishManager : public world::Object {
public:
    // Seeds the manager's and the fish generator from the system timer,
    // clears the population's target and sets its first-update skip (the
    // second update builds a new population), and joins the game-object
    // list at priority 14. The depths and the ground it places fish on are
    // the lake view's.
    explicit FishManager(const world::LakeView& lakeView = world::GameLakeView());
    // Removes every fish and duck.
    ~FishManager() override;

    void Update() override;
    // Draws the fish list, then the duck list.
    void Render(GS3DBuffer* buffer) override;

    // Refills the window; kept = fish left in it.
    void Repopulate(i32 kept);
    // Draws the species of that many fish by the work weights and places
    // them in open water or at the candidates; the number placed.
    i32 PlaceFish(i32 count, world::Object** covers, i32 n);
    // The work weights: the slots' abundance under the habitat rule for the
    // candidates. Returns the abundance's raw sum.
    i32 WeighSpecies(world::Object** covers, i32 n);
    // The target population for the candidates (null: collects its own).
    i32 RateActivity(world::Object** covers, i32 n);
    // The ten ducks.
    void MakeDucks();
    // After a saved game was read: its number of fish made again in the
    // window around the boat (as many as the ground there takes), and the
    // ducks (the saved state stays).
    void RestoreLoadedPopulation();
    // Makes up to *count fish of the slot (0..17) in open water (cover null)
    // or at the cover; *count becomes the number made. Returns the last fish
    // handled, null when the last attempt failed.
    Fish* SpawnFish(i32* count, i32 slot, world::Object* cover, bool check);
    // A weight drawn for the slot's species.
    FishWeightPick PickFishWeight(i32 slot);
    // Draws n fish among the slots by the work weights: counts per slot and
    // the slots in the order of their first draw (99 after the last).
    void PickSpeciesCounts(i32 n, i32 counts[kPopulationSlots], i32 order[kPopulationSlots]);
    // The cover objects of the wet scenery around the boat (at most max).
    i32 CollectCoverCandidates(world::Object** out, i32 max);
    void PickHotSpots();
    void UpdateHotSpotFlag();
    void PickClarityBand();
    // True when the band is the one PickClarityBand draws for clarity c.
    static bool BandOfClarity(i32 c);

    void PreloadShapes();
    void PreloadSplashShapes(i32 clarity);
    void ReleaseSplashShapes();
    void ReleaseShapes();

    // 0 .. n - 1 from the manager's generator; strictly between 0 and 1.
    i32 Random(i32 n);
    f32 Uniform();

    RandomGenerator random;
    std::vector<i32> loadedFishShapes;    // species x 256 + (size class - 1)
    std::vector<i32> loadedShadowShapes;
    std::vector<i32> loadedSplashShapes;  // the colour variant, then the indices 0..4
    std::vector<ResourceObject*> heldShapes;   // fish and shadow shapes, one lock each
    std::vector<ResourceObject*> heldSplashes; // water-effect shapes, one lock each
};

// The manager, or null.
extern FishManager* gFishManager;

// Makes the manager when missing; always reloads its shapes.
void CreateFishManager(const world::LakeView& lakeView = world::GameLakeView());
// Releases the shapes and destroys the manager (fish and ducks with it).
void DestroyFishManager();
// Deletes every fish of the fish list and every duck of the duck list.
void RemoveAllFishAndDucks();
// Every fish whose cover is the object forgets it.
void ForgetFishCover(world::Object* object);
// Whether the point lies in the 91.44 m square around the boat, and the fish
// of the fish list that do.
bool NearBoat(const Point3F& point);
i32 FishNearBoat();

// The population's part of a saved game (127 bytes), written from the
// program's state and read into it whether or not a manager is out on the
// water: the day's standings and status come after it was destroyed. False
// for a stream that is not open or a short one (nothing changes then). The
// chunk holds no fish: its target is the number the window around the boat
// holds when the game is saved, and a read population is made again there at
// the manager's next update.
bool SaveFishPopulation(StreamIO* stream);
bool LoadFishPopulation(StreamIO* stream);

// Per species 0..32: length factor k (inches = (pounds / k)^(1/3)) and the
// smallest weight, tenths of a pound.
extern const f32 kFishLengthFactor[33];
extern const i32 kFishMinimumWeight[33];
// The water-effect base names and the two shapes after the seven shadows.
extern const char* const kSplashBaseNames[5];
// The file name of a water-effect shape for a colour variant 0..2.
std::string SplashShapeName(i32 index, i32 variant);

}  // namespace fishing
