// The rod and reel: the process-wide settings (rod type, duty, line test,
// drag, rod id, reel speed) and the rod object, `Pole`, made when fishing
// starts.
#pragma once

#include "app/gametime.h"
#include "applib/commandids.h"
#include "base/hooktable.h"
#include "core/vector.h"
#include "platform/basetypes.h"
#include "fishing/fishingmedia.h"
#include "world/object.h"
#include "app/gamehooks.h"

class StreamIO;

namespace fishing {

class Fish;

// The settings live from program start, apart from the rod object.
struct PoleSettings {
    i32 type = 1;          // 0 spinning, 1 casting, 2 flipping
    i32 duty = 1;          // 0 light .. 3 extra heavy
    i32 lineTest = 14;     // pounds
    i32 drag = 2;          // index into the drag factor table
    i32 rodId = 20;
    f32 reelSpeed = 1.0f;  // 0.2 .. 1.8
};
inline PoleSettings gPoleSettings;

// The settings' ranges (the INI reader clamps to them, and so does the
// saved-game reader).
inline constexpr i32 kRodTypeMax = 2, kRodDutyMax = 3;
inline constexpr i32 kLineTestMin = 4, kLineTestMax = 40;
inline constexpr i32 kDragMax = 4;
inline constexpr i32 kRodIdMax = 42;
inline constexpr f32 kReelSpeedMin = 0.2f, kReelSpeedMax = 1.8f;


// ---- the rod id table ---------------------------------------------------------------------
// One of the nine rod models and the ids of its line tests (first .. first +
// count - 1, in the order of lineTests).
struct RodModel {
    i32 type;             // 0 spinning, 1 casting, 2 flipping
    const char* label;    // the menu's model label ("5.5 ft. &Light")
    f32 lengthFeet;
    i32 duty;             // 0 light .. 3 extra heavy
    i32 firstId;
    i32 lineTestCount;    // 4 or 5
    i32 lineTests[5];     // pounds
};
inline constexpr i32 kRodModelCount = 9;
// The nine models in rod id order.
const RodModel* RodModels();

// What one rod id selects.
struct RodChoice {
    const RodModel* model;
    i32 lineTest;  // pounds
};
// The model and line test of a rod id; false (out untouched) outside 0..42.
bool LookupRod(i32 rodId, RodChoice* out);

// ---- the settings -------------------------------------------------------------------------
// Reads section "Pole" of the INI file (each key defaulting to the current
// value, clamped to its range; "ReelSpeed" as text + 0.005, clamped), selects
// the rod id and selects the reel speed of the matching item.
void LoadPoleSettings();
// The reel-speed item index (0..8, the speeds 0.2 .. 1.8) chosen: its check
// mark and the saved setting, and the rod's speed while the rod exists.
void SelectReelSpeed(i32 index);
// Writes the whole section "Pole" ("ReelSpeed" as "%f" text).
void SavePoleSettings();
// Rod-and-line command (kFirstLineTest + rod id .. kLastLineTest): selects
// the rod id, then saves the section. Other commands do nothing.
void OnLineTestCommand(CommandId command);
// Line test x the drag factor of the drag setting (0.5 .. 1.3 for drag 0..4).
f32 GetLineStrength();
// Stores the rod id; a valid id also sets type, duty and line test from the
// table and, while the rod exists, its length; then tells the tackle box.
void SelectRod(i32 rodId);

// What the rod asks of the screens above it, filled by the program's wiring;
// an entry called before that reports itself by name.
struct PoleHooks {
    // The tackle box's rod page follows a selected rod id.
    void (*TackleBoxSelectRod)(i32 rodId) = KV_HOOK_REQUIRED(PoleHooks, TackleBoxSelectRod);
};
inline PoleHooks gPoleHooks;

// What the rod's frame asks of the panels; reporting defaults until those
// are installed (tests install fakes). Its timed text lines and the panel's
// controls are the angler's (gCasterHooks).
struct RodHooks {
    // A generic text by number (null when there is none).
    const char* (*GenericText)(i32 n) = KV_HOOK_REQUIRED(RodHooks, GenericText);
};
extern RodHooks gRodHooks;

// The line's limits: at most 200 ft out; a fish within 5 ft of the tip is landed.
inline constexpr f32 kMaxLineOut = 60.96f;
inline constexpr f32 kLandingDistance = 1.524f;

// The lost-fish message: the text cut at its first '%', formatted as
// "%s%d lb%s" with the weight in whole pounds (tenths / 10, at least 1);
// without a '%' the reload notice. Truncated to the buffer.
void FormatLostFishMessage(char* out, u32 size, const char* text, i32 weightTenths);

class Pole : public world::Object {
public:
    static constexpr u32 kSaveVersion = 1;
    // Bytes of the saved-game chunk: version, five i16 settings, reel speed.
    static constexpr u32 kChunkBytes = 4 + 5 * 2 + 4;
    static constexpr i32 kPriority = 15;
    static constexpr f32 kBendDuration = 1000.0f;  // animation time of the fully bent rod

    // The rod on the shape (may be null in tests): bend sequence 0 of
    // duration kBendDuration, the settings loaded from the INI file, 6 ft
    // long, priority 15 in GameObjectList, reset, the pointer position kept.
    explicit Pole(const char* shapeName = nullptr, const FishingMedia& media = GameFishingMedia(),
                  const world::LakeView& lakeView = world::GameLakeView());
    // The sounds and force feedback of the fight.
    const FishingMedia& media;

    // Height middle, sweep centre, no line out, slack, tension or strain,
    // reel disengaged, slack timer stopped; then the rod is aimed.
    void Reset();
    // Points the rod from the angler's hands toward its aim point.
    void AimRod();
    // Length in feet (metres = feet / 3.28); the shape is scaled to it along
    // its longest side and to half an inch across in x and an inch in z.
    void SetLength(f32 feet);
    // The whole frame: line out, tension, bend, strain, sounds and feel.
    void Update() override;
    // The rod tip from the shape's node "DummyTip".
    void UpdateTipPosition();
    void UpdateLineAngle();
    // While the lure flies: line out = tip-to-lure distance + slack.
    void PayOutToLure();
    // Slack = line out - tip-to-lure distance (never below 0).
    void TrackSlack();
    // The settings' saved-game chunk (the settings are process-wide, so no
    // rod is needed); false for a null or closed stream, and for a short one
    // when reading (nothing is changed then). Reading clamps each setting to
    // its range.
    static bool Save(StreamIO* stream);
    static bool Load(StreamIO* stream);

    // The frame's parts (see pole_reel.cpp).
    void ReadRodControl();
    void UpdateBend();
    void FightFish();
    void UpdateStrain();
    void PlayStrainSound(i32 level);
    // The strain sound's interval (ms) and variant (0..7) at a level.
    static void StrainSoundStep(i32 level, i32* interval, i32* variant);
    // Line strength x f, f by skill (1.3 Easy, 1.2 Medium, 1.0 Hard) and
    // raised toward 1 by a reel speed above 1.0: the tension that breaks the line.
    static f32 BreakThreshold();
    // (line angle / 8 pi + 1) x the strength S, x 1.5 with the rod high, x 0.5 low.
    f32 DragLimit(f32 strength) const;
    // The reel's speed with a fish on: above 1.0 it is cut by 0.6, 0.4 or
    // 0.2 on a line under 5, 10 or 15 m, never below 1.0.
    f32 FightReelSpeed() const;

    Point3F rodTip{};
    f32 rodLength = 0;          // metres
    f32 lineOut = 0;            // metres, 0 .. 60.96
    u8 reelEngaged = 0;
    f32 reeledThisFrame = 0;
    f32 slack = 0;
    f32 tension = 0;
    f32 strainGauge[2] = {};    // 0..1000, both equal
    f32 lineAngle = 0;
    i32 lastControlX = 0, lastControlY = 0;
    i32 framesSinceMoved = 0;
    i32 rodHeight = 1;          // 0 low, 1 middle, 2 high
    i32 rodSweep = 2;           // 0 far left .. 4 far right
    u32 rodFlick = 0;
    i32 strainCounter = 0;      // 40 and above: the line has parted
    i32 strainSoundPlayed = 0;
    Fish* hookedFish = nullptr;
    u8 slackTimerRunning = 0;

    // The frame's clock and the slack line's stopwatch (game milliseconds).
    GameTimer frameWatch{0, GAMETIMER_NO_LIMIT};
    GameTimer slackWatch{0, GAMETIMER_NO_LIMIT};
    u32 frameNow = 0, framePrevious = 0;
    f32 frameTime = 0;             // seconds, at most 0.1
    u32 lastStrainSound = 0;
    u8 surfaceFlag = 1;            // the fish's middle was under water last frame
    i32 previousHeight = 1, previousSweep = 2;
    f32 bendHistory[20] = {};
    f32 fishWaterHeight = 0;       // water at the rod base, kept for the next frame
    u32 lastFishSplash = 0;        // rod clock, ms
    bool fishSplashed = false;     // lastFishSplash holds a splash of this fight
};

// The one rod (none while not fishing).
inline Pole* gPole = nullptr;

inline constexpr char kPoleShapeName[] = "FishingPole.qvx";
// Makes the rod on kPoleShapeName when there is none; returns it (null when
// it could not be made).
Pole* CreatePole();
// Deletes the rod and clears gPole.
void DestroyPole();

}  // namespace fishing
