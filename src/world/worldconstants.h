// Values of the lake world that the record layout and its readers agree on:
// the lake record's sizes, versions and key, and the meaning this program
// gives to the record's words that carry lake-wide settings.
#pragma once

#include "platform/basetypes.h"

namespace world {

// ---- the lake record file (".LAK") -----------------------------------------
inline constexpr u32 kLakeCipherKey = 0x4C414B45u;  // the enciphered file's key for every lake record
inline constexpr char kLakeChunkTag[] = "LAK:";
inline constexpr char kLakeExtension[] = ".LAK";
inline constexpr u16 kLakeVersion = 6;        // the version written
inline constexpr u16 kLakeOldestVersion = 1;  // the oldest version read
inline constexpr u16 kLakeVersionNames = 2;   // display name and description from this version on
inline constexpr u16 kLakeVersionOwnSpecies = 3;  // below it the species slots are generated
inline constexpr u16 kLakeVersionCounts = 4;  // hole and start counts stored from this version on
inline constexpr u16 kLakeVersionAllSlots = 5;  // 18 species slots from this version on (16 before)
inline constexpr u16 kLakeVersionBounds = 6;  // the playable rectangle stored from this version on

// String fields: at most this many bytes in the file, the terminating NUL
// included; a field without its NUL within that many bytes is a bad record.
inline constexpr i32 kLakeDisplayNameMax = 32;
inline constexpr i32 kLakeDescriptionMax = 64;
inline constexpr i32 kLakeVolumeNameMax = 32;

inline constexpr u32 kLakeSeasons = 4;  // spring, summer, fall, winter
inline constexpr u32 kSeasonRowAWords = 12;  // i16 per season
inline constexpr u32 kSeasonRowBBytes = 44;
inline constexpr u32 kLakeSpeciesSlots = 18;
inline constexpr u32 kLakeSpeciesSlotsOld = 16;  // below kLakeVersionAllSlots
inline constexpr u32 kLakeSpeciesSlotBytes = 12;
inline constexpr u32 kLakePointBytes = 12;
inline constexpr u32 kLakeHoleMax = 50;     // hole points kept; also the fixed count before version 4
inline constexpr u32 kLakeStartMax = 100;   // start points kept
// Before version 4 the start points are a fixed block of this many entries
// after the six words (entries whose x and y are both 0 are unused).
inline constexpr u32 kLakeStartsOld = 10;
inline constexpr f32 kLakeNoBound = -1.0f;  // a bound at the lake's edge

// A record whose check word did not match: its lake id becomes this mark,
// and the main window is sent kLakeCorruptedMessage (WM_USER + 124).
inline constexpr u32 kLakeCorruptedId = 1234321;
inline constexpr u32 kLakeCorruptedMessage = 0x47C;

// Species indices (0..32); kNoSpecies marks an empty slot.
inline constexpr i32 kSpeciesCount = 33;
inline constexpr i32 kNoSpecies = 33;

// ---- season row A: twelve i16 per season ------------------------------------
inline constexpr u32 kRowAAir = 0, kRowAAirLow = 1, kRowAAirHigh = 2;
inline constexpr u32 kRowAWindLimit = 4, kRowAWindDirection = 5;  // wind direction in degrees
inline constexpr u32 kRowAWater = 8, kRowAWaterLow = 9, kRowAWaterHigh = 10;
// Words 3, 6, 7 and 11 are carried unchanged.

// ---- season row B: 44 bytes per season, eleven 4-byte fields ---------------
// Byte 0: the season's fish depth limit (f32, metres): the fish keep above
// it; a value of 3.0 or less, or above 20.0, counts as no limit of its own.
inline constexpr u32 kRowBDepth = 0;
inline constexpr u32 kRowBLevelHigh = 8, kRowBLevelLow = 12, kRowBLevelPeriod = 16;  // f32; period in days
inline constexpr u32 kRowBStorms = 20, kRowBRains = 24, kRowBDays = 28;             // f32
inline constexpr u32 kRowBClarityLow = 32, kRowBClarityHigh = 40;                   // u32, water clarity bounds
// Bytes 4 and 36 (u32 each) are carried unchanged.

// ---- the record's lake-wide words --------------------------------------------
// The three words (12 bytes after the volume name), all f32:
//   outboard clock rate: lake-clock scale while the outboard motor runs (the
//     boat uses 0.75 of it); a plausible lake has 30..120;
//   reference height: the height in metres the navigation map's depth
//     shading starts from;
//   travel distance factor: miles of travel between lakes per map unit.
// The one word (after winterAllowed): the list order key (i32), the lake's
// place in the lake list (lower first).
// The six words: the lake's origin, the position of its centre, as i32
// north minutes, north seconds, north degrees, west minutes, west seconds,
// west degrees.
inline constexpr u32 kLakeOriginWords = 6;

// ---- records below version 3: generated species -------------------------------
inline constexpr u32 kGeneratedSlotsMax = 17;  // random mod 17 + 1 slots ...
inline constexpr u32 kGeneratedSlotsMin = 3;   // ... but at least 3
inline constexpr u32 kGeneratedSpeciesTries = 1000;
inline constexpr i16 kFamilyZeroAbundance = 100;
// Lake ids handed to generated records in turn; kGeneratedLakeIdAfter once
// the list is used up.
inline constexpr u32 kGeneratedLakeIds[33] = {6800,  6000,  7400,  4300,  8000,  4750,  13000, 4000,  10000,
                                              12000, 2000,  7000,  4700,  12500, 1000,  9000,  11000, 5000,
                                              3000,  6200,  4500,  10000, 20000, 20001, 20002, 20003, 20004,
                                              20005, 20006, 20007, 20008, 20009, 20010};
inline constexpr u32 kGeneratedLakeIdAfter = 50000;

// ---- scene objects and their passes ----------------------------------------------------
inline constexpr u16 kDeferredGrowStep = 5;      // DeferredObjects grows by this many entries
inline constexpr i32 kSortedFromPriority = 9;    // from this priority on a list ascends by priority
inline constexpr f32 kStartVisibleDistance = 250.0f;  // metres, before the lake sets its own
inline constexpr f32 kLargeObjectRadius = 40.0f;  // metres: no view test; plane distance for flat pieces
inline constexpr f32 kUnderwaterOnlyReach = 45.0f;  // metres: underwater-only objects seen from above
inline constexpr f32 kObjectDetailBias = 0.85f;  // level-of-detail bias of every object drawn
inline constexpr f32 kLargeObjectFogCap = 0.95f;  // fog of large objects with the camera under water
inline constexpr u32 kObjectHazeMode = 16;       // haze mode: the value handed per object
inline constexpr u32 kChatLineControlId = 15000;  // the multiplayer chat line's interface control
inline constexpr i32 kProbeBoxesForDistance = 3;  // a probe draw giving this many boxes measures the distance
// The underwater fade plane: this far below the water level (ten feet),
// spanned by points this far (metres) from the camera.
inline constexpr f32 kUnderwaterFadeDepth = 3.048f;
inline constexpr f32 kFadePlaneSpan = 20.0f;
// Rocking: amplitude (radians) x the water's sine x 0.5; a new share is
// drawn while |sine| is below the midpoint band.
inline constexpr f32 kRockAmplitude = 0.125f;
inline constexpr f32 kRockMidpointBand = 0.01f;

}  // namespace world
