// The species table and its groups, compiled in.
#include "fishing/species.h"

#include "world/lakedata.h"

namespace fishing {

// The position in this list is the species number, and the other species tables, the shape rows
// and the case labels below all count by it. Adding or moving a species means changing all of them
// together. Entry 33 is the empty slot, so it has a name here too.
const char* const kSpeciesNames[kSpeciesCount + 1] = {
    "Largemouth Bass", "Smallmouth Bass",  "White Bass",        "Rainbow Trout",  "Northern Pike",
    "Chain Pickerel",  "White Crappie",    "Black Crappie",     "Hybrid Striper", "Channel Catfish",
    "Blue Catfish",    "Bluegill",         "Green Sunfish",     "Redeared Sunfish", "Flathead Catfish",
    "Pumpkinseed",     "Striped Bass",     "Walleye",           "Redbreast Sunfish", "White Catfish",
    "Yellow Perch",    "White Perch",      "Spotted Bass",      "Rock Bass",      "Sauger",
    "Muskellunge",     "Tiger Muskie",     "Brown Bullhead",    "Brown Trout",    "Atlantic Salmon",
    "Lake Trout",      "Lake Whitefish",   "Sacramento Perch",  "NOT_A_FISH",
};

// Values are positions in kCategoryNames: species 17, Walleye, has 2, which is "Perch". The empty
// slot at the end holds 0, the same number as "Black Bass", so a category alone doesn't tell a
// real fish from an empty slot.
const i32 kSpeciesCategory[kSpeciesCount + 1] = {
    0, 0, 6, 4, 1, 1, 5, 5, 6, 3, 3, 5, 5, 5, 3, 5, 6,
    2, 5, 3, 2, 2, 0, 5, 2, 1, 1, 3, 4, 4, 4, 4, 5, 0,
};

const char* const kCategoryNames[kCategoryCount] = {
    "Black Bass", "Pike", "Perch", "Catfish", "Trout", "Panfish", "White Bass",
};

// The first row reads as 3 to 10 pounds with a record of 22.2. There is no row for the empty slot,
// unlike the tables around it, so number 33 must not index this one.
const SpeciesRecord kSpeciesRecords[kSpeciesCount] = {
    {30, 100, 222}, {20, 60, 120},  {15, 30, 69},    {30, 80, 420},  {40, 200, 550}, {30, 60, 96},
    {10, 30, 53},   {10, 30, 50},   {30, 100, 241},  {60, 200, 580}, {70, 250, 1092}, {10, 25, 48},
    {5, 15, 21},    {10, 30, 51},   {70, 250, 912},  {10, 30, 40},   {80, 250, 598}, {30, 100, 250},
    {5, 10, 18},    {40, 100, 189}, {10, 25, 41},    {10, 30, 48},   {20, 50, 92},   {10, 20, 30},
    {20, 50, 88},   {60, 250, 675}, {40, 200, 511},  {20, 40, 58},   {30, 80, 400},  {80, 200, 790},
    {100, 250, 665}, {30, 80, 144}, {5, 15, 22},
};

// Real species run from 3 (Yellow Perch) to 10 (Brown Trout); the 0 belongs to the empty slot.
const i8 kSpeciesWariness[kSpeciesCount + 1] = {
    8, 7, 8, 7, 7, 4, 4, 4, 7, 5, 4, 4, 4, 6, 6, 5, 8,
    9, 6, 4, 3, 6, 7, 5, 9, 9, 5, 4, 10, 9, 8, 6, 7, 0,
};

// This is separate from the roam groups below: species 21 is in RoamGroup::kCover yet has cover
// kind 0 here, so neither can be derived from the other.
const i8 kSpeciesCoverKind[kSpeciesCount + 1] = {
    3, 3, 0, 0, 1, 1, 1, 1, 0, 0, 0, 1, 2, 1, 0, 1, 0,
    2, 1, 0, 2, 0, 2, 2, 2, 1, 1, 0, 0, 0, 0, 0, 1, 0,
};

// Rows per species for size classes 1, 2, 3: one file three times at scale
// 1, three files, or one file that grows in x and z (trout and catfish).
#define KV_SAME(f) {1.0f, 1.0f, 1.0f, f}, {1.0f, 1.0f, 1.0f, f}, {1.0f, 1.0f, 1.0f, f}
// Each of these macros must give exactly three rows in size-class order, because SpeciesShapeRow
// finds a species by multiplying by three.
#define KV_THREE(a, b, c) {1.0f, 1.0f, 1.0f, a}, {1.0f, 1.0f, 1.0f, b}, {1.0f, 1.0f, 1.0f, c}
#define KV_TROUT(f) {1.0f, 1.0f, 1.0f, f}, {1.15f, 1.0f, 1.15f, f}, {1.25f, 1.0f, 1.25f, f}
#define KV_CAT(f) {1.0f, 1.0f, 1.0f, f}, {1.2f, 1.0f, 1.2f, f}, {1.4f, 1.0f, 1.4f, f}
// The array's size is fixed, so leaving out a species would still compile: later species would
// shift up three rows and the last rows would have a null file.
const SpeciesShape kSpeciesShapes[kShapeRowCount] = {
    KV_THREE("largemth1.qvx", "largemth2.qvx", "largemth3.qvx"),
    KV_THREE("smllmth1.qvx", "smllmth2.qvx", "smllmth3.qvx"),
    KV_SAME("whitebass.qvx"),
    KV_TROUT("rainbowt.qvx"),
    KV_SAME("nthrnpke.qvx"),
    KV_SAME("chainpck.qvx"),
    KV_SAME("whitecrp.qvx"),
    KV_SAME("blackcrappie.qvx"),
    KV_THREE("whiterockb1.qvx", "whiterockb2.qvx", "whiterockb3.qvx"),
    KV_CAT("channelc.qvx"),
    KV_CAT("bluecat.qvx"),
    KV_SAME("bluegill.qvx"),
    KV_SAME("greensun.qvx"),
    KV_SAME("redear.qvx"),
    KV_CAT("flathead.qvx"),
    KV_SAME("pumpkin.qvx"),
    KV_THREE("striped1.qvx", "striped2.qvx", "striped3.qvx"),
    KV_SAME("walleye.qvx"),
    KV_SAME("redbreast.qvx"),
    KV_CAT("whitecat.qvx"),
    KV_SAME("yllwprch.qvx"),
    KV_SAME("whiteperch.qvx"),
    KV_THREE("spotted1.qvx", "spotted2.qvx", "spotted3.qvx"),
    KV_SAME("rockbass.qvx"),
    KV_SAME("sauger.qvx"),
    KV_SAME("musklnge.qvx"),
    KV_SAME("tigermsk.qvx"),
    KV_CAT("brwnbull.qvx"),
    KV_TROUT("brwntrt.qvx"),
    KV_TROUT("atsalmon.qvx"),
    KV_TROUT("lketrout.qvx"),
    KV_SAME("lkewhite.qvx"),
    KV_SAME("sacmntop.qvx"),
};
#undef KV_SAME
#undef KV_THREE
#undef KV_TROUT
#undef KV_CAT

const char* const kShadowNames[kShadowCount] = {
    "shadow.qvx",    "shadowMusk.qvx", "shadowWalleye.qvx",  "shadowCat.qvx",
    "shadowSlmn.qvx", "shadowSun.qvx", "shadowWhtBass.qvx",
};

namespace {

// Guards the tables with 33 rows; the next check also lets 33 through and suits those with 34
// entries. Using the looser one for weights or shapes would read past their end.
bool IsSpecies(i32 species) { return species >= 0 && species < kSpeciesCount; }
bool IsSpeciesOrEmpty(i32 species) { return species >= 0 && species <= kNotAFish; }

}  // namespace

// The empty slot yields "NOT_A_FISH", not null, so a non-null name doesn't prove a real fish.
const char* SpeciesName(i32 species) { return IsSpeciesOrEmpty(species) ? kSpeciesNames[species] : nullptr; }
i32 SpeciesCategory(i32 species) { return IsSpeciesOrEmpty(species) ? kSpeciesCategory[species] : 0; }
const char* CategoryName(i32 category) {
    return category >= 0 && category < kCategoryCount ? kCategoryNames[category] : nullptr;
}
SpeciesRecord SpeciesWeights(i32 species) { return IsSpecies(species) ? kSpeciesRecords[species] : SpeciesRecord{0, 0, 0}; }
i32 SpeciesWariness(i32 species) { return IsSpeciesOrEmpty(species) ? kSpeciesWariness[species] : 0; }
i32 SpeciesCoverKind(i32 species) { return IsSpeciesOrEmpty(species) ? kSpeciesCoverKind[species] : 0; }
// Size classes count from 1, hence the minus one: species 3 at class 2 is row 3 * 3 + 2 - 1 = 10,
// the trout model at 1.15. The highest valid pair, 32 and 3, gives row 98, the last. The pointer
// refers to the constant table and must not be freed.
const SpeciesShape* SpeciesShapeRow(i32 species, i32 sizeClass) {
    if (!IsSpecies(species) || sizeClass < 1 || sizeClass > kSizeClasses) return nullptr;
    return &kSpeciesShapes[species * kSizeClasses + sizeClass - 1];
}
const char* ShadowName(i32 shadow) { return shadow >= 0 && shadow < kShadowCount ? kShadowNames[shadow] : nullptr; }

// Chain Pickerel (5) shares the pike category but gets 0 here, so the category can't replace this
// test.
i32 StrikeClass(i32 species) {
    if (species == 4 || species == 26) return 1;
    if (species == 25) return 2;
    return 0;
}

// All 33 species are listed, so kNone comes back just for the empty slot and numbers out of range.
// A new species would silently fall there until it is added to a case.
RoamGroup SpeciesRoamGroup(i32 species) {
    switch (species) {
    case 0: case 1: case 4: case 5: case 6: case 7: case 11: case 12: case 13: case 15:
    case 17: case 18: case 20: case 21: case 22: case 23: case 24: case 25: case 26: case 32:
        return RoamGroup::kCover;
    case 2: case 3: case 8: case 16: case 28: case 29: case 30: case 31:
        return RoamGroup::kOpenWater;
    case 9: case 10: case 14: case 19: case 27:
        return RoamGroup::kBottom;
    default:
        return RoamGroup::kNone;
    }
}

bool SpeciesNeverJumps(i32 species) { return species == 17 || species == 24; }

// The split differs from the roam groups: species 0 and 4 both roam by cover but notice as kA and
// kD. Each species appears in exactly one case.
NoticeGroup SpeciesNoticeGroup(i32 species) {
    switch (species) {
    case 0: case 1: case 22:
        return NoticeGroup::kA;
    case 2: case 8: case 16:
        return NoticeGroup::kB;
    case 3: case 28: case 29: case 30: case 31:
        return NoticeGroup::kC;
    case 4: case 25: case 26:
        return NoticeGroup::kD;
    case 5: case 6: case 7: case 11: case 12: case 13: case 15: case 18: case 20: case 21: case 23: case 32:
        return NoticeGroup::kE;
    case 9: case 10: case 14: case 19: case 27:
        return NoticeGroup::kF;
    case 17: case 24:
        return NoticeGroup::kG;
    default:
        return NoticeGroup::kNone;
    }
}

// Finer than the notice groups in places: the fish of kE are divided here among chain pickerel,
// crappie, sunfish and perch. Spotted Bass (22) stands apart from the other black bass, while 8
// and 16 join them.
DepthGroup SpeciesDepthGroup(i32 species) {
    switch (species) {
    case 0: case 1: case 8: case 16: return DepthGroup::kBassType;
    case 2: return DepthGroup::kWhiteBass;
    case 3: case 28: case 29: case 30: case 31: return DepthGroup::kTroutType;
    case 4: case 25: case 26: return DepthGroup::kPikeType;
    case 5: return DepthGroup::kChainPickerel;
    case 6: case 7: return DepthGroup::kCrappie;
    case 9: case 10: case 14: case 19: case 27: return DepthGroup::kCatfish;
    case 11: case 12: case 13: case 15: case 18: case 23: case 32: return DepthGroup::kSunfish;
    case 17: case 24: return DepthGroup::kWalleye;
    case 20: case 21: return DepthGroup::kPerch;
    case 22: return DepthGroup::kSpottedBass;
    default: return DepthGroup::kNone;
    }
}

// Always writes the whole struct, so out must not be null. For the empty slot or a number out of
// range the weights and the category are all 0.
void LookUpLakeSpecies(i32 species, LakeSpeciesWeights* out) {
    const SpeciesRecord w = SpeciesWeights(species);
    *out = LakeSpeciesWeights{w.lower, w.upper, w.record, SpeciesCategory(species)};
}

}  // namespace fishing
