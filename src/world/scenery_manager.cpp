// The scenery manager: loading and saving the lake's scenery, the scenery
// lists, the cull controller that holds the frame rate in its band, and the
// lake's parts and frame pass that drive it.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/hooktable.h"
#include "world/detailoptions.h"
#include "world/lake.h"
#include "world/laketerrain.h"
#include "world/lakeview.h"
#include "world/scenery.h"
#include "world/sceneframe.h"

namespace world {

ObjectManager* gObjectManager = nullptr;
SceneryState gSceneryState;
SceneryHooks gSceneryHooks;
KV_HOOK_TABLE(SceneryHooks, gSceneryHooks, ForgetFishCover, CreateWeighStation, DestroyWeighStation);

namespace {

constexpr f32 kCullStep = 0.01f;           // the fraction moves this much a frame
constexpr f32 kCullDelay = 0.25f;          // seconds outside the band before it moves
constexpr f32 kBandWidth = 5.0f;           // frames per second from low to high
constexpr f32 kBandLowest = 10.0f;         // the low end at "Culling" 1
constexpr u32 kAllFlags = 0xFFFFFFFFu;

bool SameThreshold(f32 a, f32 b) { return a == b || (std::isnan(a) && std::isnan(b)); }

CullGroup& GroupFor(f32 threshold) {
    auto at = gSceneryState.cullGroups.begin();
    for (; at != gSceneryState.cullGroups.end(); ++at) {
        if (SameThreshold(at->threshold, threshold)) return *at;
        if (at->threshold < threshold) break;
    }
    CullGroup group;
    group.threshold = threshold;
    return *gSceneryState.cullGroups.insert(at, std::move(group));
}

bool IsCullCandidate(const Object* object) {
    return object->instance != nullptr && (object->objectFlags & (ObjectFlag::kPlaced | ObjectFlag::kScattered)) != 0;
}

// Hands out `total` hides among the groups in table order, in proportion to
// their share of the room each has left, raising the weight after a pass that
// gave nothing. Only groups with a share above 0 can take any, and the total
// is first cut to their room, so every pass either gives or doubles the
// weight until one does; the pass limit is a last guard on top of that.
void GiveOutTargets(i32 total) {
    i64 room = 0;
    for (const CullGroup& g : gSceneryState.cullGroups) {
        if (g.share > 0) room += static_cast<i64>(g.members.size());
    }
    total = static_cast<i32>(std::min<i64>(total, room));
    if (total <= 0) return;
    // Doubling p from 1 overflows a double after about 1024 passes; after
    // that every group with room takes all it can.
    const i64 maxPasses = static_cast<i64>(total) + 2100;
    f64 k = 1.0, p = 1.0;
    i32 given = 0;
    for (i64 pass = 0; given < total && pass < maxPasses; ++pass) {
        i32 givenThisPass = 0;
        for (CullGroup& g : gSceneryState.cullGroups) {
            const i32 n = static_cast<i32>(g.members.size());
            if (g.target >= n || g.share <= 0) continue;
            const i32 room_left = n - g.target;
            const f64 want = static_cast<f64>(room_left) * g.share * k + 0.5;
            i32 add = want >= room_left ? room_left : static_cast<i32>(want);
            add = std::min(add, total - given);
            g.target += add;
            given += add;
            givenThisPass += add;
            if (given == total) break;
        }
        if (given == total) break;
        if (givenThisPass == 0) p *= 2.0;
        k = p * static_cast<f64>(total - given) / static_cast<f64>(total);
    }
}

// The group's hidden count brought to its target: farthest hidden first,
// nearest shown first.
void MatchTarget(CullGroup& g) {
    if (g.hidden == g.target) return;
    std::stable_sort(g.members.begin(), g.members.end(),
                     [](const CullGroup::Member& a, const CullGroup::Member& b) { return a.distance > b.distance; });
    if (g.target > g.hidden) {
        for (auto it = g.members.begin(); it != g.members.end() && g.hidden < g.target; ++it) {
            if ((it->object->objectFlags & ObjectFlag::kHidden) != 0) continue;
            it->object->objectFlags |= ObjectFlag::kHidden;
            ++g.hidden;
        }
    } else {
        for (auto it = g.members.rbegin(); it != g.members.rend() && g.hidden > g.target; ++it) {
            if ((it->object->objectFlags & ObjectFlag::kHidden) == 0) continue;
            it->object->objectFlags &= ~ObjectFlag::kHidden;
            --g.hidden;
        }
    }
}

bool CameraPosition(const LakeView& view, Point3F* out) {
    CameraFrame frame{};
    if (!view.GetCameraFrame(&frame)) return false;
    *out = frame.position;
    return true;
}

}  // namespace

// ---- the manager --------------------------------------------------------------------------

ObjectManager::ObjectManager(KovraTerrain* t, const LakeView& lakeView) : lakeView(lakeView), file(this), terrain(t) {
    stopwatch.Start(GAMETIMER_NO_LIMIT);
}

ObjectManager::~ObjectManager() { ObjectManager::Clear(); }

void ObjectManager::Load(const char* fileName) {
    if (fileName == nullptr) return;
    std::string scatterName = fileName;
    const std::size_t dot = scatterName.rfind('.');
    if (dot != std::string::npos) {
        scatterName.replace(dot, std::string::npos, ".rnd");
        LoadScatterFile(scatterName.c_str());
    }
    BuildScatterPools();
    file.Open(fileName, "rb");
}

bool ObjectManager::Save(const char* fileName) {
    Object temporary;
    // Cells that the save loads for itself: their flags go back to unloaded
    // afterwards, so that a cell the terrain makes live later still creates
    // its objects.
    std::vector<u32> loadedHere;
    // The weigh-in place of a cell loaded only for the save stays a marker:
    // its station comes when the cell goes live.
    file.createStations = false;
    if (terrain != nullptr) {
        for (i32 y = 0; y < terrain->blocksY; ++y) {
            for (i32 x = 0; x < terrain->blocksX; ++x) {
                const u32 cell[2] = {static_cast<u32>(x), static_cast<u32>(y)};
                const u32 key = SceneryCellKey(cell[0], cell[1]);
                const SceneryCellEntry* entry = file.FindCell(key);
                const bool live = entry != nullptr && entry->loaded != 0;
                LoadCell(cell, &temporary);
                if (!live) loadedHere.push_back(key);
            }
        }
    }
    file.createStations = true;
    Object* const lists[5] = {&WetSceneryList, &DrySceneryList, &FishList, &GameObjectList, &temporary};
    const bool written = file.Write(fileName, lists, 5, 0);
    UnloadObjects(&temporary, kAllFlags);
    for (u32 key : loadedHere) {
        if (SceneryCellEntry* entry = file.FindCell(key)) entry->loaded = 0;
    }
    // The records kept from the live cells stay kept: those cells are not
    // read again.
    std::vector<KeptSceneryRecord> kept = std::move(file.unloadable);
    file.Close();
    file.Open(fileName, "rb");
    for (KeptSceneryRecord& k : kept) {
        const SceneryCellEntry* entry = file.FindCell(k.cellKey);
        if (entry != nullptr && entry->loaded != 0) file.unloadable.push_back(std::move(k));
    }
    return written;
}

void ObjectManager::UnloadObjects(Object* list, u32 mask) {
    if (list == nullptr) {
        for (i32 i = 0; i < kSceneryListCount; ++i) UnloadObjects(SceneryList(i), mask);
        return;
    }
    for (Object* o = list->next; o != nullptr;) {
        Object* following = o->next;
        if ((o->objectFlags & mask) != 0) {
            if (list == &WetSceneryList) gSceneryHooks.ForgetFishCover(o);
            delete o;
            cullStateChanged = 1;
        }
        o = following;
    }
}

u16 ObjectManager::LoadCell(const u32 cell[2], Object* list) {
    return file.LoadCell(SceneryCellKey(cell[0], cell[1]), list);
}

u16 ObjectManager::UnloadCell(const u32 cell[2]) { return file.UnloadCell(SceneryCellKey(cell[0], cell[1])); }

void ObjectManager::Clear() {
    FreeScatterPools();
    UnloadObjects(nullptr, ObjectFlag::kPlaced);
    file.Close();
}

Object* ObjectManager::ChooseList(const Object* object) const {
    const u32 wet = ObjectFlag::kFloatOnWater | ObjectFlag::kWaterLevelBase | ObjectFlag::kReachesBelowWater;
    if ((object->objectFlags & wet) != 0 || object->position.z < waterLevel) return &WetSceneryList;
    return &DrySceneryList;
}

void ObjectManager::MarkWaterSide(Object* object) const {
    object->objectFlags &= ~(ObjectFlag::kUnderwaterOnly | ObjectFlag::kAboveWaterOnly);
    const i32 side = object->GetWaterSide();
    if (object->list == &DrySceneryList && side == 1) object->objectFlags |= ObjectFlag::kAboveWaterOnly;
    if (object->list == &WetSceneryList && side == -1) object->objectFlags |= ObjectFlag::kUnderwaterOnly;
}

// ---- the cull controller ------------------------------------------------------------------

void ObjectManager::Update(const Point3F* camera) {
    StreamScatter(camera, false);
    const i32 t = static_cast<i32>(stopwatch.Elapsed(false));
    const f32 dt = static_cast<f32>(t - lastFrameTime) * 0.001f;
    const f32 fps = dt > 0 ? 1.0f / dt : 1.0f;
    // Without a camera there is nothing to measure distances from.
    if (enabled == 0 || camera == nullptr) {
        lastFrameTime = t;
        return;
    }

    const f32 c = CurrentDetailOptions().culling;
    if (c != gSceneryState.cull.culling) {
        gSceneryState.cull.low = (1.0f - c) * kBandWidth + kBandLowest;
        gSceneryState.cull.high = (1.0f - c) * kBandWidth + kBandLowest + kBandWidth;
        gSceneryState.cull.culling = c;
    }

    const bool below = camera->z < waterLevel;
    f32& fraction = gSceneryState.cull.fraction[below ? 1 : 0];
    if (below != gSceneryState.cull.below) {
        ApplyCullFraction(fraction, camera);
        gSceneryState.cull.below = below;
    } else if (c == 0.0f) {
        if (appliedFraction != 1.0f || cullStateChanged != 0) ApplyCullFraction(1.0f, camera);
    } else if (c == 1.0f) {
        if (appliedFraction != 0.0f || cullStateChanged != 0) ApplyCullFraction(0.0f, camera);
    } else {
        if (fps < gSceneryState.cull.low) {
            gSceneryState.cull.direction = -1;
            gSceneryState.cull.outside += dt;
        } else if (fps > gSceneryState.cull.high) {
            gSceneryState.cull.direction = 1;
            gSceneryState.cull.outside += dt;
        } else {
            gSceneryState.cull.direction = 0;
            gSceneryState.cull.outside = 0;
        }
        if (gSceneryState.cull.outside > kCullDelay) {
            f32 next = fraction;
            if (gSceneryState.cull.direction < 0) next = std::min(fraction + kCullStep, 1.0f);
            if (gSceneryState.cull.direction > 0) next = std::max(fraction - kCullStep, 0.0f);
            if (next != fraction) {
                fraction = next;
                ApplyCullFraction(next, camera);
            }
        }
    }
    lastFrameTime = t;
}

i32 ObjectManager::ApplyCullFraction(f32 x, const Point3F* camera) {
    if (camera == nullptr) return 0;
    cullStateChanged = 0;
    appliedFraction = x;

    for (CullGroup& g : gSceneryState.cullGroups) {
        g.members.clear();
        g.target = 0;
        g.hidden = 0;
    }
    i32 count = 0, hidden = 0;
    f64 sum = 0;
    for (Object* list : {&WetSceneryList, &DrySceneryList}) {
        for (Object* o = list->next; o != nullptr; o = o->next) {
            if (!IsCullCandidate(o)) continue;
            Point3F d{o->position.x - camera->x, o->position.y - camera->y, o->position.z - camera->z};
            CullGroup& g = GroupFor(o->scatterThreshold);
            g.members.push_back({o, VectorLengthFast(&d)});
            if ((o->objectFlags & ObjectFlag::kHidden) != 0) {
                ++g.hidden;
                ++hidden;
            }
            ++count;
            sum += o->scatterThreshold;
        }
    }
    const f64 wanted = static_cast<f64>(count) * x;
    i32 total = std::isnan(wanted) ? 0 : static_cast<i32>(std::clamp(wanted, -2.0e9, 2.0e9));
    if (hidden == total) return hidden;

    const f64 shift = sum / count - 0.5;
    for (CullGroup& g : gSceneryState.cullGroups) {
        const f32 v = g.threshold;
        f32 a = v;
        if (!(v <= 0 || v >= 1)) a = static_cast<f32>(v - shift);
        // Negative weights and what no weight can say (NaN) count as 0:
        // never hidden; the rest is at most 1.
        if (!(a > 0)) a = 0;
        if (a > 1) a = 1;
        g.adjusted = a;
        const i32 n = static_cast<i32>(g.members.size());
        if (a == 0) total -= n;
        g.share = x == 0 ? 0.0f : a == 1 ? 1.0f : x * a;
        if (!(g.share > 0)) g.share = 0;
    }
    GiveOutTargets(std::max(total, 0));

    hidden = 0;
    for (CullGroup& g : gSceneryState.cullGroups) {
        MatchTarget(g);
        hidden += g.hidden;
    }
    return hidden;
}

// ---- the lake's parts ---------------------------------------------------------------------

void LakeParts::CreateScenery(KovraTerrain* terrain, f32 waterLevel) const {
    if (gObjectManager != nullptr) {
        gObjectManager->Clear();
        delete gObjectManager;
    }
    gObjectManager = new ObjectManager(terrain);
    gObjectManager->waterLevel = waterLevel;
}

void LakeParts::LoadScenery(const char* fileName) const {
    if (gObjectManager != nullptr) gObjectManager->Load(fileName);
}

void LakeParts::FreeScenery() const {
    gSceneryHooks.DestroyWeighStation();
    if (gObjectManager == nullptr) return;
    gObjectManager->Clear();
    delete gObjectManager;
    gObjectManager = nullptr;
}

void LakeParts::LoadSceneryCell(GridPoint block) const {
    const u32 cell[2] = {static_cast<u32>(block.x), static_cast<u32>(block.y)};
    if (gObjectManager != nullptr) gObjectManager->LoadCell(cell, nullptr);
}

void LakeParts::UnloadSceneryCell(GridPoint block) const {
    const u32 cell[2] = {static_cast<u32>(block.x), static_cast<u32>(block.y)};
    if (gObjectManager != nullptr) gObjectManager->UnloadCell(cell);
}

void LakeParts::FreeScatterPools() const {
    if (gObjectManager != nullptr) gObjectManager->FreeScatterPools();
}

void LakeParts::RebuildScatterPools() const {
    if (gObjectManager == nullptr) return;
    gObjectManager->BuildScatterPools();
    RefillScatter();
}

void LakeParts::RefillScatter() const {
    if (gObjectManager == nullptr) return;
    Point3F camera{};
    gObjectManager->StreamScatter(CameraPosition(gObjectManager->lakeView, &camera) ? &camera : nullptr, true);
}

i32 ScenePasses::UpdateScenery(GS3DBuffer*) const {
    if (gObjectManager == nullptr) return 0;
    Point3F camera{};
    gObjectManager->Update(CameraPosition(gObjectManager->lakeView, &camera) ? &camera : nullptr);
    return 0;
}

}  // namespace world
