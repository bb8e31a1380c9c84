// The placement file: reading cells on demand, writing the placed scenery back.
#include "world/scenery.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "base/endian.h"
#include "base/paths.h"
#include "core/resmanager.h"
#include "platform/win/win_layer.h"
#include "world/laketerrain.h"

namespace world {

using le::LoadU16;
using le::LoadU32;
using le::StoreU32;

namespace {

constexpr char kChunkTag[] = "SHP:";
constexpr u32 kCellEntrySize = 12;
constexpr u32 kNewRecordSize = 54;
constexpr u32 kWeighInPriority = 8;
constexpr f32 kFloatLift = 0.1f;        // added to a floating object's heightOffset while it is live
constexpr f32 kVersion4Shift = 8.0f;    // y lost by files of version 4, given back when re-saved
constexpr f32 kDryThreshold = 0.9f;
constexpr f32 kWetThreshold = 0.5f;
constexpr f32 kMaxOldAnimRate = 5.0f;   // older files' rates above this meant nothing

// ---- the name rules of the writer -------------------------------------------------------

constexpr std::string_view kGroundOrWater[] = {
    "HHHH-01.qvx",  "HHHH-02.qvx",  "HHHH-03.qvx",    "HHHH-04.qvx",    "JJJJ-01.qvx",   "JJJJ-02.qvx",
    "JJJJ-11.qvx",  "LLLL-01.qvx",  "LLLL-02.qvx",    "LLLL-03.qvx",    "SAAA-01.qvx",   "SAAA-02.qvx",
    "SAAA-03.qvx",  "fishbas1.qvx", "boatbs01.qvx",   "boatbs02.qvx",   "boatbs03.qvx",  "boatcn01.qvx",
    "boatrw01.qvx", "boatrw02.qvx", "boatrw03.qvx",   "boatrt01.qvx",   "boatrt02.qvx",  "ferry.qvx",
    "trailer1.qvx", "car1.qvx",     "car3.qvx",       "car4.qvx",       "car5.qvx",      "truckone.qvx",
    "trucktwo.qvx", "sailboat.qvx", "awngbt.qvx",     "fltboat.qvx",    "dock0001.qvx",  "dockrmp.qvx",
    "Dock01.qvx",   "Dock02.qvx",   "Dock03.qvx",     "elecpole.qvx",   "lightpol.qvx",  "buoy01.qvx",
    "buoy02@.qvx",  "wtrtwr.qvx",   "mltidck.qvx",    "dckbldfour.qvx", "dckbldone.qvx", "dckbldthree.qvx",
    "dckbldtwo.qvx", "gazebo.qvx",  "windmill@.qvx",  "foundation.qvx", "picnic.qvx",    "stairs.qvx",
    "swingset.qvx", "walkway.qvx",  "housepad.qvx",   "tentthree.qvx",  "tenttwo.qvx",   "watrtowr.qvx",
    "flagone.qvx",  "flagtwo.qvx",  "posts.qvx",      "Bubbles01.qvx",  "mudanim.qvx",
};
static_assert(std::size(kGroundOrWater) == 65);

// Searched in this order: only the first one also gets kProbeDistance.
constexpr std::string_view kDocks[] = {"dock0001.qvx", "dockrmp.qvx", "Dock01.qvx",
                                       "Dock02.qvx",   "Dock03.qvx",  "mltidck.qvx"};

constexpr std::string_view kBoats[] = {"boatbs01.qvx", "boatbs02.qvx", "boatbs03.qvx", "ferry.qvx",  "sailboat.qvx",
                                       "awngbt.qvx",   "fltboat.qvx",  "buoy01.qvx",   "buoy02@.qvx"};

constexpr std::string_view kUnderwaterPlants[] = {
    "Uwtree01@.qvx",      "Uwtree02@.qvx",       "Uwsnag01@.qvx",     "Uwfir01@.qvx",      "Uwfir02@.qvx",
    "Uwaracharis01@.qvx", "Uwfoxtail01@.qvx",    "Uwhairgrass01@.qvx", "Uwmillfoil01@.qvx", "Uwnymphoides01@.qvx",
    "Uwpondweed01@.qvx",  "Uwtallgrass01@.qvx",  "Uwgrass@.qvx",      "Uwvallisneria01@.qvx", "Uwlilypads01@.qvx",
    "SAAA-01.qvx",        "SAAA-02.qvx",         "SAAA-03.qvx",       "HHHH-01.qvx",       "HHHH-02.qvx",
    "HHHH-03.qvx",        "HHHH-04.qvx",         "JJJJ-01.qvx",       "JJJJ-02.qvx",
};
static_assert(std::size(kUnderwaterPlants) == 24);

constexpr std::string_view kBridges[] = {
    "bridge01.qvx",   "brdg.qvx",        "brdg02.qvx",      "brdg03.qvx",        "brdg04.qvx",
    "newbrdg.qvx",    "oldbrdg.qvx",     "cncrtbrdg.qvx",   "castaicbrdge.qvx",  "eufaulabrdg.qvx",
    "jkerrbridg.qvx", "jkerrbridg02.qvx", "jkerrbrdg03.qvx", "lanierbrdg.qvx",   "ozarksbrdg.qvx",
    "ozarksbrdg02.qvx", "rossbridge.qvx", "rossbridge01.qvx", "rosscncrtbrdg.qvx", "sambridge.qvx",
    "winnebrdg01.qvx", "winnebrdg02.qvx", "amistaddam.qvx",  "lockone.qvx",       "locktwo.qvx",
    "lockthree.qvx",  "monkeybox.qvx",   "bulldam.qvx",     "castaicdam.qvx",    "dalehollwdam.qvx",
    "highrckdm.qvx",  "intake.qvx",      "jkerrdam.qvx",    "meaddam.qvx",       "lanierdam.QVX",
    "ozarksdam.qvx",  "rosresdam.qvx",   "samdam.qvx",
};
static_assert(std::size(kBridges) == 38);

constexpr std::string_view kLaunchButton = "launchbutn.qvx";

constexpr std::string_view kDockBuildings[] = {"Dckbldone.qvx", "Dckbldtwo.qvx", "Dckbldthree.qvx",
                                               "Dckbldfour.qvx"};

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The index of the name in the list (compared without case), or -1.
template <std::size_t N>
i32 FindName(const std::string_view (&list)[N], std::string_view name) {
    for (std::size_t i = 0; i < N; ++i)
        if (SameName(list[i], name)) return static_cast<i32>(i);
    return -1;
}

// Applies the name rules that hold for files of every version (docks, boats,
// underwater plants, bridges, the launch button, dock buildings) to a live object.
void ApplyNameRules(Object* o, std::string_view name) {
    using namespace ObjectFlag;
    if (const i32 dock = FindName(kDocks, name); dock >= 0) {
        o->objectFlags &= ~kRestOnTerrain;
        o->objectFlags |= kFloatOnWater | kRestOnHigher | kWaterLevelBase;
        if (dock == 0) o->objectFlags |= kProbeDistance;
        o->rotation.x = 0;
        o->rotation.y = 0;
        o->heightOffset = 0;
        o->scatterThreshold = 0;
    }
    if (FindName(kBoats, name) >= 0) {
        o->objectFlags &= ~kRestOnTerrain;
        o->objectFlags |= kFloatOnWater;
    }
    if (FindName(kUnderwaterPlants, name) >= 0) o->objectFlags |= kSoftObstacle;
    if (FindName(kBridges, name) >= 0) {
        o->objectFlags |= kReachesBelowWater;
        o->scatterThreshold = 0;
    }
    if (SameName(kLaunchButton, name)) o->priority = kWeighInPriority;
    if (FindName(kDockBuildings, name) >= 0) o->objectFlags |= kRestOnHigher;
}

// Truncation toward zero that stays defined for any float (out of range
// saturates, NaN gives the lowest value as the machine's conversion does).
i32 Truncate(f32 v) {
    if (std::fabs(v) < 2147483520.0f) return static_cast<i32>(v);
    return v > 0 ? 0x7FFFFFFF : static_cast<i32>(0x80000000u);
}

u32 CellKeyOf(f32 x, f32 y, u32 shift) {
    const u32 s = std::min(shift, 31u);
    return SceneryCellKey(static_cast<u32>(Truncate(x) >> s), static_cast<u32>(Truncate(y) >> s));
}

// The cell shift the loaded terrain's block coordinates stand for; false
// when no terrain is loaded (nothing to hold a file to).
bool TerrainCellShift(const ObjectManager* owner, u32* shift) {
    const KovraTerrain* t = owner != nullptr ? owner->terrain : nullptr;
    if (t == nullptr || t->Grid() == nullptr || t->blockSize <= 0) return false;
    // A block size that is no power of two fits no cell shift.
    const u32 size = static_cast<u32>(t->blockSize);
    *shift = std::has_single_bit(size) ? static_cast<u32>(t->squareShift) + static_cast<u32>(std::countr_zero(size))
                                       : 0xFFFFFFFFu;
    return true;
}

f32 LoadF32(const u8* p) { return std::bit_cast<f32>(LoadU32(p)); }

void PutU16(std::vector<u8>& out, u32 v) {
    out.push_back(static_cast<u8>(v));
    out.push_back(static_cast<u8>(v >> 8));
}
void PutU32(std::vector<u8>& out, u32 v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<u8>(v >> (8 * i)));
}
void PutF32(std::vector<u8>& out, f32 v) { PutU32(out, std::bit_cast<u32>(v)); }

i32 ListIndex(const Object* head) {
    for (i32 i = 0; i < kSceneryListCount; ++i)
        if (SceneryList(i) == head) return i;
    return -1;
}

}  // namespace

u32 SceneryRecordSize(u16 version) {
    if (version <= 1) return 30;
    if (version <= 6) return 46;
    if (version <= 9) return 50;
    return kNewRecordSize;
}

u32 ConvertOldFlagWord(u32 old) {
    u32 flags = 0;
    if (old & (1u << 16)) flags |= ObjectFlag::kRestOnTerrain;
    if (old & (1u << 17)) flags |= ObjectFlag::kFloatOnWater;
    flags |= ((old >> 28) & 0xFu) << 2;  // bits 28..31 -> 2..5
    return flags;
}

Object* SceneryList(i32 i) {
    Object* const lists[kSceneryListCount] = {&WetSceneryList, &DrySceneryList, &FishList, &GameObjectList};
    return i >= 0 && i < kSceneryListCount ? lists[i] : nullptr;
}

ObjectFile::ObjectFile(ObjectManager* manager) : owner(manager) {}
ObjectFile::~ObjectFile() { Close(); }

bool ObjectFile::Open(const char* name, const char* /*mode: always read*/) {
    Close();
    if (name == nullptr) return false;
    fileName = name;
    if (!GSFile::Open(name, "rb")) return false;
    Seek(0, 0);
    const bool found = FindChunk(kChunkTag, 1);
    bool sound = found;
    chunkEnd = sound ? GetChunkOffset() + GetChunkLength() : 0;
    // Every count is held against what is left of the chunk before it is used.
    const auto left = [this] {
        const i32 at = Tell();
        return at >= 0 && static_cast<u32>(at) < chunkEnd ? chunkEnd - static_cast<u32>(at) : 0u;
    };
    u8 word[2] = {};
    const auto readU16 = [&](u16* v) {
        if (left() < 2 || Read(word, 2) != 2) return false;
        *v = LoadU16(word);
        return true;
    };
    sound = sound && readU16(&version);
    if (sound && version >= 2) {
        sound = readU16(&cellShift);
    } else {
        cellShift = kSceneryV1CellShift;
    }
    sound = sound && readU16(&cellCount) && static_cast<u64>(cellCount) * kCellEntrySize <= left();
    if (sound) {
        std::vector<u8> table(static_cast<std::size_t>(cellCount) * kCellEntrySize);
        sound = table.empty() || Read(table.data(), static_cast<u32>(table.size())) == table.size();
        for (u32 i = 0; sound && i < cellCount; ++i) {
            const u8* e = table.data() + static_cast<std::size_t>(i) * kCellEntrySize;
            cells.push_back(SceneryCellEntry{LoadU32(e), LoadU32(e + 4), LoadU16(e + 8), 0, 0});
        }
    }
    u16 nameCount = 0;
    sound = sound && readU16(&nameCount) && nameCount <= left();
    for (u32 i = 0; sound && i < nameCount; ++i) {
        // At most kMaxSceneryName characters are kept; the rest of a longer
        // name is passed over so that the next name starts after its NUL.
        std::string text;
        bool ended = false;
        u8 c = 0;
        while (left() > 0 && Read(&c, 1) == 1) {
            if (c == 0) {
                ended = true;
                break;
            }
            if (text.size() < kMaxSceneryName) text.push_back(static_cast<char>(c));
        }
        sound = ended;
        if (sound) names.push_back(std::move(text));
    }
    // The cells are found by a binary search: the writer sorts them.
    sound = sound && std::is_sorted(cells.begin(), cells.end(),
                                    [](const SceneryCellEntry& a, const SceneryCellEntry& b) { return a.key < b.key; });
    u32 shift = 0;
    if (sound && TerrainCellShift(owner, &shift) && shift != cellShift) sound = false;
    if (!sound) {
        // A scenery chunk that does not hold together is damaged: the lake
        // is not played without its placed scenery.
        if (found) ReportDamage("its scenery chunk does not hold together");
        Close();
        return false;
    }
    // Objects still live from before (a save re-opens the file under them)
    // keep their cells loaded, so that their cells are neither created twice
    // nor left behind when the terrain drops them.
    for (i32 i = 0; i < kSceneryListCount; ++i) {
        i32 live = 0;
        for (Object* o = SceneryList(i)->next; o != nullptr; o = o->next) {
            if ((o->objectFlags & ObjectFlag::kPlaced) == 0) continue;
            ++live;
            if (SceneryCellEntry* e = FindCell(o->cellKey)) e->loaded = 1;
        }
        listCounts[i] = live;
    }
    return true;
}

void ObjectFile::Close() {
    unloadable.clear();
    cells.clear();
    cells.shrink_to_fit();
    names.clear();
    cellCount = 0;
    chunkEnd = 0;
    GSFile::Close();
}

SceneryCellEntry* ObjectFile::FindCell(u32 key) {
    auto it = std::lower_bound(cells.begin(), cells.end(), key,
                               [](const SceneryCellEntry& e, u32 k) { return e.key < k; });
    return it != cells.end() && it->key == key ? &*it : nullptr;
}

u16 ObjectFile::LoadCell(u32 key, Object* list) {
    using namespace ObjectFlag;
    SceneryCellEntry* entry = FindCell(key);
    if (entry == nullptr || entry->loaded != 0) return 0;
    entry->loaded = 1;
    // Read again: what this cell left out before is taken afresh.
    std::erase_if(unloadable, [key](const KeptSceneryRecord& k) { return k.cellKey == key; });
    if (!IsOpen()) return 0;
    if (entry->offset >= chunkEnd || chunkEnd - entry->offset < 2 ||
        Seek(static_cast<i32>(entry->offset), 0) != static_cast<i32>(entry->offset)) {
        ReportDamage("a cell of its scenery lies outside its chunk");
        return 0;
    }
    u8 word[2] = {};
    if (Read(word, 2) != 2) return 0;
    const u32 size = SceneryRecordSize(version);
    // A count the chunk cannot hold is cut to the records it does hold (and
    // the file reported as damaged).
    const u32 count = std::min<u32>(LoadU16(word), (chunkEnd - entry->offset - 2) / size);
    if (count < LoadU16(word)) ReportDamage("a cell's scenery runs past the end of its chunk");
    const GridPoint oldOffset = version < 3 ? OldSceneryOffset() : GridPoint{0, 0};
    const f32 waterLevel = owner != nullptr ? owner->waterLevel : 0.0f;
    // Without a manager the objects are in the game's lake.
    const LakeView& lakeView = owner != nullptr ? owner->lakeView : GameLakeView();
    u16 created = 0;
    u8 r[kNewRecordSize] = {};
    for (u32 i = 0; i < count; ++i) {
        if (Read(r, size) != size) break;
        const u16 nameIndex = LoadU16(r);
        Point3F position{LoadF32(r + 2), LoadF32(r + 6), LoadF32(r + 10)};
        const Point3F rotation{LoadF32(r + 14), LoadF32(r + 18), LoadF32(r + 22)};
        f32 heightOffset = 0, scale = 1.0f, animRate = 1.0f, threshold = 0;
        const u8* rest = r + 26;
        if (version >= 2) {
            heightOffset = LoadF32(r + 26);
            scale = LoadF32(r + 30);
            animRate = LoadF32(r + 34);
            threshold = LoadF32(r + 38);
            rest = r + 42;
        }
        u32 shapeWord = LoadU32(rest);
        u32 flags = 0;
        if (version >= 7) {
            flags = LoadU32(rest + 4) & 0xFFFFu;
        } else {
            flags = ConvertOldFlagWord(shapeWord);
            shapeWord &= 1u;
        }
        const i32 priority = version >= 10 ? static_cast<i32>(LoadU32(rest + 8)) : 0;
        position.x += static_cast<f32>(oldOffset.x);
        position.y += static_cast<f32>(oldOffset.y);

        // A name leading out of the game's directories is a shape not found
        // (looking it up would mount and scan whatever directory it names).
        if (nameIndex >= names.size() || !IsContainedResourceName(names[nameIndex].c_str())) continue;
        auto* o = new Object(names[nameIndex].c_str(), lakeView);
        if (o->instance == nullptr) {
            delete o;
            KeptSceneryRecord kept{key,       names[nameIndex], position,  rotation, heightOffset, scale,
                                   animRate,  threshold,        shapeWord, flags,    priority};
            if (version == 1) kept.flags |= kRestOnTerrain;
            unloadable.push_back(std::move(kept));
            continue;
        }
        if (version == 1) o->objectFlags |= kRestOnTerrain;
        o->position = position;
        o->rotation = rotation;
        o->heightOffset = heightOffset;
        o->scaleX = o->scaleY = o->scaleZ = scale;
        o->animRate = animRate;
        o->scatterThreshold = threshold;
        o->shapeWord = shapeWord;
        o->cellKey = key;
        o->objectFlags |= flags | kPlaced;
        if (version >= 10) o->priority = priority;
        // Old files left many objects unmarked: float them unless that would
        // put them under the ground.
        if (version <= 3 && (o->objectFlags & (kRestOnTerrain | kFloatOnWater)) == 0) {
            o->objectFlags |= kFloatOnWater;
            if (o->GetRestingHeight(true) - o->heightOffset > waterLevel) {
                o->objectFlags = (o->objectFlags & ~kFloatOnWater) | kRestOnTerrain;
            }
        }
        if (o->objectFlags & kFloatOnWater) o->heightOffset += kFloatLift;
        if (o->GetSequenceCount() > 0) {
            o->objectFlags |= kAnimate;
            o->SetSequence(0);
        }
        o->position.z = o->GetRestingHeight(true);
        o->UpdateTransform();
        if (list != nullptr) {
            o->InsertInList(list);
        } else {
            Object* head = owner != nullptr ? owner->ChooseList(o) : &DrySceneryList;
            o->InsertInList(head);
            if (version < 10) o->scatterThreshold = head == &DrySceneryList ? kDryThreshold : kWetThreshold;
            if (owner != nullptr) owner->MarkWaterSide(o);
            if (const i32 index = ListIndex(head); index >= 0) ++listCounts[index];
        }
        ++created;
        if (owner != nullptr) owner->cullStateChanged = 1;
        if (o->priority == static_cast<i32>(kWeighInPriority) && createStations) {
            // The marker stays as an invisible object; the station is drawn instead.
            o->objectFlags |= kNoUpdate | kNoDraw;
            gSceneryHooks.CreateWeighStation(names[nameIndex].c_str(), o->position, o->rotation, scale);
        }
        if (o->objectFlags & kReachesBelowWater) {
            const i32 part = o->FindCollisionPart("CollisionPart");
            if (part >= 0) {
                o->MarkCollisionMesh(part);
                o->MarkCollisionNode(part);
            }
        }
    }
    return created;
}

u16 ObjectFile::UnloadCell(u32 key) {
    SceneryCellEntry* entry = FindCell(key);
    if (entry == nullptr || entry->loaded == 0) return 0;
    u16 destroyed = 0;
    for (i32 i = 0; i < kSceneryListCount; ++i) {
        if (listCounts[i] == 0) continue;
        Object* head = SceneryList(i);
        for (Object* o = head->next; o != nullptr;) {
            Object* next = o->next;
            if ((o->objectFlags & ObjectFlag::kPlaced) != 0 && o->cellKey == key) {
                if (head == &WetSceneryList) gSceneryHooks.ForgetFishCover(o);
                delete o;
                ++destroyed;
                if (listCounts[i] > 0) --listCounts[i];
            }
            o = next;
        }
    }
    if (owner != nullptr) owner->cullStateChanged = 1;
    entry->loaded = 0;
    return destroyed;
}

bool ObjectFile::Write(const char* name, Object* const* lists, i32 listCount, i32 shiftWanted) {
    using namespace ObjectFlag;
    if (name == nullptr) return false;
    u32 shift = shiftWanted > 0 ? static_cast<u32>(shiftWanted) : cellShift;
    u32 terrainShift = 0;
    if (TerrainCellShift(owner, &terrainShift)) {
        // A file without a shift of its own (none was read) takes the terrain's.
        if (shiftWanted <= 0 && cellShift == 0) shift = terrainShift;
        if (shift != terrainShift) return false;
    }
    if (shift > 0xFFFF) return false;

    // 1. Every placed object with a shape, list by list, grouped by cell in
    // the order the cells are first met; names interned exactly.
    // An entry is a live object or a kept record (object null).
    struct Cell {
        u32 key;
        std::vector<std::pair<Object*, u16>> objects;
        std::vector<std::pair<KeptSceneryRecord*, u16>> kept;
    };
    std::vector<Cell> found;
    std::vector<std::string> interned;
    const auto cellOf = [&found](u32 key) {
        auto cell = std::find_if(found.begin(), found.end(), [key](const Cell& c) { return c.key == key; });
        return cell != found.end() ? cell : found.insert(found.end(), Cell{key, {}, {}});
    };
    const auto intern = [&interned](const std::string& n) {
        auto at = std::find(interned.begin(), interned.end(), n);
        if (at == interned.end()) at = interned.insert(interned.end(), n);
        return static_cast<u16>(at - interned.begin());
    };
    for (i32 l = 0; l < listCount; ++l) {
        if (lists == nullptr || lists[l] == nullptr) continue;
        for (Object* o = lists[l]->next; o != nullptr; o = o->next) {
            if (o->instance == nullptr || o->name == nullptr || (o->objectFlags & kPlaced) == 0) continue;
            const u32 key = CellKeyOf(o->position.x, o->position.y, shift);
            cellOf(key)->objects.emplace_back(o, intern(o->name));
        }
    }
    for (KeptSceneryRecord& k : unloadable) {
        if (version == 4) k.position.y += kVersion4Shift;  // as the live objects move below
        cellOf(CellKeyOf(k.position.x, k.position.y, shift))->kept.emplace_back(&k, intern(k.name));
    }
    if (found.size() > 0xFFFF || interned.size() > 0xFFFF) return false;
    // 2. Cells by key, ascending, for the reader's binary search.
    std::stable_sort(found.begin(), found.end(), [](const Cell& a, const Cell& b) { return a.key < b.key; });

    // 3. Header, cell table (offsets patched below) and names.
    std::vector<u8> out;
    PutU16(out, kSceneryFileVersion);
    PutU16(out, shift);
    PutU16(out, static_cast<u32>(found.size()));
    const std::size_t table = out.size();
    for (const Cell& c : found) {
        PutU32(out, c.key);
        PutU32(out, 0);
        PutU16(out, static_cast<u32>(std::min<std::size_t>(c.objects.size() + c.kept.size(), 0xFFFF)));
        out.push_back(0);
        out.push_back(0);
    }
    PutU16(out, static_cast<u32>(interned.size()));
    for (const std::string& n : interned) {
        const std::size_t len = std::min<std::size_t>(n.size(), kMaxSceneryName);
        out.insert(out.end(), n.begin(), n.begin() + static_cast<std::ptrdiff_t>(len));
        out.push_back(0);
    }
    // The chunk's tag and length stand before the contents in the file.
    constexpr u32 kChunkHeader = 8;

    // 4. Each cell's block; the rules change the live objects too.
    for (std::size_t i = 0; i < found.size(); ++i) {
        StoreU32(out.data() + table + i * kCellEntrySize + 4, static_cast<u32>(kChunkHeader + out.size()));
        const auto& objects = found[i].objects;
        const auto& kept = found[i].kept;
        const std::size_t count = std::min<std::size_t>(objects.size(), 0xFFFF);
        const std::size_t keptCount = std::min<std::size_t>(kept.size(), 0xFFFF - count);
        PutU16(out, static_cast<u32>(count + keptCount));
        for (std::size_t k = 0; k < count; ++k) {
            Object* o = objects[k].first;
            const std::string_view shapeName = o->name;
            // Objects of cells that are not live sit in a list of the caller's:
            // they take the threshold of the list they would be loaded into.
            const Object* home = o->list;
            if (home != &DrySceneryList && home != &WetSceneryList && owner != nullptr) home = owner->ChooseList(o);
            o->scatterThreshold = home == &DrySceneryList ? kDryThreshold : kWetThreshold;
            if (version == 4) o->position.y += kVersion4Shift;
            if (version < 8 && (o->objectFlags & (kRestOnTerrain | kFloatOnWater)) == 0) {
                o->objectFlags &= ~(kRestOnTerrain | kFloatOnWater);
                o->objectFlags |= FindName(kGroundOrWater, shapeName) >= 0 ? kFloatOnWater : kRestOnTerrain;
            }
            ApplyNameRules(o, shapeName);
            if (version < 9 && o->animRate > kMaxOldAnimRate) o->animRate = 1.0f;
            // The lift given on loading is not stored; the live value stays untouched.
            const f32 storedOffset = (o->objectFlags & kFloatOnWater) ? o->heightOffset - kFloatLift : o->heightOffset;
            PutU16(out, objects[k].second);
            PutF32(out, o->position.x);
            PutF32(out, o->position.y);
            PutF32(out, o->position.z);
            PutF32(out, o->rotation.x);
            PutF32(out, o->rotation.y);
            PutF32(out, o->rotation.z);
            PutF32(out, storedOffset);
            PutF32(out, o->scaleX);
            PutF32(out, o->animRate);
            PutF32(out, o->scatterThreshold);
            PutU32(out, o->shapeWord);
            PutU32(out, o->objectFlags & 0xFFFFu);
            PutU32(out, static_cast<u32>(o->priority));
            // Saved under this cell: the object now goes with it.
            o->cellKey = found[i].key;
        }
        for (std::size_t k = 0; k < keptCount; ++k) {
            KeptSceneryRecord& r = *kept[k].first;
            r.cellKey = found[i].key;
            PutU16(out, kept[k].second);
            PutF32(out, r.position.x);
            PutF32(out, r.position.y);
            PutF32(out, r.position.z);
            PutF32(out, r.rotation.x);
            PutF32(out, r.rotation.y);
            PutF32(out, r.rotation.z);
            PutF32(out, r.heightOffset);
            PutF32(out, r.scale);
            PutF32(out, r.animRate);
            PutF32(out, r.scatterThreshold);
            PutU32(out, r.shapeWord);
            PutU32(out, r.flags & 0xFFFFu);
            PutU32(out, static_cast<u32>(r.priority));
        }
    }

    // 5. Written under a temporary name, flushed and renamed over the old
    // file, so that a write that fails or a power cut leaves one whole.
    const std::string temporary = std::string(name) + ".tmp";
    bool ok = false;
    {
        GSBFile file;
        if (file.Open(temporary.c_str(), "w+b")) {
            file.Seek(0, 0);
            ok = file.BeginChunk(kChunkTag) && file.Write(out.data(), static_cast<u32>(out.size())) == out.size() &&
                 file.EndChunk();
            ok = file.Close() == 0 && ok;
        }
    }
    if (ok) {
        const std::string from = win::layer::HostPath(temporary.c_str());
        const std::string to = win::layer::HostPath(name);
        if (!from.empty() && !to.empty()) return win::layer::ReplaceFileDurably(from, to);
    }
    RemoveFile(temporary.c_str());
    return false;
}

}  // namespace world
