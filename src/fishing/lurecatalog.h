// The lure catalogue: the fixed tables of the 36 lure models in six families,
// the nine trailers, the six rigs, the three sizes and every colour variant;
// how a lure and a trailer are numbered (LureId, TrailerId) and which menu
// commands choose them; the "&Lures" menu's item states; and the hooks through
// which the catalogue reaches the lure's builder and the tackle box.
#pragma once

#include "base/hooktable.h"
#include "platform/basetypes.h"

namespace fishing {

// ---- sizes of the tables ----------------------------------------------------------------

inline constexpr i32 kLureFamilyCount = 6;
inline constexpr i32 kLureModelCount = 36;
inline constexpr i32 kTrailerCount = 9;
inline constexpr i32 kRigCount = 6;
inline constexpr i32 kLureSizeCount = 3;
inline constexpr i32 kSoftBaitFamily = 3;
inline constexpr i32 kFirstSoftBait = 14;  // the allowed-rig table's first row
inline constexpr i32 kSoftBaitCount = 12;
// Rows of the length, colour-count and colour tables: the models, then the
// trailers (trailer t at row kLureModelCount + t - 1).
inline constexpr i32 kLureTableRows = kLureModelCount + kTrailerCount;
inline constexpr i32 kMaxColourVariants = 10;
inline constexpr i32 kColourIndexCount = 30;  // colour indices 0..29
inline constexpr i32 kLureNameSize = 12;      // every name is a char[12]

// LureIds run 0..kLastLureId, TrailerIds 1..kLastTrailerId (0: no trailer).
inline constexpr i32 kLastLureId = 317;
inline constexpr i32 kLastTrailerId = 75;
inline constexpr i32 kNoLureId = -1;       // the INI's "none stored"
inline constexpr i32 kDefaultLureId = 285;  // "spntan" colour 3, "Silver"
inline constexpr i32 kIdBaseSentinel = 1000;  // ends both id base tables
inline constexpr f32 kMetresPerInch = 0.0254f;

// ---- program-menu commands -------------------------------------------------------------

inline constexpr u32 kLureModelCommand = 60000;    // + 100 x model + colour
inline constexpr u32 kLureTrailerCommand = 63600;  // + 100 x (trailer - 1) + colour
inline constexpr u32 kLureCommandStride = 100;
inline constexpr u32 kNoTrailerCommand = 64900;
inline constexpr u32 kLureRigCommand = 65000;   // + rig - 1
inline constexpr u32 kLureSizeCommand = 65010;  // + size
inline constexpr u32 kRattleCommand = 65015;
inline constexpr u32 kLastLureCommand = 65015;

// Positions in the program menu: "&Lures" is its item 7; inside it the six
// family pop-ups come first, then these.
inline constexpr i32 kLuresMenuPosition = 7;
inline constexpr i32 kRattleSeparatorPosition = 6;
inline constexpr i32 kRattlePosition = 7;
inline constexpr i32 kSizeSeparatorPosition = 8;
inline constexpr i32 kSizePosition = 9;
inline constexpr i32 kRigSeparatorPosition = 10;
inline constexpr i32 kRigPosition = 11;
inline constexpr i32 kTrailerSeparatorPosition = 12;
inline constexpr i32 kTrailerPosition = 13;
// The flag that greys (hides) a "&Lures" item; enabling clears it.
inline constexpr u32 kLureMenuGreyFlag = 0x1000;

// The tackle box's rig buttons, kept in the INI as "RigState".
inline constexpr i32 kFirstRigState = 26642;
inline constexpr i32 kLastRigState = 26647;

// ---- the tables ------------------------------------------------------------------------

struct LureCatalog {
    // Families 0..5: their names in the program menu.
    static const char kFamilyNames[kLureFamilyCount][kLureNameSize];

    // Per model: the stem of its shape files, its menu label, its item
    // position inside its family's pop-up.
    static const char kModelCodes[kLureModelCount][kLureNameSize];
    static const char* const kModelLabels[kLureModelCount];
    static const u8 kModelPositions[kLureModelCount];

    // Per row (models, then trailers): length in inches for Small, Medium
    // and Large, and the number of colour variants.
    static const i32 kLengths[kLureTableRows][kLureSizeCount];
    static const u8 kColourCounts[kLureTableRows];

    // First LureId of each model, then the sentinel 1000.
    static const i32 kLureIdBases[kLureModelCount + 1];

    // The models that offer "Rattle", "Size" and "Trailer"; each list ends
    // with -1.
    static const i8 kRattleModels[];
    static const i8 kSizeModels[];
    static const i8 kTrailerModels[];

    // Trailers 1..9 at index trailer - 1: shape stem and menu label; their
    // first TrailerIds, then the sentinel 1000.
    static const char kTrailerCodes[kTrailerCount][kLureNameSize];
    static const char* const kTrailerLabels[kTrailerCount];
    static const i32 kTrailerIdBases[kTrailerCount + 1];

    // Rigs 1..6 at index rig - 1: shape name and menu label; rig shape length
    // in inches by rig number (0, no rig, is 0.0).
    static const char kRigNames[kRigCount][kLureNameSize];
    static const char* const kRigLabels[kRigCount];
    static const f32 kRigLengths[kRigCount + 1];
    // Rigs a soft bait may use: row model - 14, column rig - 1; 1 allowed.
    static const u8 kAllowedRigs[kSoftBaitCount][kRigCount];

    static const char* const kSizeLabels[kLureSizeCount];

    // Per row and variant: the main and second colour indices (0..29; 0/0
    // beyond a row's colour count) and the colour's menu label (null there).
    static const i32 kMainColours[kLureTableRows][kMaxColourVariants];
    static const i32 kSecondColours[kLureTableRows][kMaxColourVariants];
    static const char* const kColourNames[kLureTableRows][kMaxColourVariants];
};

// ---- lookups ---------------------------------------------------------------------------

// The family of a model: 0 below 5, 1 below 12, 2 below 14, 3 below 26, 4 up
// to 29, 5 from 30.
i32 GetLureFamily(i32 model);

// Whether the model is in one of the -1-ended model lists above.
bool LureModelInList(const i8* list, i32 model);
// Whether a soft bait may use the rig (false for other models and rig 0).
bool LureRigAllowed(i32 model, i32 rig);

// LureId of a model's colour variant (base + colour; no range check).
i32 LureIdOf(i32 model, i32 colour);
// Model and colour of a LureId: the last model whose base is not above the id.
// False for ids outside 0..317 (outputs untouched).
bool LureIdToModel(i32 lureId, i32* model, i32* colour);
// TrailerId of a trailer's colour variant; 0 for trailer 0.
i32 TrailerIdOf(i32 trailer, i32 colour);
// Trailer 1..9 and colour of a TrailerId 1..75; TrailerId 0 gives trailer 0,
// colour 0. False for ids outside 0..75 (outputs untouched).
bool TrailerIdToTrailer(i32 trailerId, i32* trailer, i32* colour);

// The menu command that chooses a model's colour, or puts a trailer (1..9)
// of a colour on the lure.
u32 LureModelCommandOf(i32 model, i32 colour);
u32 LureTrailerCommandOf(i32 trailer, i32 colour);

// A random model (GetRandom mod 36) and a random variant of it (GetRandom mod
// its colour count); the colour given back is that variant's main colour.
void PickRandomLureColour(i32* model, i32* colour);

// ---- the lure's settings and menu ------------------------------------------------------

// Lure::LoadSettings (the lure settings at lake entry and from the tackle box).
void ReloadLureSettings();

// Sets the "&Lures" pop-up of the program menu for the current lure's model
// (nothing without a lure): "Rattle", "Size", "Rig" (and each rig inside it)
// and "Trailer", each with the separator before it, are enabled or greyed by
// the model's lists; applies the size command 65010 and, for a model that
// takes trailers, 64900 (no trailer) through the lure's builder. Without a program
// menu only the commands are applied.
void UpdateLureMenu();

// What the catalogue calls of code built on the lure object and the tackle
// box; those install their own entries. Every entry is never null; assign a
// default-made struct to go back to the defaults.
struct LureHooks {
    // The tackle box re-selects everything from the current lure's LureId and
    // TrailerId and issues the commands that rebuild it. Default: nothing.
    void (*SyncLureSelect)() = KV_HOOK_REQUIRED(LureHooks, SyncLureSelect);
};
extern LureHooks gLureHooks;

}  // namespace fishing
