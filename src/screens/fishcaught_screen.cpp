/*
 * Shows the landed fish in a modal dialog and returns the button that ended it.
 * RunFishCaughtDialog puts the fish and the offer into gDialog before the dialog starts, because
 * InitDialog and the handler take no such arguments and read them from there. InitDialog fills the
 * texts and picture and removes a button that is not offered. A press goes through
 * FishCaughtHandler, whose id becomes DialogResult and then the return value.
 */
#include "screens/fishcaught_screen.h"

#include <cstdio>

#include "app/gamehooks.h"
#include "app/screens.h"
#include "applib/anim.h"
#include "applib/hotspot.h"
#include "applib/ibutton.h"
#include "applib/scrollbar.h"
#include "applib/textentry.h"
#include "base/gsfile.h"
#include "fishing/fish.h"
#include "fishing/lakesound.h"
#include "fishing/species.h"
#include "app/gamesound.h"
#include "screens/livewell.h"
#include "screens/livewell_screen.h"
#include "screens/screenhelpers.h"
#include "world/gamecursor.h"

namespace screens {

namespace {

constexpr i32 kTextBytes = 40;

struct Dialog {
    fishing::Fish* fish = nullptr;
    FishCaughtOffer offer;
    bool open = false;
    i32 volumeResult = 1;
    char name[kTextBytes] = {};
    char weight[kTextBytes] = {};
};
Dialog gDialog;

void SetText(u32 id, char* text) {
    if (FindHotspot(id, 0) == nullptr) return;
    SetEditBuffer(id, text, kTextBytes - 1);
    SetHotspotRedraw(1, id, 0);
}

// The frame comes from the button, where InitDialog put it. The current buffer is switched only
// for this draw and put back, so later drawing goes where it went before.
void DrawPicture(GSHotspot* hotspot) {
    auto* button = static_cast<GSIButton*>(hotspot);
    GSAnim* anim = SpeciesPictures();
    if (anim == nullptr || hotspot->buffer == nullptr) return;
    GSBuffer* previous = GSBuffer::SetCurrent(hotspot->buffer);
    anim->DrawFrame(static_cast<i32>(button->currentFrame), hotspot->x + button->imageX, hotspot->y + button->imageY, 0);
    GSBuffer::SetCurrent(previous);
}

// Only the offered button stays: the other is hidden, disabled and loses
// its focus and Enter flags; the mouse goes onto the one left.
void OfferOnly(u32 keepId, u32 dropId) {
    SetHotspotFlags(GSHS_HIDDEN | GSHS_DISABLED, dropId, 0);
    ClearHotspotFlags(GSHS_FOCUSABLE | GSHS_ENTER, dropId, 0);
    ClearHotspotFlags(GSHS_HIDDEN | GSHS_DISABLED, keepId, 0);
    MoveCursorToButton(keepId, 0);
}

void InitDialog(ProgInterface*, const char*) {
    fishing::Fish* fish = gDialog.fish;
    for (i32 kind = 0; kind < 3; ++kind) PickAmbientSound(kind);
    std::snprintf(gDialog.weight, kTextBytes, "%s", WeightText(fish->weight).c_str());
    std::snprintf(gDialog.name, kTextBytes, "%s", fishing::SpeciesName(fish->species));
    SetText(kFishCaughtWeightId, gDialog.weight);
    SetText(kFishCaughtNameId, gDialog.name);
    if (GSIButton* picture = FindButton(kFishCaughtPictureId)) {
        picture->drawCallback = DrawPicture;
        if (GSAnim* anim = SpeciesPictures()) {
            const i32 tag = static_cast<i32>(SpeciesPictureTag(fish->species, fish->weight));
            const i32 first = anim->GetTagFirstFrame(tag);
            // A negative first frame means the pictures have no such tag; the button then keeps
            // the frames it was loaded with.
            if (first >= 0) {
                picture->firstFrame = picture->currentFrame = static_cast<u32>(first);
                picture->frameCount = static_cast<u32>(anim->GetTagFrameCount(tag));
            }
        }
        RepaintControlBackground(kFishCaughtPictureId, 0);
        AskRedraw(picture);
    }
    world::SetGameCursor(0, -1);
    // Keep is tested first, so an offer with neither button would still leave Release to press.
    if (!gDialog.offer.keep)
        OfferOnly(kFishCaughtRelease, kFishCaughtKeep);
    else if (!gDialog.offer.release)
        OfferOnly(kFishCaughtKeep, kFishCaughtRelease);
    PlayCatchSound(gDialog.offer.catchCue);
}

}  // namespace

const char* FishCaughtText(bool weight) { return weight ? gDialog.weight : gDialog.name; }

bool FishCaughtOpen() { return gDialog.open; }

u32 FishCaughtHandler(u32 id, u32 arg) {
    // Once a result is set, further presses are ignored, so the first button decides.
    if (!gDialog.open || DialogResult != DIALOG_RESULT_PENDING) return arg;
    if (id != static_cast<u32>(kFishCaughtKeep) && id != static_cast<u32>(kFishCaughtRelease)) return arg;
    // Disabling both buttons also stops CloseFishCaught, which looks for an enabled one, from
    // pressing again.
    SetHotspotFlags(GSHS_DISABLED, kFishCaughtKeep, 0);
    SetHotspotFlags(GSHS_DISABLED, kFishCaughtRelease, 0);
    EndDialogInterface(nullptr, static_cast<i32>(id));
    return arg;
}

i32 RunFishCaughtDialog(fishing::Fish* fish, const FishCaughtOffer& offer) {
    // Used for a null fish and for any result that is not one of the two buttons. When both are
    // offered it is Keep.
    const i32 fallback = offer.keep ? kFishCaughtKeep : kFishCaughtRelease;
    if (fish == nullptr) return fallback;
    gDialog.fish = fish;
    gDialog.offer = offer;
    gDialog.volumeResult = OpenVolume("FishCaught.gsv", 1) & 0xFF;
    gDialog.open = true;
    RunDialogInterface("FishCaught.gsi", FishCaughtHandler, InitDialog, nullptr);
    gDialog.open = false;
    gDialog.fish = nullptr;
    const i32 result = DialogResult;
    return result == kFishCaughtKeep || result == kFishCaughtRelease ? result : fallback;
}

// Keep is tried first, so closing the dialog from outside keeps the fish whenever Keep is offered,
// and releases it otherwise. The press takes the same path as the player's, so RunFishCaughtDialog
// returns that button.
void CloseFishCaught() {
    if (!gDialog.open) return;
    for (i32 id : {kFishCaughtKeep, kFishCaughtRelease}) {
        GSHotspot* h = FindHotspot(static_cast<u32>(id), 0);
        if (h != nullptr && (h->flags & GSHS_DISABLED) == 0) {
            FishCaughtHandler(static_cast<u32>(id), 0);
            return;
        }
    }
}

}  // namespace screens
