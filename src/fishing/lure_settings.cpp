// The lure's settings: section "Lure" of the INI file, its part of a saved
// game, its snag class, and the "&Lures" menu's item states for its model.
#include <cstdint>

#include "app/startup.h"
#include "applib/menu.h"
#include "applib/settings.h"
#include "core/stream.h"
#include "fishing/lure.h"
#include "fishing/lurecatalog.h"
#include "platform/win/user_menu.h"

namespace fishing {

namespace {

// LoadSettings and SaveSettings share this section and must keep the same key names.
constexpr const char* kSection = "Lure";
// Written first by Save. Load compares it to tell whether the trailer is stored as an id or as a
// menu command.
constexpr u32 kChunkVersion = 2;

// Version 1 kept the trailer as its menu command: 64900 or 0 for none, else
// 63600 + 100 x (trailer - 1) + colour. A command outside the nine trailers'
// numbers has no table row to map through and reads as no trailer.
i32 TrailerIdOfVersion1(i32 stored) {
    if (stored == 0 || stored == static_cast<i32>(kNoTrailerCommand)) return 0;
    // In 64 bits, so that a very low stored number cannot overflow. A stored 63712 gives offset
    // 112: row 1, colour 12, and so the id kTrailerIdBases[1] + 12.
    const i64 offset = static_cast<i64>(stored) - kLureTrailerCommand;
    if (offset < 0 || offset >= static_cast<i64>(kTrailerCount) * kLureCommandStride) return 0;
    const i32 row = static_cast<i32>(offset / kLureCommandStride);
    return LureCatalog::kTrailerIdBases[row] + static_cast<i32>(offset % kLureCommandStride);
}

i32 Clamp(i32 value, i32 low, i32 high) { return value < low ? low : (value > high ? high : value); }

// Greys (hides) or enables an item of the "&Lures" pop-up by position.
void SetLureItem(GSMenu* menu, u32 subMenu, i32 position, bool enable) {
    menu->EnableMenuItem(static_cast<u32>(position), win::MF_BYPOSITION | (enable ? 0u : kLureMenuGreyFlag), subMenu);
}

}  // namespace

// Creates the lure on the first call and fills the existing one later. Each field's present value
// is its default, so a missing key leaves it alone.
void Lure::LoadSettings(Lure* (*make)()) {
    if (gLure == nullptr) gLure = make();
    Lure* lure = gLure;
    if (lure == nullptr) return;
    const i32 lureId = ReadIniIntClamped(kSection, "LureId", kNoLureId, kNoLureId, kLastLureId);
    // No stored lure: the default one without a trailer, while size, rig and the other fields stay
    // as they are.
    if (lureId == kNoLureId) {
        lure->lureId = kDefaultLureId;
        lure->trailerId = 0;
    } else {
        lure->lureId = lureId;
        lure->trailerId = ReadIniIntClamped(kSection, "TrailerId", lure->trailerId, 0, kLastTrailerId);
        lure->size = ReadIniIntClamped(kSection, "Size", lure->size, 0, kLureSizeCount - 1);
        lure->rig = ReadIniIntClamped(kSection, "Rig", lure->rig, 0, kRigCount);
        lure->rattle = ReadIniIntClamped(kSection, "Rattle", lure->rattle, 0, 1) != 0 ? 1 : 0;
        lure->attractant = ReadIniIntClamped(kSection, "Attractant", lure->attractant, 0, 10);
        lure->rigState = ReadIniIntClamped(kSection, "RigState", lure->rigState, kFirstRigState, kLastRigState);
    }
    // Needs the fields set above. From here on only gLure may be used, not the local pointer.
    gLureHooks.SyncLureSelect();
    // The tackle box's commands may have replaced the lure object.
    if (gLure != nullptr) gLure->ComputeSnagClass();
}

void ReloadLureSettings() { Lure::LoadSettings(); }

// Without a lure nothing is written, and the INI file keeps its earlier values.
void Lure::SaveSettings() {
    const Lure* lure = gLure;
    if (lure == nullptr) return;
    PutIniInt(kSection, "LureId", lure->lureId, nullptr);
    PutIniInt(kSection, "TrailerId", lure->trailerId, nullptr);
    PutIniInt(kSection, "Size", lure->size, nullptr);
    PutIniInt(kSection, "Rig", lure->rig, nullptr);
    PutIniInt(kSection, "Rattle", lure->rattle, nullptr);
    PutIniInt(kSection, "Attractant", lure->attractant, nullptr);
    PutIniInt(kSection, "RigState", lure->rigState, nullptr);
}

// The order and width of these writes are the saved game's format. Size, rig and attractant are
// narrowed to 16 bits, and the others go out in their members' own types, so changing a member's
// type changes the format. Load has to read the same sequence.
bool Lure::Save(StreamIO* stream) const {
    if (stream == nullptr || stream->GetStatus() != STRM_OK) return false;
    stream->WriteValue(kChunkVersion);
    stream->WriteValue(lureId);
    stream->WriteValue(trailerId);
    stream->WriteValue(static_cast<i16>(size));
    stream->WriteValue(static_cast<i16>(rig));
    stream->WriteValue(rattle);
    stream->WriteValue(static_cast<i16>(attractant));
    stream->WriteValue(rigState);
    return true;
}

bool Lure::Load(StreamIO* stream) {
    if (stream == nullptr || stream->GetStatus() != STRM_OK) return false;
    u32 version = 0;
    i32 storedLure = 0, storedTrailer = 0, storedRigState = 0;
    i16 storedSize = 0, storedRig = 0, storedAttractant = 0;
    u8 storedRattle = 0;
    // Everything is read into locals first, so a stream that ends early leaves the lure as it was.
    const bool whole = stream->ReadValue(&version) && stream->ReadValue(&storedLure) &&
                       stream->ReadValue(&storedTrailer) && stream->ReadValue(&storedSize) &&
                       stream->ReadValue(&storedRig) && stream->ReadValue(&storedRattle) &&
                       stream->ReadValue(&storedAttractant) && stream->ReadValue(&storedRigState);
    if (!whole) return false;
    // Must come before the clamp: a menu command such as 63712 is far above the trailer ids and
    // would end up as the last trailer.
    if (version < kChunkVersion) storedTrailer = TrailerIdOfVersion1(storedTrailer);
    // The same ranges as the INI file's: the ids index the catalogue's tables.
    lureId = Clamp(storedLure, kNoLureId, kLastLureId);
    trailerId = Clamp(storedTrailer, 0, kLastTrailerId);
    size = Clamp(storedSize, 0, kLureSizeCount - 1);
    rig = Clamp(storedRig, 0, kRigCount);
    rattle = storedRattle != 0 ? 1 : 0;
    attractant = Clamp(storedAttractant, 0, 10);
    rigState = storedRigState;
    return true;
}

// The class multiplies the chance of snagging in FollowLine: 0 makes the limit there 0, and 3
// gives the greatest chance. It depends on family, model, rig and trailer, so it has to be worked
// out again when one of them changes.
void Lure::ComputeSnagClass() {
    switch (family) {
    case 0:
        snagClass = 3;
        break;
    case 1:
        // Within this family the model decides: 9 gives 0, 10 gives 1, 11 gives 3 and the others
        // 2.
        snagClass = model == 9 ? 0 : model == 10 ? 1 : model == 11 ? 3 : 2;
        break;
    case 2:
        snagClass = trailer != 0 ? 1 : 0;
        break;
    case kSoftBaitFamily: {
        // Indexed by rig number from 1. Entry 0 only fills the place and is not read; a rig
        // outside the range leaves the class unchanged.
        static constexpr i32 kByRig[kRigCount + 1] = {-1, 1, 1, 1, 0, 2, 3};
        if (rig >= 1 && rig <= kRigCount) snagClass = kByRig[rig];
        break;
    }
    case 4:
        snagClass = (model == 26 || model == 29) ? 2 : (trailer != 0 ? 1 : 0);
        break;
    case 5:
        snagClass = (model == 34 || model == 35) ? 3 : 1;
        break;
    default:
        break;
    }
}

// Without a menu the item changes are skipped, but the size and trailer commands still run, since
// they change the lure and not just its menu.
void UpdateLureMenu() {
    if (gLure == nullptr) return;
    // Read once, before the Build calls, so that both halves of the menu are set for the same
    // model.
    const i32 model = gLure->model;
    GSMenu* menu = gProgramMenu;
    const u32 lures = menu != nullptr ? menu->GetSubMenu(kLuresMenuPosition, 0) : 0;

    const bool rattle = LureModelInList(LureCatalog::kRattleModels, model);
    if (lures != 0) {
        // A separator goes with its item, so hiding the item leaves no stray line in the menu.
        SetLureItem(menu, lures, kRattleSeparatorPosition, rattle);
        SetLureItem(menu, lures, kRattlePosition, rattle);
    }
    // Every new model starts Small.
    Lure::Build(kLureSizeCommand);

    const bool sizes = LureModelInList(LureCatalog::kSizeModels, model);
    const bool softBait = GetLureFamily(model) == kSoftBaitFamily;
    const bool trailers = LureModelInList(LureCatalog::kTrailerModels, model);
    if (lures != 0) {
        SetLureItem(menu, lures, kSizeSeparatorPosition, sizes);
        SetLureItem(menu, lures, kSizePosition, sizes);
        SetLureItem(menu, lures, kRigSeparatorPosition, softBait);
        SetLureItem(menu, lures, kRigPosition, softBait);
        const u32 rigs = menu->GetSubMenu(kRigPosition, lures);
        if (rigs != 0)
            for (i32 rig = 1; rig <= kRigCount; ++rig) SetLureItem(menu, rigs, rig - 1, LureRigAllowed(model, rig));
    }
    // Only for models that take a trailer; for the others the command is not sent.
    if (trailers) Lure::Build(kNoTrailerCommand);
    if (lures != 0) {
        SetLureItem(menu, lures, kTrailerSeparatorPosition, trailers);
        SetLureItem(menu, lures, kTrailerPosition, trailers);
    }
}

}  // namespace fishing
