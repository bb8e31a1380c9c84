// The lake record: one lake's names, volume, water levels, season rows,
// fish species, tournament holes, start points and playable rectangle, read
// from and written to its enciphered ".LAK" file; the table of playable
// rectangles the writer stores, and the lake-conditions snapshot.
#pragma once

#include "base/hooktable.h"
#include "platform/basetypes.h"
#include "world/worldconstants.h"
#include "app/gamehooks.h"

// One fish species of a lake (12 bytes in the file).
struct LakeSpeciesSlot {
    i32 species = world::kNoSpecies;  // 0..32; kNoSpecies: empty slot
    i16 recordWeight = 0;             // tenths of a pound
    i16 maxWeight = 0;
    i16 typicalWeight = 0;
    i16 abundance = 0;  // percent
    bool operator==(const LakeSpeciesSlot&) const = default;
};

// A hole point (x, y, heading in degrees) or a start point (x, y, heading).
struct LakePoint {
    i32 x = 0;
    i32 y = 0;
    i32 heading = 0;
    bool operator==(const LakePoint&) const = default;
};

// One season's second row (44 bytes in the file), offsets as in worldconstants.h.
struct LakeSeasonRowB {
    f32 depth = 0;           // the season's fish depth limit, metres
    u32 carried4 = 0;
    f32 levelHigh = 0;       // metres
    f32 levelLow = 0;
    f32 levelPeriod = 0;     // days
    f32 storms = 0;          // storm days, rain days and days of the weather pick
    f32 rains = 0;
    f32 days = 0;
    u32 clarityLow = 0;      // water clarity bounds
    u32 carried36 = 0;
    u32 clarityHigh = 0;
    bool operator==(const LakeSeasonRowB&) const = default;
};

// The record's fields, plain data; strings are NUL-terminated.
struct LakeRecord {
    u16 version = 0;
    char displayName[world::kLakeDisplayNameMax + 1] = {};
    char description[world::kLakeDescriptionMax + 1] = {};
    f32 baseWaterLevel = 0;  // metres
    char volumeName[world::kLakeVolumeNameMax + 1] = {};  // engine volume, without ".vol"; empty: none
    f32 outboardClockRate = 0;
    f32 referenceHeight = 0;
    f32 travelDistanceFactor = 0;
    i16 seasonRowsA[world::kLakeSeasons][world::kSeasonRowAWords] = {};  // spring, summer, fall, winter
    LakeSeasonRowB seasonRowsB[world::kLakeSeasons] = {};
    LakeSpeciesSlot species[world::kLakeSpeciesSlots] = {};
    u32 holeCount = 0;  // hole points kept, 0..kLakeHoleMax
    LakePoint holes[world::kLakeHoleMax] = {};
    u32 lakeId = 0;
    u32 winterAllowed = 0;  // 0: no winter on this lake
    i32 listOrderKey = 0;
    i32 origin[world::kLakeOriginWords] = {};
    u32 startCount = 0;  // start points kept, 0..kLakeStartMax; the first is the boat's default start
    LakePoint starts[world::kLakeStartMax] = {};
    f32 bounds[4] = {world::kLakeNoBound, world::kLakeNoBound, world::kLakeNoBound,
                     world::kLakeNoBound};  // x0, y0, x1, y1; -1: the lake's edge
};

class LakeData : public LakeRecord {
public:
    LakeData() = default;
    virtual ~LakeData() = default;

    // Reads the record from the name with its extension replaced by ".LAK"
    // (directory or "volume|" prefix kept); a null name reads the current
    // lake's (world::LakeName), and fails when there is none. False for
    // a missing file or chunk and for a bad record (short, a string without
    // its NUL, a version outside 1..6, a count beyond the data): the record
    // is then unchanged. A check word that does not match keeps the fields,
    // marks lakeId kLakeCorruptedId, logs the file's name and posts
    // kLakeCorruptedMessage to the main window; that read returns true.
    virtual bool Read(const char* name);
    // Writes the record as version 6 to the name with ".LAK" (as Read names
    // it). The bounds written are the BoundsOverride row of the display name,
    // else all -1, and become the record's. False when the name is null or
    // empty, a string does not fit its field, or a write, the chunk's end or
    // the close fails.
    virtual bool Write(const char* name);
    // True when a fresh read of the current lake's record succeeds and its
    // first species slot equals this record's.
    virtual bool MatchesLakeFile();
};

// The playable rectangle the writer stores for a lake, by display name.
struct BoundsOverride {
    const char* lake;
    f32 bounds[4];  // x0, y0, x1, y1; -1: none
};
inline constexpr u32 kBoundsOverrideCount = 22;
extern const BoundsOverride kBoundsOverrides[kBoundsOverrideCount];
// The row of that display name (compared without regard to case); null when
// none or for null.
const BoundsOverride* FindBoundsOverride(const char* displayName);

// What the record generator of old records reads of the species table.
struct LakeSpeciesWeights {
    i16 lower = 0;   // lower and upper bound of the usual weight, tenths of a pound
    i16 upper = 0;
    i16 record = 0;
    i32 family = 1;  // family 0 gets abundance 100
};
// What the record generator asks of the fishing layer's species table: fills
// out for a species 0..32 (never installed: all-zero weights of family 1).
struct LakeSpeciesHooks {
    void (*LookUp)(i32 species, LakeSpeciesWeights* out) =
        KV_HOOK_REQUIRED(LakeSpeciesHooks, LookUp, [](i32, LakeSpeciesWeights* out) { *out = LakeSpeciesWeights{}; });
};
extern LakeSpeciesHooks gLakeSpeciesHooks;
// The generated records take the lake ids from the start of the list again (tests).
void ResetGeneratedLakeIds();

// The current lake's record (not owned; null when no lake is loaded), which
// the game shell's corrupted-record watch reads (its lake id).
void SetCurrentLakeData(LakeData* record);
LakeData* CurrentLakeData();

// A snapshot of the current lake's conditions (26 u32 words, 104 bytes) as
// the conditions screen and the network exchange it.
struct LakeConditions {
    u32 clock[10];       // the lake clock's first words
    u32 timeOfDay[4];    // hour, minute, second, millisecond
    u32 season;          // 0..3
    u32 clarity;         // 0..4
    u32 airTemperature;  // low half the air temperature (i16), high half its companion
    u32 airWords;        // the next two weather i16
    u32 waterTemperature;  // low half the water temperature (i16), high half its companion
    u32 waterWords;      // the next two weather i16
    u32 windDirection;
    u32 zero;            // always 0
    u32 weatherWord;     // one further weather word
    u32 weatherType;     // 0..7
    u32 windType;        // 0..4
    f32 waterLevel;      // metres
};
static_assert(sizeof(LakeConditions) == 104);
