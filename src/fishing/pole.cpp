// The rod and reel: the process-wide settings with their INI section, menu
// commands and saved-game chunk, and the rod object's making, length and reset.
#include "fishing/pole.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "app/commands.h"
#include "app/gamehooks.h"
#include "app/programloop.h"
#include "app/programmenu.h"
#include "app/startup.h"
#include "applib/input.h"
#include "applib/settings.h"
#include "base/hooktable.h"
#include "base/numbertext.h"
#include "core/stream.h"
#include "engine3d/shape.h"
#include "fishing/marker.h"

namespace fishing {

// gPoleHooks is defined in the header.
KV_HOOK_TABLE(PoleHooks, gPoleHooks, TackleBoxSelectRod);

namespace {

constexpr char kSection[] = "Pole";
constexpr f32 kDragFactors[kDragMax + 1] = {0.5f, 0.7f, 0.9f, 1.1f, 1.3f};
// Metres per foot as the rod has always been measured: feet / 3.28.
constexpr f32 kMetresPerFoot = 0.3048780487804878f;
constexpr f32 kDefaultLengthFeet = 6.0f;
// The rod is half an inch across in x and an inch in z (1 / 78.72 m and 1 / 39.36 m).
constexpr f32 kHalfInchesPerMetre = 78.72f, kInchesPerMetre = 39.36f;

f32 ClampReelSpeed(f32 speed) {
    // Written so that a NaN from the INI text ends at the low end.
    if (!(speed >= kReelSpeedMin)) return kReelSpeedMin;
    if (speed > kReelSpeedMax) return kReelSpeedMax;
    return speed;
}

i32 Clamp(i32 v, i32 lo, i32 hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

// ---- the settings -------------------------------------------------------------------------

void LoadPoleSettings() {
    PoleSettings& s = gPoleSettings;
    s.type = ReadIniIntClamped(kSection, "Type", s.type, 0, kRodTypeMax);
    s.duty = ReadIniIntClamped(kSection, "Duty", s.duty, 0, kRodDutyMax);
    s.lineTest = ReadIniIntClamped(kSection, "LineWeight", s.lineTest, kLineTestMin, kLineTestMax);
    s.drag = ReadIniIntClamped(kSection, "Drag", s.drag, 0, kDragMax);
    s.rodId = ReadIniIntClamped(kSection, "RodId", s.rodId, 0, kRodIdMax);
    f64 speed = 1.0;
    ParseFloat(GetIniString(kSection, "ReelSpeed", "1.0", nullptr), &speed);
    // The 0.005 brings a stored "1.0" safely above the item boundary below.
    s.reelSpeed = ClampReelSpeed(static_cast<f32>(speed) + 0.005f);
    SelectRod(s.rodId);
    const i32 item = static_cast<i32>(s.reelSpeed * 5.0f + 0.5f) - 1;
    // The reel-speed items "1".."9" are the speeds 0.2 .. 1.8; chosen as the
    // menu's command is, with the menu's open lists closed first.
    CloseProgramMenuLists();
    SelectReelSpeed(item);
}

void SelectReelSpeed(i32 index) {
    const f32 speed = NoteReelSpeed(index);
    if (gPole != nullptr) gPoleSettings.reelSpeed = speed;
}

void SavePoleSettings() {
    const PoleSettings& s = gPoleSettings;
    PutIniInt(kSection, "Type", s.type, nullptr);
    PutIniInt(kSection, "Duty", s.duty, nullptr);
    PutIniInt(kSection, "LineWeight", s.lineTest, nullptr);
    PutIniInt(kSection, "Drag", s.drag, nullptr);
    PutIniInt(kSection, "RodId", s.rodId, nullptr);
    PutIniString(kSection, "ReelSpeed", FormatFixed(s.reelSpeed, 6).c_str(), nullptr);
}

void OnLineTestCommand(CommandId command) {
    if (!InCommandRange(command, CommandId::kFirstLineTest, CommandId::kLastLineTest)) return;
    SelectRod(static_cast<i32>(command - CommandId::kFirstLineTest));
    SavePoleSettings();
}

f32 GetLineStrength() {
    const PoleSettings& s = gPoleSettings;
    return static_cast<f32>(s.lineTest) * kDragFactors[s.drag];
}

void SelectRod(i32 rodId) {
    PoleSettings& s = gPoleSettings;
    s.rodId = rodId;
    RodChoice choice{};
    if (LookupRod(rodId, &choice)) {
        s.type = choice.model->type;
        s.duty = choice.model->duty;
        s.lineTest = choice.lineTest;
        if (gPole != nullptr) gPole->SetLength(choice.model->lengthFeet);
    }
    gPoleHooks.TackleBoxSelectRod(rodId);
}

// ---- the rod ------------------------------------------------------------------------------

Pole::Pole(const char* shapeName, const FishingMedia& media, const world::LakeView& lakeView)
    : world::Object(shapeName, lakeView), media(media) {
    SetSequence(0);
    duration = kBendDuration;
    LoadPoleSettings();
    strainSoundPlayed = 0;
    hookedFish = nullptr;
    SetLength(kDefaultLengthFeet);
    priority = kPriority;
    InsertInList(&world::GameObjectList);
    Reset();
    // In the main window's coordinates, as the rod control reads it later.
    GetMousePosition(nullptr, &lastControlX, &lastControlY);
}

void Pole::Reset() {
    rodHeight = 1;
    rodSweep = 2;
    lineOut = 0;
    slack = 0;
    tension = 0;
    strainGauge[0] = strainGauge[1] = 0;
    strainCounter = 0;
    reelEngaged = 0;
    slackTimerRunning = 0;
    AimRod();
}

void Pole::SetLength(f32 feet) {
    rodLength = feet * kMetresPerFoot;
    ScaleToSize(rodLength);
    const VX::Shape* shape = instance != nullptr ? instance->shape : nullptr;
    if (shape == nullptr) return;
    const f32 xExtent = std::fabs(shape->bounds.max.x - shape->bounds.min.x);
    const f32 zExtent = std::fabs(shape->bounds.max.z - shape->bounds.min.z);
    // A shape flat in x or z keeps the length's scale on that axis: dividing
    // by its zero extent would give an infinite scale and NaN positions.
    if (xExtent > 0.0f) scaleX = 1.0f / (kHalfInchesPerMetre * xExtent);
    if (zExtent > 0.0f) scaleZ = 1.0f / (kInchesPerMetre * zExtent);
}

bool Pole::Save(StreamIO* stream) {
    if (stream == nullptr || stream->GetStatus() != STRM_OK) return false;
    const PoleSettings& s = gPoleSettings;
    return stream->WriteValue(kSaveVersion) && stream->WriteValue(static_cast<i16>(s.type)) &&
           stream->WriteValue(static_cast<i16>(s.duty)) && stream->WriteValue(static_cast<i16>(s.lineTest)) &&
           stream->WriteValue(static_cast<i16>(s.drag)) && stream->WriteValue(static_cast<i16>(s.rodId)) &&
           stream->WriteValue(s.reelSpeed);
}

bool Pole::Load(StreamIO* stream) {
    if (stream == nullptr || stream->GetStatus() != STRM_OK) return false;
    u32 version = 0;
    i16 type = 0, duty = 0, lineTest = 0, drag = 0, rodId = 0;
    f32 reelSpeed = 0;
    // The version is not checked: there has only ever been version 1.
    if (!(stream->ReadValue(&version) && stream->ReadValue(&type) && stream->ReadValue(&duty) &&
          stream->ReadValue(&lineTest) && stream->ReadValue(&drag) && stream->ReadValue(&rodId) &&
          stream->ReadValue(&reelSpeed)))
        return false;
    // The settings index tables (drag factors, rod ids): a damaged chunk
    // must not carry them out of their ranges.
    PoleSettings& s = gPoleSettings;
    s.type = Clamp(type, 0, kRodTypeMax);
    s.duty = Clamp(duty, 0, kRodDutyMax);
    s.lineTest = Clamp(lineTest, kLineTestMin, kLineTestMax);
    s.drag = Clamp(drag, 0, kDragMax);
    s.rodId = Clamp(rodId, 0, kRodIdMax);
    // The speed picks a menu item and scales the winding: a damaged value
    // (not a number, infinite, out of range) comes back within the items'.
    s.reelSpeed = ClampReelSpeed(reelSpeed);
    return true;
}

Pole* CreatePole() {
    if (gPole == nullptr) gPole = new (std::nothrow) Pole(kPoleShapeName);
    return gPole;
}

void DestroyPole() {
    delete gPole;
    gPole = nullptr;
}

}  // namespace fishing
