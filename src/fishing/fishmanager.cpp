// The fish population: the window around the boat, the rating, the species
// and weight draws, placement in open water or at cover, the ducks, the held
// shapes and the saved-game chunk.
#include "fishing/fishmanager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>
#include <string>

#include "app/gamehooks.h"
#include "applib/sessionfacts.h"
#include "core/resmanager.h"
#include "core/stream.h"
#include "fishing/boat.h"
#include "fishing/duck.h"
#include "fishing/fish.h"
#include "fishing/habitat.h"
#include "fishing/pole.h"
#include "fishing/species.h"
#include "fishing/transient.h"
#include "platform/win/kernel.h"
#include "world/lake.h"
#include "world/lakedata.h"
#include "world/scenery.h"
#include "world/sceneframe.h"
#include "world/weather.h"

namespace fishing {

FishPopulation gFishPopulation;
FishManager* gFishManager = nullptr;

const f32 kFishLengthFactor[33] = {0.001f,  0.0009f, 0.0008f, 0.0004f, 0.0003f, 0.0006f, 0.0008f, 0.0006f, 0.0005f,
                                   0.0006f, 0.0012f, 0.0023f, 0.0012f, 0.001f,  0.001f,  0.0015f, 0.0005f, 0.0005f,
                                   0.0007f, 0.0003f, 0.0005f, 0.0006f, 0.001f,  0.0005f, 0.0007f, 0.0003f, 0.0002f,
                                   0.0008f, 0.0004f, 0.0007f, 0.0004f, 0.0004f, 0.0005f};
const i32 kFishMinimumWeight[33] = {4, 4, 5, 4, 25, 3, 3, 3, 9, 5, 5, 3, 3, 3, 5, 3, 9,
                                    5, 3, 5, 3, 5, 4, 3, 3, 25, 25, 3, 4, 4, 4, 4, 3};
const char* const kSplashBaseNames[5] = {"splash01", "splash02", "splash03", "luresplash@", "drag01@"};

namespace {

constexpr f32 kMinDepth = 0.6096f;      // two feet of water at least
constexpr f32 kCoverSpacing = 6.096f;   // cover of another category this close is taken
constexpr f32 kTiny = 1e-12f;
const char* const kExtraShadows[2] = {"strike.qvx", "mud01.qvx"};

i32 ClampSeed(i32 v) { return std::clamp(v, 1, 0x7FFFFFFE); }

const LakeData* Record() { return world::gLake != nullptr ? world::gLake->record : nullptr; }

i32 Clarity() { return world::gLake != nullptr ? std::clamp(world::gLake->weather.waterClarity, 0, 4) : 0; }

i32 FirstExperience() { return std::clamp(gFishHooks.Experience(FishExperience::kSplash), 0, 100); }

bool AtCentre(const Point3F& boat, const Point3F& centre) {
    const f32 dx = boat.x - centre.x, dy = boat.y - centre.y, dz = boat.z - centre.z;
    return dx * dx < kTiny && dy * dy < kTiny && dz * dz < kTiny;
}

// Loads the shape and takes one hold on it; null when it does not load.
ResourceObject* Hold(const char* name) {
    ResourceManager* manager = GetResourceManager();
    return manager != nullptr && name != nullptr ? manager->Lock(name) : nullptr;
}

void DropHolds(std::vector<ResourceObject*>* held) {
    ResourceManager* manager = GetResourceManager();
    for (ResourceObject* entry : *held)
        if (manager != nullptr) manager->Unlock(entry);
    held->clear();
}

}  // namespace

std::string SplashShapeName(i32 index, i32 variant) {
    if (index < 0 || index > 4) return {};
    std::string name = kSplashBaseNames[index];
    const char* suffix = variant == 1 ? "g" : variant == 2 ? "b" : "";
    // The colour letter goes before the '@' of the sorted shapes.
    const std::size_t at = name.find('@');
    if (at == std::string::npos) name += suffix;
    else name.insert(at, suffix);
    return name + ".qvx";
}

// ---- the object -----------------------------------------------------------------------------

FishManager::FishManager(const world::LakeView& view) : world::Object(nullptr, view) {
    const i32 ms = static_cast<i32>(win::timeGetTime() % 100000u);
    random.state = ClampSeed(ms + 1973272912);
    gFishRandom.state = ClampSeed(ms + 281629770);
    // Every stay on the water builds its own first population (and its ten
    // ducks): the one before may have left a target behind.
    gFishPopulation.target = 0;
    gFishPopulation.firstUpdateSkip = true;
    gFishPopulation.rebuild = false;
    priority = kFishManagerPriority;
    InsertInList(&world::GameObjectList);
}

FishManager::~FishManager() {
    RemoveAllFishAndDucks();
    DropHolds(&heldShapes);
    DropHolds(&heldSplashes);
}

i32 FishManager::Random(i32 n) {
    if (n <= 0) return 0;
    return static_cast<i32>(MulDivInt(static_cast<u32>(random.Next()), static_cast<u32>(n), 0x7FFFFFFFu));
}

f32 FishManager::Uniform() {
    const u32 v = static_cast<u32>(random.Next());
    return static_cast<f32>((static_cast<f64>(v >> 8) * 2.0 + 1.0) / 16777216.0);
}

void FishManager::Update() {
    FishPopulation& p = gFishPopulation;
    if (world::gLake != nullptr && (world::gLake->weather.changeFlags & Weather::kClarityChanged)) {
        ReleaseSplashShapes();
        PreloadSplashShapes(Clarity());
        // A band already of this clarity stays: the clarity a saved game
        // restores raises the flag too, and its band came back with it.
        if (!BandOfClarity(Clarity())) PickClarityBand();
    }
    world::UpdatedObjectCount += world::UpdateObjectList(&world::FishList);
    world::UpdatedObjectCount += world::UpdateObjectList(&world::DuckList);

    const Point3F boat = BoatPosition();
    if (p.rebuild) {
        RestoreLoadedPopulation();
        return;
    }
    if (p.target != 0) {
        if (std::fabs(boat.x - p.centre.x) >= kRefillDistance || std::fabs(boat.y - p.centre.y) >= kRefillDistance) {
            UpdateHotSpotFlag();
            const Fish* hooked = gPole != nullptr ? gPole->hookedFish : nullptr;
            i32 kept = 0;
            for (world::Object* o = world::FishList.next; o != nullptr;) {
                world::Object* next = o->next;
                if (auto* fish = dynamic_cast<Fish*>(o)) {
                    if (NearBoat(fish->position) || fish == hooked) {
                        ++kept;
                    } else {
                        if (fish == gActiveFish) ReleaseActiveFish();
                        delete fish;
                    }
                }
                o = next;
            }
            Repopulate(kept);
            p.centre = boat;
        }
        return;
    }
    if (p.firstUpdateSkip) {
        p.firstUpdateSkip = false;
        return;
    }
    PickClarityBand();
    p.centre = boat;
    PickHotSpots();
    // A trip that came straight to the water (Quick Fish) has drawn nothing
    // of the lake yet: the ground around the boat, and the scenery that fish
    // take for cover, is made live before the cover is looked for, as the
    // navigation screen's view of the lake does for a trip that passed it.
    lakeView.LoadGroundAround(p.centre.x, p.centre.y, kWindowHalf);
    // The first population starts from an empty lake and makes the ducks.
    RemoveAllFishAndDucks();
    Repopulate(0);
    MakeDucks();
}

void FishManager::MakeDucks() {
    for (i32 i = 0; i < kDuckCount; ++i) {
        const bool female = Random(2) == 0;
        // The duck joins the duck list, which keeps it until the manager goes.
        new (std::nothrow) Duck(female, female ? "duckf.qvx" : "duck.qvx");
    }
}

void FishManager::RestoreLoadedPopulation() {
    FishPopulation& p = gFishPopulation;
    p.rebuild = false;
    RemoveAllFishAndDucks();
    // The whole window around the boat is new ground for the fish and the
    // cover; the saved centre stays the point the next refill is measured
    // from, as it was in the saved game.
    const Point3F saved = p.centre;
    p.centre = BoatPosition();
    // A game opened in a new run has drawn nothing of the lake yet: its
    // ground around the boat, and the scenery that fish take for cover,
    // is made live before the cover is looked for.
    lakeView.LoadGroundAround(p.centre.x, p.centre.y, kWindowHalf);
    world::Object* covers[kCoverCandidateMax] = {};
    const i32 n = CollectCoverCandidates(covers, kCoverCandidateMax);
    WeighSpecies(covers, n);
    // A damaged file's count is held to the most a rating gives. The window
    // held its fish at cover it may no longer show (the scatter goes with
    // the camera) and at the caps of each refill's own batch: what one
    // batch leaves out is placed by the next, until a batch places none.
    for (i32 left = std::clamp(p.target, 0, kMostFish), made = 1; left > 0 && made > 0; left -= made)
        made = PlaceFish(left, covers, n);
    p.centre = saved;
    MakeDucks();
}

void FishManager::Render(GS3DBuffer* buffer) {
    world::DrawObjectList(&world::FishList, buffer, lakeView);
    world::DrawObjectList(&world::DuckList, buffer, lakeView);
}

// ---- the population step ------------------------------------------------------------------

i32 FishManager::CollectCoverCandidates(world::Object** out, i32 max) {
    if (world::gLake == nullptr) return 0;
    const FishPopulation& p = gFishPopulation;
    const Point3F boat = BoatPosition();
    const bool atCentre = AtCentre(boat, p.centre);
    const f32 level = world::gLake->waterLevel;
    i32 n = 0;
    for (world::Object* o = world::WetSceneryList.next; o != nullptr && n < max; o = o->next) {
        const u32 f = o->objectFlags;
        if (!(o->position.z < level || (f & world::ObjectFlag::kSoftObstacle))) continue;
        if (f & world::ObjectFlag::kReachesBelowWater) continue;
        if (std::fabs(o->position.x - boat.x) > kWindowHalf || std::fabs(o->position.y - boat.y) > kWindowHalf)
            continue;
        // Only cover the previous window did not hold is new.
        if (!atCentre && std::fabs(o->position.x - p.centre.x) <= kWindowHalf &&
            std::fabs(o->position.y - p.centre.y) <= kWindowHalf)
            continue;
        if (lakeView.DepthAt(o->position.x, o->position.y) < kMinDepth) continue;
        out[n++] = o;
    }
    return n;
}

i32 FishManager::WeighSpecies(world::Object** covers, i32 n) {
    FishPopulation& p = gFishPopulation;
    const LakeData* record = Record();
    i32 raw = 0;
    for (i32 i = 0; i < kPopulationSlots; ++i) {
        p.workWeights[i] = record != nullptr ? record->species[i].abundance : 0;
        raw += p.workWeights[i];
    }
    ApplyHabitatRule(covers, n, p.workWeights);
    return raw;
}

i32 FishManager::RateActivity(world::Object** covers, i32 n) {
    world::Object* own[kCoverCandidateMax] = {};
    if (covers == nullptr) {
        n = CollectCoverCandidates(own, kCoverCandidateMax);
        covers = own;
    }
    FishPopulation& p = gFishPopulation;
    const i32 raw = WeighSpecies(covers, n);
    i32 sum = 0;
    for (i32 w : p.workWeights) sum += w;
    const i32 e = FirstExperience();
    const i32 level = std::clamp(static_cast<i32>(gSession.player.skillLevel), 0, 2);
    const i32 low = (3 - level) * 10, high = (4 - level) * 25;
    // A record without fish has no raw sum to scale by: the lowest target.
    if (raw <= 0) return std::min(low, high);
    const i64 v = static_cast<i64>(45 - e / 5) * sum;
    i64 rating = v / raw;
    if (v % raw > raw / 2) ++rating;
    rating += Random(25);
    if (p.nearHotSpot) rating = static_cast<i64>(static_cast<f64>(rating) * 1.25);
    // The upper bound wins when the two cross.
    return static_cast<i32>(std::min<i64>(std::max<i64>(rating, low), high));
}

void FishManager::PickSpeciesCounts(i32 n, i32 counts[kPopulationSlots], i32 order[kPopulationSlots]) {
    const FishPopulation& p = gFishPopulation;
    i32 total = 0;
    for (i32 w : p.workWeights) total += std::max(w, 0);
    i32 used = 0;
    for (i32 i = 0; i < kPopulationSlots; ++i) counts[i] = 0, order[i] = 99;
    for (i32 k = 0; k < n; ++k) {
        const i32 r = Random(total);
        i32 running = 0;
        for (i32 i = 0; i < kPopulationSlots; ++i) {
            running += std::max(p.workWeights[i], 0);
            if (running < r) continue;
            if (counts[i]++ == 0 && used < kPopulationSlots) order[used++] = i;
            break;
        }
    }
}

void FishManager::Repopulate(i32 kept) {
    FishPopulation& p = gFishPopulation;
    world::Object* covers[kCoverCandidateMax] = {};
    const i32 n = CollectCoverCandidates(covers, kCoverCandidateMax);
    // A refill that keeps no fish (a jump across the lake) makes the window
    // afresh, as the first population does, but leaves the ducks: they stay
    // the whole stay on the lake, and only the first population makes them.
    if (kept == 0) UpdateHotSpotFlag();
    p.target = RateActivity(covers, n);
    PlaceFish(p.target - kept, covers, n);
}

i32 FishManager::PlaceFish(i32 toSpawn, world::Object** covers, i32 n) {
    if (toSpawn <= 0) return 0;
    i32 made = 0;
    i32 coverCategory[kCoverCandidateMax];
    i32 coverFish[kCoverCandidateMax];
    std::fill(coverCategory, coverCategory + kCoverCandidateMax, 7);
    std::fill(coverFish, coverFish + kCoverCandidateMax, 0);
    i32 counts[kPopulationSlots], order[kPopulationSlots];
    PickSpeciesCounts(toSpawn, counts, order);
    const LakeData* record = Record();
    if (record == nullptr) return 0;
    const i32 e = FirstExperience();
    for (i32 k = 0; k < kPopulationSlots && order[k] != 99; ++k) {
        const i32 slot = order[k];
        const i32 species = record->species[slot].species;
        const i32 category = SpeciesCategory(species);
        const i32 kind = SpeciesCoverKind(species);
        i32 remaining = counts[slot];
        if (kind == 0) {
            SpawnFish(&remaining, slot, nullptr, true);
            made += remaining;
            continue;
        }
        for (i32 j = 0; j < n && remaining > 0; ++j) {
            if (coverFish[j] >= 5 - e / 50) continue;
            if (coverCategory[j] != 7 && coverCategory[j] != category) continue;
            const bool flagged = (covers[j]->objectFlags & world::ObjectFlag::kSoftObstacle) != 0;
            if ((kind == 1 && !flagged) || (kind == 2 && flagged)) continue;
            bool crowded = false;
            for (i32 i = 0; i < n && !crowded; ++i) {
                if (i == j || coverCategory[i] == 7 || coverCategory[i] == coverCategory[j]) continue;
                const Point3F d{covers[i]->position.x - covers[j]->position.x,
                                covers[i]->position.y - covers[j]->position.y,
                                covers[i]->position.z - covers[j]->position.z};
                crowded = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) <= kCoverSpacing;
            }
            if (crowded) continue;
            i32 m = std::min(remaining, 10 - e / 25 - coverFish[j]);
            if (e > 36) {
                const f32 depth = std::max(0.0f, lakeView.DepthAt(covers[j]->position.x, covers[j]->position.y));
                const i32 divisor = (2 * e) / 25 - 2;
                // At E = 37 the divisor is 0: the count stays undivided.
                if (depth - GetSeasonDepth() > kCoverSpacing && divisor != 0) m /= divisor;
            }
            if (m <= 0) continue;
            SpawnFish(&m, slot, covers[j], true);
            remaining -= m;
            made += m;
            coverFish[j] += m;
            if (m > 0) coverCategory[j] = category;
        }
    }
    return made;
}

// ---- one fish -------------------------------------------------------------------------------

FishWeightPick FishManager::PickFishWeight(i32 slot) {
    FishWeightPick out;
    const LakeData* record = Record();
    if (record == nullptr || slot < 0 || slot >= kPopulationSlots) return out;
    const LakeSpeciesSlot& s = record->species[slot];
    const i32 species = std::clamp(s.species, 0, 32);
    const f64 a = kFishMinimumWeight[species];
    const f64 b = s.typicalWeight < a ? 2 * a : s.typicalWeight;
    const f64 c = s.maxWeight > b ? static_cast<f64>(s.maxWeight) : std::trunc(1.5 * b);
    const f64 d = s.recordWeight > c ? static_cast<f64>(s.recordWeight) : std::trunc(1.5 * c);

    static constexpr f64 kShares[2][3][3] = {{{0.2, 0.6, 0.2}, {0.4, 0.5, 0.1}, {0.5, 0.45, 0.05}},
                                             {{0.2, 0.5, 0.3}, {0.2, 0.6, 0.2}, {0.4, 0.5, 0.1}}};
    const i32 level = std::clamp(static_cast<i32>(gSession.player.skillLevel), 0, 2);
    const f64* share = kShares[gSession.network.inProgress ? 1 : 0][level];
    f64 p0 = share[0], p1 = share[1], p2 = share[2];
    if (gFishPopulation.nearHotSpot) p0 -= 0.05, p2 += 0.05;

    const f64 l0 = b - a, l1 = c - b, l2 = d - c;
    if (p1 / p2 < l1 / l2) {
        const f64 t = ((l1 / l2) * p2 - p1) / (l1 / l2 + 1);
        p2 -= t;
        p1 += t;
    }
    const f64 h2 = 2 * p2 / l2;
    const f64 h1 = 2 * p1 / l1 - h2;
    const f64 u = Uniform();
    f64 w;
    if (u < p0) {
        out.sizeClass = 1;
        w = a + std::sqrt(u * l0 * l0 / p0);
    } else if (u < p0 + p1) {
        out.sizeClass = 2;
        const f64 v = u - p0;
        if (std::fabs(h1 - h2) < 0.0001) w = b + v / h2;
        else w = b + (h1 * l1 - std::sqrt(std::max(0.0, (h1 * l1) * (h1 * l1) - 2 * v * l1 * (h1 - h2)))) / (h1 - h2);
    } else {
        out.sizeClass = 3;
        const f64 v = u - p0 - p1;
        w = d - std::sqrt(std::max(0.0, l2 * (l2 - 2 * v / h2)));
    }
    out.weight = static_cast<i32>(std::floor(w + 0.5));
    return out;
}

Fish* FishManager::SpawnFish(i32* count, i32 slot, world::Object* cover, bool check) {
    const i32 wanted = *count;
    *count = 0;
    const LakeData* record = Record();
    if (record == nullptr || world::gLake == nullptr || slot < 0 || slot >= kPopulationSlots) return nullptr;
    const i32 species = record->species[slot].species;
    if (species < 0 || species >= kSpeciesCount) return nullptr;
    const i32 category = SpeciesCategory(species);
    const FishPopulation& p = gFishPopulation;
    const world::Lake& lake = *world::gLake;
    Fish* last = nullptr;

    for (i32 attempt = 0; attempt < wanted; ++attempt) {
        last = nullptr;
        const FishWeightPick pick = PickFishWeight(slot);
        const SpeciesShape* row = SpeciesShapeRow(species, pick.sizeClass);
        auto* fish = new Fish(row != nullptr ? row->file : nullptr);
        if (row == nullptr || fish->instance == nullptr) {
            delete fish;
            continue;
        }
        fish->weight = pick.weight;
        fish->species = species;
        fish->fishType = category;
        fish->priority = category;
        fish->state = FishState::kIdle;
        fish->requestedState = -1;
        fish->mode = FishMode::kNormal;
        fish->InitStamina();

        // Length from the weight, 0.5 .. 5 feet; the model is scaled to it.
        const f64 inches = std::cbrt(pick.weight / 10.0 / kFishLengthFactor[species]);
        const f32 feet = std::clamp(static_cast<f32>(inches / 12.0), 0.5f, 5.0f);
        const Box3F& box = fish->instance->shape->bounds;
        const f32 extent = box.max.y - box.min.y;
        const f32 size = extent > 0 ? feet * 0.3048f / extent : 1.0f;
        fish->scaleX = size * row->scaleX;
        fish->scaleY = size * row->scaleY;
        fish->scaleZ = size * row->scaleZ;
        fish->radius = feet * 0.3048f;

        // The two speed figures are the fish's sense radii, metres.
        const i32 e4 = std::clamp(gFishHooks.Experience(FishExperience::kFight), 0, 100);
        const f32 s = static_cast<f32>(Random(8) + 14 - 3 * Clarity() - lake.weather.skySet) / 21.0f;
        const i32 r = (species == 25 || species == 26) ? Random(15) : Random(5);
        f32 sense = ((static_cast<f32>(r) + (100 - e4) * 0.06f + 1.0f) * s + 1.0f) * 0.3048f;
        if (category == 3) sense *= 0.5f;
        if (p.nearHotSpot) sense *= 1.25f;
        fish->senseRadius = fish->baseSenseRadius = sense;

        bool placed = false;
        if (cover == nullptr) {
            const Point3F boat = BoatPosition();
            const f32 dx = boat.x - p.centre.x, dy = boat.y - p.centre.y;
            f32 x, y;
            if (AtCentre(boat, p.centre)) {
                x = boat.x - kWindowHalf + Uniform() * 2 * kWindowHalf;
                y = boat.y - kWindowHalf + Uniform() * 2 * kWindowHalf;
            } else {
                // A move longer than the window uncovers all of it: the strips
                // are at most the window deep, so no fish lands outside it.
                const f32 adx = std::min(std::fabs(dx), 2 * kWindowHalf);
                const f32 ady = std::min(std::fabs(dy), 2 * kWindowHalf);
                const f32 ax = adx * 2 * kWindowHalf;
                const f32 ay = ady * 2 * kWindowHalf - ady * adx;
                if (ax == 0 || ax < (ay + ax) * Uniform()) {
                    const f32 a = (2 * kWindowHalf - adx) * Uniform();
                    x = dx <= 0 ? boat.x - a + kWindowHalf : boat.x + a - kWindowHalf;
                    const f32 b = Uniform() * ady;
                    y = dy <= 0 ? boat.y + b - kWindowHalf : boat.y - b + kWindowHalf;
                } else {
                    const f32 a = Uniform() * adx;
                    x = dx > 0 ? boat.x - a + kWindowHalf : boat.x + a - kWindowHalf;
                    const f32 b = Uniform() * 2 * kWindowHalf;
                    y = dy <= 0 ? boat.y - b + kWindowHalf : boat.y + b - kWindowHalf;
                }
            }
            fish->position = Point3F{x, y, lake.waterLevel};
            const f32 depth = std::max(0.0f, lakeView.DepthAt(x, y));
            fish->PlaceAtStartDepth(depth);
            fish->coverPoint = fish->position;
            fish->UpdateTransform();
            placed = !(check && depth < kMinDepth) && fish->AvoidScenery(true) == nullptr;
        } else {
            fish->cover = cover;
            fish->PickCoverPoint(cover);
            fish->position = fish->coverPoint;
            fish->rotation.z = Uniform() * 2.0f * std::numbers::pi_v<f32>;
            fish->UpdateTransform();
            world::Object* touched = fish->AvoidScenery(true);
            placed = !(check && touched != nullptr && touched != cover);
        }
        if (!placed) {
            delete fish;
            continue;
        }
        fish->UpdateExtent();
        auto* shadow = new world::Object(ShadowName(category));
        shadow->scaleX = fish->scaleX * 0.25f;
        shadow->scaleY = fish->scaleY * 0.25f;
        shadow->scaleZ = fish->scaleZ * 0.25f;
        shadow->InsertInList(&world::GameObjectList);
        shadow->SetSequence(0);
        shadow->time = 0;
        shadow->animRate = 0;
        shadow->objectFlags &= ~world::ObjectFlag::kFaceCamera;
        fish->shadow = shadow;
        ++*count;
        last = fish;
    }
    return last;
}

// ---- hot spots and the clarity band -------------------------------------------------------

void FishManager::PickHotSpots() {
    FishPopulation& p = gFishPopulation;
    const LakeData* record = Record();
    if (record != nullptr && static_cast<i32>(record->lakeId) == p.hotSpotLake) return;
    p.hotSpotLake = record != nullptr ? static_cast<i32>(record->lakeId) : -1;
    for (i32 i = 0; i < kHotSpotCount; ++i) {
        i32 v;
        bool seen;
        do {
            v = Random(kHotSpotChoices);
            seen = std::find(p.hotSpots, p.hotSpots + i, v) != p.hotSpots + i;
        } while (seen);
        p.hotSpots[i] = v;
    }
}

void FishManager::UpdateHotSpotFlag() {
    FishPopulation& p = gFishPopulation;
    p.nearHotSpot = false;
    const LakeData* record = Record();
    if (record == nullptr) return;
    const Point3F boat = BoatPosition();
    for (i32 spot : p.hotSpots) {
        if (spot < 0 || spot >= kHotSpotChoices) continue;
        const f32 dx = static_cast<f32>(record->starts[spot].x) - boat.x;
        const f32 dy = static_cast<f32>(record->starts[spot].y) - boat.y;
        if (std::sqrt(dx * dx + dy * dy) < kHotSpotRadius) p.nearHotSpot = true;
    }
}

void FishManager::PickClarityBand() {
    FishPopulation& p = gFishPopulation;
    const i32 c = Clarity();
    p.clarityWidth = kClarityBandWidth[c];
    p.clarityBase = kClarityBandBase[c];
    p.clarityValue = p.clarityBase + Random(p.clarityWidth);
}

bool FishManager::BandOfClarity(i32 c) {
    const FishPopulation& p = gFishPopulation;
    return p.clarityWidth == kClarityBandWidth[c] && p.clarityBase == kClarityBandBase[c] &&
           p.clarityValue >= p.clarityBase && p.clarityValue < p.clarityBase + p.clarityWidth;
}

// ---- shapes -------------------------------------------------------------------------------

void FishManager::PreloadShapes() {
    if (const LakeData* record = Record()) {
        for (const LakeSpeciesSlot& s : record->species) {
            if (s.recordWeight == 0) break;
            if (s.abundance <= 0 || s.species < 0 || s.species >= kSpeciesCount) continue;
            for (i32 size = 1; size <= kSizeClasses; ++size) {
                const SpeciesShape* row = SpeciesShapeRow(s.species, size);
                if (ResourceObject* held = Hold(row != nullptr ? row->file : nullptr)) {
                    heldShapes.push_back(held);
                    loadedFishShapes.push_back(s.species * 256 + size - 1);
                }
            }
        }
    }
    for (i32 i = 0; i < kShadowCount + 2; ++i)
        if (ResourceObject* held = Hold(i < kShadowCount ? ShadowName(i) : kExtraShadows[i - kShadowCount]))
            heldShapes.push_back(held);
    PreloadSplashShapes(Clarity());
}

void FishManager::PreloadSplashShapes(i32 clarity) {
    const i32 variant = clarity <= 0 ? 0 : clarity <= 2 ? 1 : 2;
    loadedSplashShapes.push_back(variant);
    for (i32 i = 0; i < 5; ++i) {
        if (ResourceObject* held = Hold(SplashShapeName(i, variant).c_str())) heldSplashes.push_back(held);
        loadedSplashShapes.push_back(i);
    }
}

void FishManager::ReleaseSplashShapes() {
    if (!loadedSplashShapes.empty()) {
        const i32 variant = loadedSplashShapes.front();
        for (std::size_t k = 1; k < loadedSplashShapes.size(); ++k) {
            const std::string name = SplashShapeName(loadedSplashShapes[k], variant);
            // Effects still showing the old colour go with it.
            while (TransientObject* effect = gTransientRegistry.FindNewest(name.c_str())) delete effect;
        }
    }
    loadedSplashShapes.clear();
    DropHolds(&heldSplashes);
}

void FishManager::ReleaseShapes() {
    DropHolds(&heldShapes);
    loadedFishShapes.clear();
    loadedShadowShapes.clear();
    ReleaseSplashShapes();
}

// ---- saved game ---------------------------------------------------------------------------

bool SaveFishPopulation(StreamIO* stream) {
    if (stream == nullptr || stream->GetStatus() != STRM_OK) return false;
    const FishPopulation& p = gFishPopulation;
    // A refill rates the target over the cover it newly uncovered only and
    // keeps the fish the window already held, so after a drive the target
    // may lie far below the fish around the boat. The file keeps what the
    // window holds, which a read game makes again: the fish out there, while
    // a built population has its manager and its fish (not one just read and
    // still to be made again, nor one gone with the day's fishing).
    const bool live = gFishManager != nullptr && p.target != 0 && !p.rebuild;
    const i32 held = live ? FishNearBoat() : p.target;
    bool ok = stream->WriteValue(kFishManagerVersion);
    ok = ok && stream->WriteValue(static_cast<i16>(p.clarityValue));
    ok = ok && stream->WriteValue(static_cast<i16>(p.clarityBase));
    ok = ok && stream->WriteValue(p.clarityWidth);
    ok = ok && stream->WriteValue(static_cast<i16>(held));
    ok = ok && stream->WriteValue(static_cast<u8>(p.nearHotSpot ? 1 : 0));
    ok = ok && stream->WriteValue(p.centre.x) && stream->WriteValue(p.centre.y) && stream->WriteValue(p.centre.z);
    for (i32 spot : p.hotSpots) ok = ok && stream->WriteValue(spot);
    return ok;
}

bool LoadFishPopulation(StreamIO* stream) {
    if (stream == nullptr || stream->GetStatus() != STRM_OK) return false;
    u32 version = 0;
    i16 value = 0, base = 0, target = 0;
    i32 width = 0;
    u8 near = 0;
    f32 centre[3] = {};
    i32 spots[kHotSpotCount] = {};
    bool ok = stream->ReadValue(&version) && stream->ReadValue(&value) && stream->ReadValue(&base) &&
              stream->ReadValue(&width) && stream->ReadValue(&target) && stream->ReadValue(&near);
    for (f32& c : centre) ok = ok && stream->ReadValue(&c);
    for (i32& s : spots) ok = ok && stream->ReadValue(&s);
    if (!ok) return false;
    FishPopulation& p = gFishPopulation;
    p.clarityValue = value;
    p.clarityBase = base;
    p.clarityWidth = width;
    p.target = target;
    p.nearHotSpot = near != 0;
    // The fish and the ducks are not in the chunk: the manager's next update
    // makes them again (a population not yet built is built as on any trip).
    p.rebuild = p.target != 0;
    // A damaged centre would put every fish at a point that is not a number.
    if (std::isfinite(centre[0]) && std::isfinite(centre[1]) && std::isfinite(centre[2]))
        p.centre = Point3F{centre[0], centre[1], centre[2]};
    // Hot spots index the record's 100 start points and are all different:
    // one out of range or repeated takes the first index not yet used.
    for (i32 i = 0; i < kHotSpotCount; ++i) {
        i32 v = spots[i];
        const auto used = [&](i32 spot) { return std::find(p.hotSpots, p.hotSpots + i, spot) != p.hotSpots + i; };
        if (v < 0 || v >= kHotSpotChoices || used(v)) {
            v = 0;
            while (used(v)) ++v;
        }
        p.hotSpots[i] = v;
    }
    return true;
}

// ---- globals ------------------------------------------------------------------------------

void CreateFishManager(const world::LakeView& lakeView) {
    if (gFishManager == nullptr) gFishManager = new FishManager(lakeView);
    // Leaving for the navigation map unlinks the manager with its fish;
    // fishing again takes it back into the update and draw passes.
    if (gFishManager->list == nullptr) gFishManager->InsertInList(&world::GameObjectList);
    gFishManager->ReleaseShapes();
    gFishManager->PreloadShapes();
}

void DestroyFishManager() {
    if (gFishManager == nullptr) return;
    gFishManager->ReleaseShapes();
    delete gFishManager;
    gFishManager = nullptr;
}

void RemoveAllFishAndDucks() {
    for (world::Object* o = world::FishList.next; o != nullptr;) {
        world::Object* next = o->next;
        if (auto* fish = dynamic_cast<Fish*>(o)) delete fish;
        o = next;
    }
    for (world::Object* o = world::DuckList.next; o != nullptr;) {
        world::Object* next = o->next;
        delete o;
        o = next;
    }
}

bool NearBoat(const Point3F& point) {
    const Point3F boat = BoatPosition();
    return std::fabs(point.x - boat.x) <= kWindowHalf && std::fabs(point.y - boat.y) <= kWindowHalf;
}

i32 FishNearBoat() {
    i32 n = 0;
    for (const world::Object* o = world::FishList.next; o != nullptr; o = o->next)
        if (dynamic_cast<const Fish*>(o) != nullptr && NearBoat(o->position)) ++n;
    return n;
}

void ForgetFishCover(world::Object* object) {
    for (world::Object* o = world::FishList.next; o != nullptr; o = o->next) {
        auto* fish = dynamic_cast<Fish*>(o);
        if (fish == nullptr || fish->cover != object) continue;
        fish->cover = nullptr;
        fish->coverPoint = Point3F{0, 0, 0};
    }
}

}  // namespace fishing
