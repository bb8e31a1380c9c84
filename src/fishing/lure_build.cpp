// The lure object: construction, the menu commands that build it from the
// catalogue, its place at the rod tip or in the scene, its attachment, its
// clearance above the bottom, and the hooks through which the catalogue, the
// collision test and the camera reach it.
#include <cstdio>
#include <new>

#include "applib/menu.h"
#include "engine3d/shape.h"
#include "fishing/fish.h"
#include "fishing/lure.h"
#include "fishing/lurecatalog.h"
#include "fishing/pole.h"
#include "platform/win/user_menu.h"
#include "world/collision.h"
#include "world/kovracamera.h"
#include "world/lake.h"
#include "world/lakeview.h"
#include "world/mainbuffer.h"

namespace fishing {

namespace {

// Each block's last id is its first plus the count less one, so the range tests in Lure::Build
// include both ends.
constexpr u32 kRigCommandLast = kLureRigCommand + kRigCount - 1;
constexpr u32 kSizeCommandLast = kLureSizeCommand + kLureSizeCount - 1;
// Trailer blocks start kLureCommandStride apart, so the highest possible id is the last block's
// start plus its last colour slot. Not every slot up to it is a real colour; Build checks that
// separately.
constexpr u32 kTrailerCommandLast = kLureTrailerCommand + (kTrailerCount - 1) * kLureCommandStride + kMaxColourVariants - 1;

// ---- the "&Lures" menu's check marks ----------------------------------------------------

void CheckCommand(u32 id, bool on) {
    if (gProgramMenu != nullptr) gProgramMenu->CheckMenuItem(id, on ? win::MF_CHECKED : win::MF_UNCHECKED, 0);
}

// Pop-ups have no command id of their own and are addressed by position inside their parent. A
// subMenu of 0 is what LuresSubMenu gives without a program menu, so it ticks nothing.
void CheckPosition(u32 subMenu, i32 position, bool on) {
    if (gProgramMenu == nullptr || subMenu == 0) return;
    gProgramMenu->CheckMenuItem(static_cast<u32>(position), win::MF_BYPOSITION | (on ? win::MF_CHECKED : 0u), subMenu);
}

u32 LuresSubMenu() { return gProgramMenu != nullptr ? gProgramMenu->GetSubMenu(kLuresMenuPosition, 0) : 0; }

// The family pop-up, the model pop-up inside it and the colour item.
void CheckModelItems(i32 model, i32 colour, bool on) {
    const u32 lures = LuresSubMenu();
    const i32 family = GetLureFamily(model);
    CheckPosition(lures, family, on);
    // The nested GetSubMenu goes through gProgramMenu before CheckPosition can test anything. A
    // nonzero `lures` proves the menu exists, so this test must stay in front of the call.
    if (lures != 0) CheckPosition(gProgramMenu->GetSubMenu(family, lures), LureCatalog::kModelPositions[model], on);
    CheckCommand(LureModelCommandOf(model, colour), on);
}

// The trailer pop-up (or "None") and the trailer's colour item.
void CheckTrailerItems(i32 trailer, i32 colour, bool on) {
    if (trailer == 0) {
        CheckCommand(kNoTrailerCommand, on);
        return;
    }
    const u32 lures = LuresSubMenu();
    if (lures != 0) CheckPosition(gProgramMenu->GetSubMenu(kTrailerPosition, lures), trailer, on);
    CheckCommand(LureTrailerCommandOf(trailer, colour), on);
}

// Writes every item of the group, so the previous choice is unticked without having to be known. A
// `chosen` outside 0..count-1 leaves the whole group clear.
void CheckOneOf(u32 first, i32 count, i32 chosen) {
    for (i32 i = 0; i < count; ++i) CheckCommand(first + static_cast<u32>(i), i == chosen);
}

// ---- building -----------------------------------------------------------------------------

// "<stem><variant + 1>.qvx"; the Wacky rig's bodies add "wcky" to the stem.
std::string BodyName(const char* stem, i32 variant, bool wacky) {
    // Variants count from 0 but the shape files from 1, in two digits: stem "abc" with variant 4
    // gives "abc05.qvx", or "abcwcky05.qvx" for the Wacky rig.
    char name[64];
    std::snprintf(name, sizeof name, wacky ? "%swcky%02d.qvx" : "%s%02d.qvx", stem, variant + 1);
    return name;
}

// Takes a rig number from 1 to kRigCount. Rig 0, meaning no rig, has no name and would index
// before the table.
std::string RigShapeName(i32 rig) {
    char name[64];
    std::snprintf(name, sizeof name, "%s.qvx", LureCatalog::kRigNames[rig - 1]);
    return name;
}

// A body or trailer hung on the lure: priority 16, no sequence chosen.
world::Object* NewBody(const std::string& name, const world::LakeView& lakeView) {
    // The caller owns the result and must handle null. The body is not yet in any scene list;
    // ShowInScene links it once it is a lure's attachment.
    auto* body = new (std::nothrow) world::Object(name.c_str(), lakeView);
    if (body == nullptr) return nullptr;
    body->priority = kLurePriority;
    body->sequence = -1;
    return body;
}

f32 Inches(f32 inches) { return inches * kMetresPerInch; }

// The body the size scales: a soft bait's attachment, else the lure itself.
world::Object* SizedBody(Lure* lure) {
    // Null for a soft bait that has no attachment, which is why ApplySize tests the result.
    return lure->family == kSoftBaitFamily ? lure->attachment : lure;
}

void ApplyRattle(Lure* lure) {
    lure->rattle = lure->rattle != 0 ? 0 : 1;
    CheckCommand(kRattleCommand, lure->rattle != 0);
}

void ApplySize(Lure* lure, u32 id) {
    // Build has already checked the id's range, so the size is a valid column of kLengths. It is
    // stored even when there is no body to scale.
    lure->size = static_cast<i32>(id - kLureSizeCommand);
    if (world::Object* body = SizedBody(lure))
        body->ScaleToSize(Inches(static_cast<f32>(LureCatalog::kLengths[lure->model][lure->size])));
    CheckOneOf(kLureSizeCommand, kLureSizeCount, lure->size);
}

// On a soft bait the rig is the lure's own shape and the bait hangs on it as the attachment, so a
// new rig means a new Lure. Both objects are made before the old lure goes. If either fails, the
// old lure is deleted too and gLure becomes null, so callers must not use their old pointer
// afterwards.
void ApplyRig(Lure* old, u32 id) {
    if (old->family != kSoftBaitFamily) return;
    const i32 rig = static_cast<i32>(id - kLureRigCommand) + 1;
    const char* code = LureCatalog::kModelCodes[old->model];
    world::Object* body = NewBody(BodyName(code, old->colourVariant, rig == kRigCount), old->lakeView);
    Lure* lure = body != nullptr ? new (std::nothrow) Lure(RigShapeName(rig).c_str(), GameFishingMedia(), old->lakeView)
                                 : nullptr;
    if (lure == nullptr) {
        // The body may exist when only the lure failed, and nothing owns it yet; deleting null is
        // harmless in the other case.
        delete body;
        delete old;
        gLure = nullptr;
        return;
    }
    lure->priority = kLurePriority;
    lure->model = old->model;
    lure->family = old->family;
    lure->mainColour = old->mainColour;
    lure->secondColour = old->secondColour;
    lure->colourVariant = old->colourVariant;
    lure->size = old->size;
    lure->rattle = old->rattle;
    lure->lureId = old->lureId;
    // The attractant and the tackle box's rig button are the player's
    // settings, not the shape's: a rebuilt lure keeps them.
    lure->attractant = old->attractant;
    lure->rigState = old->rigState;
    lure->rig = rig;
    lure->attachment = body;
    body->ScaleToSize(Inches(static_cast<f32>(LureCatalog::kLengths[lure->model][lure->size])));
    // kRigLengths is indexed by the rig number itself, unlike kRigNames, which takes rig - 1.
    lure->ScaleToSize(Inches(LureCatalog::kRigLengths[rig]));
    CheckOneOf(kLureRigCommand, kRigCount, rig - 1);
    // The destructor also frees the old attachment and wake, so this must follow the last read
    // from `old`. gLure still points at the deleted lure until the next line; nothing that reads
    // it may come between.
    delete old;
    gLure = lure;
    lure->ComputeSnagClass();
}

void ApplyTrailer(Lure* lure, u32 id) {
    // A rigged soft bait's attachment is its body; it takes no trailer.
    if (lure->family == kSoftBaitFamily) return;
    delete lure->attachment;
    lure->attachment = nullptr;
    // Uses the old trailer and colour to find the items to untick, so it has to run before those
    // fields are overwritten.
    CheckTrailerItems(lure->trailer, lure->trailerColourVariant, false);
    if (id == kNoTrailerCommand) {
        lure->trailer = 0;
        lure->trailerId = 0;
        lure->trailerMainColour = lure->trailerSecondColour = 0;
        lure->trailerColourVariant = 0;
        CheckTrailerItems(0, 0, true);
        lure->ComputeSnagClass();
        return;
    }
    // The catalogue tables hold the trailers in the rows after the models, and the ids follow the
    // same layout. The first row after the models, row kLureModelCount, therefore gives trailer 1,
    // leaving 0 to mean none.
    const i32 row = static_cast<i32>((id - kLureModelCommand) / kLureCommandStride);
    const i32 colour = static_cast<i32>((id - kLureModelCommand) % kLureCommandStride);
    const i32 trailer = row - kLureModelCount + 1;
    world::Object* body = NewBody(BodyName(LureCatalog::kTrailerCodes[trailer - 1], colour, false), lure->lakeView);
    if (body != nullptr) {
        lure->attachment = body;
        lure->trailer = trailer;
        lure->trailerMainColour = LureCatalog::kMainColours[row][colour];
        lure->trailerSecondColour = LureCatalog::kSecondColours[row][colour];
        lure->trailerColourVariant = colour;
        body->ScaleToSize(Inches(static_cast<f32>(LureCatalog::kLengths[row][kLureSizeCount - 1])));
        CheckTrailerItems(trailer, colour, true);
        // Counted from the first trailer command here, so the index is trailer - 1, not the table
        // row used above.
        lure->trailerId = LureCatalog::kTrailerIdBases[(id - kLureTrailerCommand) / kLureCommandStride] + colour;
    }
    lure->ComputeSnagClass();
}

// Also makes the first lure, when `old` is null. The attractant and the rig state carry over,
// while trailer, size and rattle start again at 0.
void ApplyModel(Lure* old, u32 id) {
    const i32 model = static_cast<i32>((id - kLureModelCommand) / kLureCommandStride);
    const i32 colour = static_cast<i32>((id - kLureModelCommand) % kLureCommandStride);
    i32 attractant = 0, rigState = kFirstRigState;
    // The new lure is in the old one's lake.
    const world::LakeView& lakeView = old != nullptr ? old->lakeView : world::GameLakeView();
    if (old != nullptr) {
        attractant = old->attractant;
        rigState = old->rigState;
        // The ticks are found from the old lure's fields, so they are cleared while it still
        // exists.
        CheckModelItems(old->model, old->colourVariant, false);
        CheckCommand(kRattleCommand, false);
        CheckCommand(kLureSizeCommand + static_cast<u32>(old->size), false);
        if (old->rig != 0) CheckCommand(kLureRigCommand + static_cast<u32>(old->rig - 1), false);
        delete old->attachment;
        old->attachment = nullptr;
        CheckTrailerItems(old->trailer, old->trailerColourVariant, false);
    }
    const i32 family = GetLureFamily(model);
    const char* code = LureCatalog::kModelCodes[model];
    Lure* lure = nullptr;
    i32 rig = 0;
    if (family == kSoftBaitFamily) {
        world::Object* body = NewBody(BodyName(code, colour, false), lakeView);
        if (body == nullptr) return;
        // Picks the lowest rig the model allows: with 1 and 2 refused and 3 allowed, rig is 3. The
        // search stops at kRigCount without testing it, so the number stays within the rig tables.
        rig = 1;
        while (rig < kRigCount && !LureRigAllowed(model, rig)) ++rig;
        lure = new (std::nothrow) Lure(RigShapeName(rig).c_str(), GameFishingMedia(), lakeView);
        if (lure == nullptr) {
            delete body;
            return;
        }
        lure->attachment = body;
        lure->ScaleToSize(Inches(LureCatalog::kRigLengths[rig]));
        CheckCommand(kLureRigCommand + static_cast<u32>(rig - 1), true);
    } else {
        lure = new (std::nothrow) Lure(BodyName(code, colour, false).c_str(), GameFishingMedia(), lakeView);
        if (lure == nullptr) return;
    }
    lure->rig = rig;
    lure->priority = kLurePriority;
    lure->model = model;
    lure->family = family;
    lure->mainColour = LureCatalog::kMainColours[model][colour];
    lure->secondColour = LureCatalog::kSecondColours[model][colour];
    lure->colourVariant = colour;
    lure->trailer = 0;
    lure->size = 0;
    lure->rattle = 0;
    // A model's colours have consecutive ids from its base, so the id records both model and
    // colour.
    lure->lureId = LureCatalog::kLureIdBases[model] + colour;
    lure->attractant = attractant;
    lure->rigState = rigState;
    delete old;
    gLure = lure;
    lure->ComputeSnagClass();
    CheckModelItems(model, colour, true);
    UpdateLureMenu();
}

}  // namespace

// ---- the object ----------------------------------------------------------------------------

Lure::Lure(const char* shapeName, const FishingMedia& media, const world::LakeView& lakeView)
    : world::Object(shapeName, lakeView), media(media) {
    lifeWatch.Start(GAMETIMER_NO_LIMIT);
    frameWatch.Start(GAMETIMER_NO_LIMIT);
    scaleX = scaleY = scaleZ = 1.0f;
    sequence = -1;
    minDetail = maxDetail = 0;
    // Reading with true restarts the watch, so both count from the end of the setup above.
    lifeWatch.Elapsed(true);
    frameWatch.Elapsed(true);
}

Lure::~Lure() {
    // The lure owns its attachment. Code that deletes it earlier must null the pointer, as
    // ApplyTrailer and ApplyModel do, or it would be freed twice here.
    delete attachment;
    attachment = nullptr;
    // The wake belongs to this lure alone; a rebuilt lure makes its own.
    delete wake;
    wake = nullptr;
}

void Lure::Build(u32 commandId) {
    // The comparison with commandId rejects numbers that only fit the range once cut to 16 bits:
    // 125536 becomes 60000, a lure command, but differs from the original and is ignored.
    const u32 id = static_cast<u16>(commandId);
    if (id < kLureModelCommand || id > kLastLureCommand || id != commandId) return;
    Lure* lure = gLure;
    if (id == kRattleCommand) {
        if (lure != nullptr) ApplyRattle(lure);
    } else if (id >= kLureSizeCommand && id <= kSizeCommandLast) {
        if (lure != nullptr) ApplySize(lure, id);
    } else if (id >= kLureRigCommand && id <= kRigCommandLast) {
        if (lure != nullptr) ApplyRig(lure, id);
    } else if (id >= kLureTrailerCommand && id <= kNoTrailerCommand) {
        // Only the nine trailers' colours exist: other numbers in the range choose nothing.
        const u32 colour = (id - kLureTrailerCommand) % kLureCommandStride;
        // "None" has no row in the colour table, so it is accepted first. For the rest, the upper
        // bound is tested before kColourCounts is indexed, which keeps the row inside the table.
        const bool known = id == kNoTrailerCommand ||
                           (id <= kTrailerCommandLast &&
                            colour < LureCatalog::kColourCounts[(id - kLureModelCommand) / kLureCommandStride]);
        if (lure != nullptr && known) ApplyTrailer(lure, id);
    } else if (id < kLureTrailerCommand) {
        // The quotient is the model and the remainder the colour: the first command plus 3 strides
        // plus 2 is model 3, colour 2. Remainders past the model's colour count are unused slots
        // and build nothing.
        const u32 model = (id - kLureModelCommand) / kLureCommandStride;
        const u32 colour = (id - kLureModelCommand) % kLureCommandStride;
        if (colour < LureCatalog::kColourCounts[model]) ApplyModel(lure, id);
    }
    // Runs even when the command changed nothing. The local `lure` may be deleted by now, so only
    // gLure may be used from here on.
    SaveSettings();
}

void Lure::ResetToRodTip() {
    Unlink();
    // The attachment is a scene object in its own right, linked separately by ShowInScene, so it
    // must be taken out separately too.
    if (attachment != nullptr) attachment->Unlink();
    attractant = 0;
    eventBits = 0;
    retrieveReady = 0;
    snagged = 0;
    gLureState.snagCountdown = 0;
    if (gPole != nullptr) {
        position = gPole->rodTip;
        UpdateTransform();
    }
    // The wake is hidden by a flag, not unlinked; ShowInScene clears the flag again.
    if (wake != nullptr) wake->objectFlags |= world::ObjectFlag::kNoDraw;
    wakeHold = 0;
}

void Lure::ShowInScene() {
    InsertInList(&world::GameObjectList);
    if (attachment != nullptr) attachment->InsertInList(&world::GameObjectList);
    if (wake != nullptr) wake->objectFlags &= ~world::ObjectFlag::kNoDraw;
}

void Lure::PlaceAttachment() {
    if (attachment == nullptr) return;
    // The node's place depends on the lure's transform, so that must be current before the lookup.
    UpdateTransform();
    // The node's place comes from a probe draw into the 3D view; without a
    // view the attachment sits at the lure's origin.
    GetNodePosition(&attachment->position, "Trailer", true, world::Main3DBuffer());
    // The attachment turns with the lure. Its own transform is rebuilt last, once both position
    // and rotation are set.
    attachment->rotation = rotation;
    attachment->UpdateTransform();
}

// Returns 100000 when there is no shape to measure, which callers will see as far above the
// bottom. A negative result means a corner is below it.
f32 Lure::GetBottomClearance() {
    f32 lowest = 100000.0f;
    if (instance == nullptr || instance->shape == nullptr) return lowest;
    UpdateTransform();
    const Box3F& box = instance->shape->bounds;
    const f32 level = lakeView.WaterLevel();
    // The three low bits of i choose min or max on x, y and z, giving all eight corners: i = 5 is
    // max x, min y, max z.
    for (i32 i = 0; i < 8; ++i) {
        const Point3F corner{(i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y,
                             (i & 4) ? box.max.z : box.min.z};
        Point3F world{};
        TransformPoint(&corner, &transform, &world);
        // The bottom's height is the water level less the depth under this corner, so a slope
        // counts. At level 100 and depth 4 the bottom is at 96, and a corner at 96.5 clears it by
        // 0.5.
        const f32 clearance = world.z - (level - lakeView.DepthAt(world.x, world.y));
        if (clearance < lowest) lowest = clearance;
    }
    return lowest;
}

f32 Lure::GetLeaderLength() {
    if (gPole == nullptr || gPole->hookedFish == nullptr || attachment == nullptr) return 0.0f;
    if (rig != 2 && rig != 3) return 0.0f;  // Split Shot, Carolina
    // Inches to metres by way of feet: a rig length of 24 gives 0.6096. FishingLine::Render sets
    // the weight this far from the line's first point.
    return LureCatalog::kRigLengths[rig] * 0.3048f / 12.0f;
}

// ---- hooks ---------------------------------------------------------------------------------

Lure* NewLure() { return new (std::nothrow) Lure(); }

}  // namespace fishing
