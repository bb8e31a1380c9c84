// The fixed table of the 33 fish species: names, tournament categories,
// weights, wariness, cover kind, shapes and shadows, and the behavioural
// groups the fish behaviour, the population and the habitat rule sort them by.
#pragma once

#include "platform/basetypes.h"
#include "world/worldconstants.h"

struct LakeSpeciesWeights;

namespace fishing {

inline constexpr i32 kSpeciesCount = 33;                 // species 0..32
inline constexpr i32 kNotAFish = world::kNoSpecies;      // 33: an empty slot
inline constexpr i32 kCategoryCount = 7;
inline constexpr i32 kShadowCount = 7;
inline constexpr i32 kSizeClasses = 3;                   // size classes 1..3
inline constexpr i32 kShapeRowCount = kSpeciesCount * kSizeClasses;

// The usual weight range and the record of a species, tenths of a pound.
struct SpeciesRecord {
    i16 lower;
    i16 upper;
    i16 record;
};

// One shape row: the scale of the model on each axis and its file.
struct SpeciesShape {
    f32 scaleX, scaleY, scaleZ;
    const char* file;
};

// The tables themselves, indexed by species (34 entries include "NOT_A_FISH").
extern const char* const kSpeciesNames[kSpeciesCount + 1];
extern const i32 kSpeciesCategory[kSpeciesCount + 1];
extern const char* const kCategoryNames[kCategoryCount];
extern const SpeciesRecord kSpeciesRecords[kSpeciesCount];
extern const i8 kSpeciesWariness[kSpeciesCount + 1];   // 0..10
extern const i8 kSpeciesCoverKind[kSpeciesCount + 1];  // 0 none, 1 flagged, 2 unflagged, 3 any
extern const SpeciesShape kSpeciesShapes[kShapeRowCount];
extern const char* const kShadowNames[kShadowCount];

// Checked look-ups. Outside the table's range: the name, category name,
// shape and shadow are null, the record all zero, the numbers 0.
const char* SpeciesName(i32 species);          // 0..33
i32 SpeciesCategory(i32 species);              // 0..33
const char* CategoryName(i32 category);        // 0..6
SpeciesRecord SpeciesWeights(i32 species);     // 0..32
i32 SpeciesWariness(i32 species);              // 0..33
i32 SpeciesCoverKind(i32 species);             // 0..33
const SpeciesShape* SpeciesShapeRow(i32 species, i32 sizeClass);  // 0..32, size class 1..3
const char* ShadowName(i32 shadow);            // 0..6

// How a species follows and strikes: 1 Northern Pike and Tiger Muskie,
// 2 Muskellunge, 0 every other value.
i32 StrikeClass(i32 species);

enum class RoamGroup { kNone, kCover, kOpenWater, kBottom };
RoamGroup SpeciesRoamGroup(i32 species);

// Walleye and Sauger never jump (nor does any fish of type 3).
bool SpeciesNeverJumps(i32 species);

// How the lure's events raise a species' interest (A..G); kNone outside 0..32.
enum class NoticeGroup { kNone, kA, kB, kC, kD, kE, kF, kG };
NoticeGroup SpeciesNoticeGroup(i32 species);

// Where a species starts in the water column; species outside the listed
// ones (kNone) use the trout rule.
enum class DepthGroup {
    kNone,
    kBassType,
    kWhiteBass,
    kTroutType,
    kPikeType,
    kChainPickerel,
    kCrappie,
    kCatfish,
    kSunfish,
    kWalleye,
    kPerch,
    kSpottedBass,
};
DepthGroup SpeciesDepthGroup(i32 species);

// The species weights and category the lake record's generator of old
// records asks for.
void LookUpLakeSpecies(i32 species, ::LakeSpeciesWeights* out);

}  // namespace fishing
