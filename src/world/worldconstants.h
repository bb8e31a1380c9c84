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
inline constexpr u16 kLakeVersionSeasons = 3;  // the season rows stored from this version on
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

// ---- precipitation (rain and snow around the camera) -------------------------
inline constexpr i32 kPrecipitationNone = -1;  // kind before the first choice
inline constexpr i32 kPrecipitationRain = 0;
inline constexpr i32 kPrecipitationSnow = 1;
inline constexpr u32 kPrecipitationParticles = 2048;  // records in the field, alive or not
inline constexpr f32 kPrecipitationHalfSize = 60.0f;      // metres: new particles within +-this of the camera
inline constexpr f32 kPrecipitationReachSquared = 3600.0f;  // square metres: farther particles are recycled
inline constexpr f32 kPrecipitationNearDistance = 10.0f;  // metres along the view: nearer is not drawn
inline constexpr f32 kPrecipitationPull = 0.95f;  // a recycled particle keeps this share of its offset
inline constexpr u32 kPrecipitationPhases = 8;    // frames between two recycling checks of one particle
// Density per unit of the weather's intensity (capped at 1.0).
inline constexpr f32 kRainDensityScale = 1.25f;
inline constexpr f32 kSnowDensityScale = 2.0f;
// Particle size (metres), fall speed (metres per second, z) and colour.
inline constexpr f32 kRainSize = 0.02f;
inline constexpr f32 kSnowSize = 0.07f;
inline constexpr f32 kRainFallSpeed = -25.0f;
inline constexpr f32 kSnowFallSpeed = -3.5f;
inline constexpr u8 kRainColour[3] = {140, 140, 140};
inline constexpr u8 kSnowColour[3] = {255, 255, 255};
// A rain streak is this many times its size tall in the view test and the drawing.
inline constexpr f32 kRainStreakFactor = 10.0f;
// Snowflakes beyond this view depth (metres) are drawn as one triangle.
inline constexpr f32 kSnowFarDepth = 30.0f;
// The wind reaches the precipitation every frame but moves no particle:
// rain and snow fall straight down (the horizontal drift stays 0).

// ---- weather, wind and water temperature -----------------------------------
// A fog row holds eleven values, in this order (metres for distances):
//   visibility: the farthest the view reaches (0..1e6);
//   fog near, fog far: the haze starts at near and is complete at far;
//   limit pair A, low and high (0..1): ClampA. The high value is the row's
//     grey level (the scene light's colour, three equal components); the low
//     value is the least light a lit surface keeps;
//   limit pair B, low and high (0..1): ClampB. The high value is the row's
//     ambient level (the 3D buffer's ambient colour); the low value its floor;
//   the fog value (0..3) the water pass hands to the device;
//   the haze colour red, green, blue (0..1).
inline constexpr u32 kFogValueCount = 11;
inline constexpr u32 kFogVisibility = 0, kFogNear = 1, kFogFar = 2;
inline constexpr u32 kFogLimitALow = 3, kFogLimitAHigh = 4, kFogLimitBLow = 5, kFogLimitBHigh = 6;
inline constexpr u32 kFogDeviceValue = 7;
inline constexpr u32 kFogRed = 8, kFogGreen = 9, kFogBlue = 10;
inline constexpr u32 kFogClarities = 5;  // rows per sky set: water clarity 0 (clearest) .. 4
inline constexpr u32 kFogSkySets = 3;    // clear, cloudy, overcast
inline constexpr u32 kFogRowCount = kFogClarities * kFogSkySets;

// Above the water: a few hundred metres of haze in clear weather, closing in
// under cloud and overcast and, a little, over murkier water.
inline constexpr f32 kAboveWaterFog[kFogRowCount][kFogValueCount] = {
    {600.0f, 350.0f, 600.0f, 0.2f, 1.0f, 0.3f, 0.6f, 1.0f, 0.7f, 0.78f, 0.88f},  // clear, clarity 0
    {580.0f, 330.0f, 580.0f, 0.2f, 1.0f, 0.3f, 0.6f, 1.0f, 0.7f, 0.78f, 0.88f},  // clear, clarity 1
    {560.0f, 310.0f, 560.0f, 0.2f, 1.0f, 0.3f, 0.6f, 1.0f, 0.7f, 0.78f, 0.88f},  // clear, clarity 2
    {540.0f, 290.0f, 540.0f, 0.2f, 1.0f, 0.3f, 0.6f, 1.0f, 0.7f, 0.78f, 0.88f},  // clear, clarity 3
    {520.0f, 270.0f, 520.0f, 0.2f, 1.0f, 0.3f, 0.6f, 1.0f, 0.7f, 0.78f, 0.88f},  // clear, clarity 4
    {480.0f, 250.0f, 480.0f, 0.2f, 0.8f, 0.35f, 0.55f, 1.0f, 0.66f, 0.68f, 0.72f},  // cloudy, clarity 0
    {465.0f, 235.0f, 465.0f, 0.2f, 0.8f, 0.35f, 0.55f, 1.0f, 0.66f, 0.68f, 0.72f},  // cloudy, clarity 1
    {450.0f, 220.0f, 450.0f, 0.2f, 0.8f, 0.35f, 0.55f, 1.0f, 0.66f, 0.68f, 0.72f},  // cloudy, clarity 2
    {435.0f, 205.0f, 435.0f, 0.2f, 0.8f, 0.35f, 0.55f, 1.0f, 0.66f, 0.68f, 0.72f},  // cloudy, clarity 3
    {420.0f, 190.0f, 420.0f, 0.2f, 0.8f, 0.35f, 0.55f, 1.0f, 0.66f, 0.68f, 0.72f},  // cloudy, clarity 4
    {360.0f, 150.0f, 360.0f, 0.15f, 0.6f, 0.35f, 0.5f, 1.0f, 0.5f, 0.52f, 0.55f},  // overcast, clarity 0
    {350.0f, 140.0f, 350.0f, 0.15f, 0.6f, 0.35f, 0.5f, 1.0f, 0.5f, 0.52f, 0.55f},  // overcast, clarity 1
    {340.0f, 130.0f, 340.0f, 0.15f, 0.6f, 0.35f, 0.5f, 1.0f, 0.5f, 0.52f, 0.55f},  // overcast, clarity 2
    {330.0f, 120.0f, 330.0f, 0.15f, 0.6f, 0.35f, 0.5f, 1.0f, 0.5f, 0.52f, 0.55f},  // overcast, clarity 3
    {320.0f, 110.0f, 320.0f, 0.15f, 0.6f, 0.35f, 0.5f, 1.0f, 0.5f, 0.52f, 0.55f},  // overcast, clarity 4
};

// Below the water: about 40 m in clear water down to 11 m in the murkiest,
// so that the bottom, the weeds and the fish round the lure show and fade
// with distance; greener and darker as the clarity drops and under a
// heavier sky.
inline constexpr f32 kBelowWaterFog[kFogRowCount][kFogValueCount] = {
    {40.0f, 6.0f, 40.0f, 0.1f, 0.6f, 0.2f, 0.4f, 2.0f, 0.2f, 0.4f, 0.45f},      // clear, clarity 0
    {29.0f, 4.3f, 29.0f, 0.1f, 0.5f, 0.2f, 0.4f, 2.0f, 0.18f, 0.38f, 0.35f},    // clear, clarity 1
    {21.0f, 3.1f, 21.0f, 0.1f, 0.4f, 0.2f, 0.4f, 2.0f, 0.16f, 0.34f, 0.26f},    // clear, clarity 2
    {15.0f, 2.2f, 15.0f, 0.1f, 0.3f, 0.2f, 0.4f, 2.0f, 0.14f, 0.28f, 0.18f},    // clear, clarity 3
    {11.0f, 1.6f, 11.0f, 0.1f, 0.2f, 0.2f, 0.4f, 2.0f, 0.12f, 0.22f, 0.12f},    // clear, clarity 4
    {36.0f, 5.4f, 36.0f, 0.1f, 0.51f, 0.2f, 0.34f, 2.0f, 0.17f, 0.34f, 0.38f},  // cloudy, clarity 0
    {26.0f, 3.9f, 26.0f, 0.1f, 0.42f, 0.2f, 0.34f, 2.0f, 0.15f, 0.32f, 0.3f},   // cloudy, clarity 1
    {19.0f, 2.8f, 19.0f, 0.1f, 0.34f, 0.2f, 0.34f, 2.0f, 0.14f, 0.29f, 0.22f},  // cloudy, clarity 2
    {13.5f, 2.0f, 13.5f, 0.1f, 0.26f, 0.2f, 0.34f, 2.0f, 0.12f, 0.24f, 0.15f},  // cloudy, clarity 3
    {9.9f, 1.4f, 9.9f, 0.1f, 0.17f, 0.2f, 0.34f, 2.0f, 0.1f, 0.19f, 0.1f},      // cloudy, clarity 4
    {32.0f, 4.8f, 32.0f, 0.1f, 0.42f, 0.2f, 0.28f, 2.0f, 0.14f, 0.28f, 0.32f},  // overcast, clarity 0
    {23.2f, 3.4f, 23.2f, 0.1f, 0.35f, 0.2f, 0.28f, 2.0f, 0.13f, 0.27f, 0.24f},  // overcast, clarity 1
    {16.8f, 2.5f, 16.8f, 0.1f, 0.28f, 0.2f, 0.28f, 2.0f, 0.11f, 0.24f, 0.18f},  // overcast, clarity 2
    {12.0f, 1.8f, 12.0f, 0.1f, 0.21f, 0.2f, 0.28f, 2.0f, 0.1f, 0.2f, 0.13f},    // overcast, clarity 3
    {8.8f, 1.3f, 8.8f, 0.1f, 0.14f, 0.2f, 0.28f, 2.0f, 0.08f, 0.15f, 0.08f},    // overcast, clarity 4
};

// The host's queue of weather records for the other players, bytes.
inline constexpr u32 kWeatherNetQueueBytes = 1024;
// Durations (seconds) a received sky or precipitation record may carry; the
// host sends 10..60 s skies and 5..3600 s precipitation changes, and a
// near-zero time would make the rates overflow.
inline constexpr f32 kWeatherNetDurationMin = 0.01f, kWeatherNetDurationMax = 86400.0f;
// The saved-game chunk: its version and its exact size in bytes.
inline constexpr u32 kWeatherChunkVersion = 1;
inline constexpr u32 kWeatherChunkBytes = 118;
// Saved clock years outside this range mark a damaged chunk.
inline constexpr i32 kWeatherClockYearMin = 1, kWeatherClockYearMax = 9999;

// ---- scene objects and their passes ------------------------------------------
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
