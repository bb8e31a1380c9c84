// The cast page: seven cast buttons, the cast's picture and its movie.
#include "screens/castpage.h"

#include <algorithm>

#include "app/programmenu.h"
#include "app/screens.h"
#include "applib/app.h"
#include "applib/hotspot.h"
#include "applib/ibutton.h"
#include "applib/input.h"
#include "applib/interface.h"
#include "base/gsfile.h"
#include "core/stream.h"
#include "fishing/caster.h"
#include "media/movie.h"
#include "screens/screenhelpers.h"
#include "screens/tacklebox.h"
#include "screens/tacklelabels.h"

namespace {

// Indexed by cast type 0..6, so the order must match kCastIds: entry 2 is the movie for button
// 26803.
const char* const kMovies[kCastButtonCount] = {"Avis\\FlipCast.avi", "Avis\\Underhand.avi", "Avis\\Pitch.avi",
                                               "Avis\\Skip.avi",     "Avis\\SideArm.avi",   "Avis\\OvrHand.avi",
                                               "Avis\\2Hand.avi"};
// The ids must stay consecutive and in cast type order, because the rest of the page turns an id
// into a type by subtracting kCastButtonFirst.
const u32 kCastIds[kCastButtonCount] = {26801, 26802, 26803, 26804, 26805, 26806, 26807};
// Where a click made during the movie may land once it ends.
const u32 kClickTargets[] = {26801, 26802, 26803, 26804, 26805, 26806, 26503, 26807, 26504, 26505, 26506};

// The page's part of the tackle box's state.
CastPageState& gCast = gTackleBox.castPage;

// The movie object is created on the first call and then reused, so every demonstration plays
// through the same one.
KovraMovie& DemoMovie() {
    static KovraMovie movie;
    return movie;
}

// The type isn't stored separately but derived from the checked button: 26804 - 26801 gives type
// 3.
i32 CurrentType() { return static_cast<i32>(gCast.castButton - kCastButtonFirst); }

// The caster's own type wins while a caster exists; before that the saved preferences supply it.
i32 AnglerCastType() {
    return fishing::gCaster != nullptr ? fishing::gCaster->castType : fishing::gCasterPrefs.castType;
}

// Visits all seven items, so checking one also clears the one checked before.
void CheckMenuItems(i32 type) {
    for (i32 t = 0; t < kCastButtonCount; ++t) CheckCommandItem(CommandId::kFirstCast + static_cast<u32>(t), t == type);
}

void Redraw(u32 id) {
    if (GSIButton* b = FindButton(id)) AskRedraw(b);
}

// Plays the cast's movie inside the area; the game's sounds go on.
void PlayDemo(GSIButton* area) {
    const char* path = FindFile(kMovies[CurrentType()]);
    if (path == nullptr) return;  // a missing movie fails quietly
    // The movie needs a parent window; when the area has no buffer, or its buffer no window, the
    // main window stands in.
    win::HWND parent = area->buffer != nullptr ? area->buffer->GetWindow() : nullptr;
    if (parent == nullptr) parent = gApp.mainWindow;
    DemoMovie().Play(parent, path, area->x, area->y, area->width, area->height, MovieFlag::kKeepSound);
}

// A button pressed while the movie ran takes effect once it ends.
bool ForwardClickAfterMovie() {
    // The three button states are merged first, so a press of any of them during the movie counts.
    if (((gInput.left | gInput.right | gInput.middle) & (GSBUTTON_DOWN | GSBUTTON_PRESSED)) == 0) return false;
    // Only controls listed in kClickTargets are notified; a click over anything else is dropped
    // and reported as false. A control without its own callback gets the general Notify instead.
    GSHotspot* under = FindHotspotUnderMouse(nullptr);
    if (under == nullptr) return false;
    for (u32 id : kClickTargets) {
        if (under->id == id) {
            if (under->notifyCallback != nullptr)
                under->notifyCallback(id, 0);
            else
                under->Notify(0);
            return true;
        }
    }
    return false;
}

}  // namespace

const char* CastMovieName(i32 type) { return type >= 0 && type < kCastButtonCount ? kMovies[type] : nullptr; }

void InitCastPage() {
    // The type becomes an index and an id offset below, so it is brought into 0..6 before use.
    const i32 type = std::clamp(AnglerCastType(), 0, kCastButtonCount - 1);
    gCast.castButton = kCastButtonFirst + static_cast<u32>(type);
    for (u32 id : kCastIds) HookControl(id, nullptr, CastButtonEvent);
    tackle::SetFrameOffset(kCastPictureId, type);
    SetTabButtons(kCastIds, kCastButtonCount, gCast.castButton);
    CheckMenuItems(type);
    // CastMovieEvent is what starts the movie, so the area must receive events: tracking is
    // switched on and the no-events flag removed along with setting the callback.
    if (GSHotspot* area = FindHotspot(kCastMovieAreaId, 0)) {
        area->flags = (area->flags | GSHS_TRACK) & ~GSHS_NO_EVENTS;
        area->eventCallback = CastMovieEvent;
    }
    // This only raises a request; CastMovieEvent picks it up when the area next gets an event.
    gCast.playRequested = true;
}

u32 CastPageHandler(u32 controlId, u32 arg) {
    // While the angler is busy no cast change or replay is accepted. The argument is handed back
    // unchanged on every path.
    if (tackle::AnglerBusy()) return arg;
    if (controlId == kCastReplayId) {
        gCast.playRequested = true;
    } else if (controlId >= kCastButtonFirst && controlId < kCastButtonFirst + kCastButtonCount) {
        // Passes on the type, e.g. 26806 gives 5. The checked button in gCast isn't written here;
        // SelectCastType does that.
        fishing::SetCastType(static_cast<i32>(controlId - kCastButtonFirst));
        SendHotspotEvent(kPanelCastButton, 0);
        Redraw(kCastMovieAreaId);
    }
    return arg;
}

void ShowCastPage(bool shown) {
    if (shown) SetTabButtons(kCastIds, kCastButtonCount, gCast.castButton);
}

// The button state is updated even with the tackle box closed, so the page shows the right cast
// when it opens; the page switch, redraws and movie request happen only while the box is shown.
void SelectCastType(i32 type) {
    if (type < 0 || type >= kCastButtonCount) return;
    gCast.castButton = kCastButtonFirst + static_cast<u32>(type);
    SetTabButtons(kCastIds, kCastButtonCount, gCast.castButton);
    if (!TackleBoxShown()) return;
    if (CurrentTackleBoxPage() != kCastTabId) SelectTackleBoxPage(kCastTabId);
    Redraw(kTackleBoxLureRedrawId);
    tackle::SetFrameOffset(kCastPictureId, type);
    Redraw(kCastPictureId);
    Redraw(gCast.castButton);
    gCast.playRequested = true;
}

// On any failure castButton keeps its old value. A readable but wrong id is clamped: 0 becomes
// 26801 and 30000 becomes 26807.
bool LoadCastType(StreamIO* file) {
    if (file == nullptr || file->GetStatus() != STRM_OK) return false;
    i16 id = 0;
    if (!file->ReadValue(&id)) return false;
    // A damaged record must not name a button beyond the seven casts.
    gCast.castButton = static_cast<u32>(std::clamp<i32>(id, kCastButtonFirst, kCastButtonFirst + kCastButtonCount - 1));
    return true;
}

bool SaveCastType(StreamIO* file) {
    if (file == nullptr || file->GetStatus() != STRM_OK) return false;
    // The cast ids end at 26807, below the i16 limit of 32767, so the narrowing loses nothing.
    return file->WriteValue(static_cast<i16>(gCast.castButton));
}

u32 CastButtonEvent(GSHotspot* button, u32 flags) {
    if (tackle::AnglerBusy()) return 0;
    // A left press inside the button asks for the movie even if that cast is already checked. The
    // rollover routine still runs, but its result is replaced so that the press is consumed and
    // the button notifies.
    if ((gInput.left & GSBUTTON_PRESSED) != 0 && (flags & GSEV_INSIDE) != 0) {
        gCast.playRequested = true;
        RolloverTabEvent(button, flags);
        return GSEV_CONSUMED | GSEV_NOTIFY;
    }
    return RolloverTabEvent(button, flags);
}

u32 CastMovieEvent(GSHotspot* hotspot, u32) {
    // The flag test must come before the cast below, which is valid only for a hotspot that really
    // is a GSIButton.
    if (tackle::AnglerBusy() || (hotspot->flags & GSHS_BUTTON) == 0) return 0;
    auto* area = static_cast<GSIButton*>(hotspot);
    const u32 frame = area->firstFrame + static_cast<u32>(CurrentType());
    const bool frameChanged = frame != area->currentFrame;
    area->currentFrame = frame;
    // The start takes two events. The first sees playRequested, asks for a redraw and sets
    // playNow; the second finds playNow and plays. This gives the area a chance to show the new
    // cast's frame before the movie covers it.
    if (gCast.playNow) {
        gCast.playNow = false;
        // Both flags are cleared before playing, so a missing movie isn't tried again at each
        // event, and a request raised by a forwarded click isn't wiped.
        gCast.playRequested = false;
        PlayDemo(area);
        // Once a click has been handed on, the area is left alone for this event.
        if (ForwardClickAfterMovie()) return 0;
    }
    AskRedraw(area);
    if (gCast.playRequested) gCast.playNow = true;
    if (frameChanged) AskRedraw(area);
    return 0;
}

u32 CastButton() { return gCast.castButton; }
bool CastPlayRequested() { return gCast.playRequested; }
