// The detail-level dialog: toggles, the water-animation radio buttons, the
// two sliders and the watcher that follows a switch of rendering kind.
#include "screens/detaillevels.h"

#include <algorithm>

#include "app/gamehooks.h"
#include "app/screens.h"
#include "applib/hotspot.h"
#include "applib/ibutton.h"
#include "applib/input.h"
#include "base/gsfile.h"
#include "sound/soundstate.h"
#include "world/detailoptions.h"

namespace {

// Lets the player edit the detail record of the current kind of rendering, with changes taking
// effect in the record at once. DetailInit picks the record and installs the callbacks, then
// LoadControls shows its values. Toggles and sliders change their own control and return a
// notification, on which DetailHandler copies the control's state into the record; the radio
// buttons write to it directly. KindWatcher swaps the record when the rendering kind changes. All
// callbacks share the single state d, whose record is null after closing.
constexpr i32 kPressSound = 3001;

// State of the one open dialog. An id of 0 in grabbed or capture means that no control holds the
// mouse.
struct Detail {
    world::DetailOptions* record = nullptr;
    i32 fileKnobOffset = kKnobMin;  // slider 28007's offset as the interface file gave it
    bool fileKnobRead = false;
    u32 grabbed = 0;   // the slider being dragged
    u32 capture = 0;   // the toggle pressed
};
Detail d;

GSIButton* Button(u32 id) { return dynamic_cast<GSIButton*>(FindHotspot(id, 0)); }

void ShowFrame(GSIButton* b, u32 frame) {
    if (b == nullptr) return;
    // Limits the frame to those the button has: asking for frame 2 of a button with two frames
    // shows its second one.
    const u32 want = b->firstFrame + std::min(frame, b->frameCount > 0 ? b->frameCount - 1 : 0);
    if (b->currentFrame != want) {
        b->currentFrame = want;
        AskRedraw(b);
    }
}

// Returns the address of the record's field, so one lookup serves both loading and storing. The
// record must not be null; other ids give null.
u8* ToggleField(u32 id) {
    switch (id) {
        case kDetailWaterTransId: return &d.record->waterTrans;
        case kDetailRainId: return &d.record->rain;
        case kDetailWallsId: return &d.record->walls;
        default: return nullptr;
    }
}
// Any id but the culling slider's leads to the visible distance, so callers check the id first.
f32* SliderField(u32 id) { return id == kDetailCullingId ? &d.record->culling : &d.record->visibleDist; }

// The kind is told by the record's address, not by a value in it.
bool Software() { return d.record == &world::gDetailOptions[0]; }

// Every control shows the record.
void LoadControls() {
    if (GSHotspot* trans = FindHotspot(kDetailWaterTransId, 0)) {
        if (Software())
            trans->flags |= GSHS_HIDDEN | GSHS_DISABLED;
        else
            trans->flags &= ~(GSHS_HIDDEN | GSHS_DISABLED);
    }
    for (u32 id = kDetailWaterTransId; id <= kDetailWallsId; ++id)
        if (GSIButton* b = Button(id)) {
            // The result is used without a test, so each id in this loop's range must be known to
            // ToggleField.
            b->on = *ToggleField(id) != 0;
            ShowFrame(b, b->on);
        }
    for (u32 id = kDetailCullingId; id <= kDetailVisibleDistId; ++id)
        if (GSIButton* b = Button(id)) {
            b->imageX = DetailKnobForValue(*SliderField(id));
            AskRedraw(b);
        }
    // These buttons choose their frame in DrawWaterAnim, so a redraw is enough to show the
    // record's value.
    for (u32 id = kDetailWaterAnimFirstId; id < kDetailWaterAnimFirstId + 3; ++id)
        if (GSHotspot* h = FindHotspot(id, 0)) AskRedraw(h);
}

// A press inside captures the mouse and the release decides: inside it flips the toggle, outside
// it changes nothing. While captured, the events are consumed.
u32 ToggleEvent(GSHotspot* h, u32 flags) {
    const bool inside = (flags & GSEV_INSIDE) != 0;
    if (d.capture == 0 && inside && (gInput.left & GSBUTTON_PRESSED)) {
        d.capture = h->id;
        SetActiveHotspot(h->id, 0);
        return GSEV_CONSUMED;
    }
    if (d.capture == h->id && (gInput.left & GSBUTTON_DOWN) == 0) {
        d.capture = 0;
        SetActiveHotspot(0, 0);
        if (!inside) return 0;
        auto* b = dynamic_cast<GSIButton*>(h);
        if (b != nullptr) {
            b->on = b->on != 0 ? 0 : 1;
            b->currentFrame = b->firstFrame + b->on;
        }
        AskRedraw(h);
        return GSEV_CONSUMED | GSEV_NOTIFY;
    }
    return d.capture == h->id ? GSEV_CONSUMED : 0;
}

void DrawWaterAnim(GSHotspot* h) {
    auto* b = dynamic_cast<GSIButton*>(h);
    if (b != nullptr && d.record != nullptr) {
        const bool chosen = h->id == kDetailWaterAnimFirstId + static_cast<u32>(d.record->waterAnim);
        // The frame is chosen at draw time from the record, so the three buttons cannot show two
        // choices at once.
        b->currentFrame = b->firstFrame + (chosen ? std::min<u32>(2, b->frameCount - 1) : 0);
    }
    h->Draw();
}

u32 RadioEvent(GSHotspot* h, u32 flags) {
    if ((flags & GSEV_INSIDE) == 0 || (gInput.left & GSBUTTON_PRESSED) == 0 || d.record == nullptr) return 0;
    // Worked out before the record is overwritten, because the button that loses the choice needs
    // a redraw too.
    const u32 previous = kDetailWaterAnimFirstId + static_cast<u32>(d.record->waterAnim);
    d.record->waterAnim = static_cast<i32>(h->id - kDetailWaterAnimFirstId);
    if (GSHotspot* old = FindHotspot(previous, 0)) AskRedraw(old);
    AskRedraw(h);
    return GSEV_CONSUMED | GSEV_NOTIFY;
}

// The slider's frame shows only within its own rectangle: the picture is a
// strip with the knob that the offset slides along.
void DrawSlider(GSHotspot* h) {
    if (h->buffer == nullptr) return;
    GSRect clip{};
    h->buffer->GetClipRect(&clip);
    h->buffer->SetClipRect(h->x, h->y, h->width, h->height);
    h->Draw();
    h->buffer->SetClipRect(&clip);
}

u32 SliderEvent(GSHotspot* h, u32 flags) {
    auto* b = dynamic_cast<GSIButton*>(h);
    if (b == nullptr || d.record == nullptr) return 0;
    const bool inside = (flags & GSEV_INSIDE) != 0;
    if (d.grabbed == 0 && inside && (gInput.left & GSBUTTON_PRESSED)) {
        d.grabbed = h->id;
        SetActiveHotspot(h->id, 0);
        if (b->currentFrame != b->firstFrame + 2) PlaySoundEffect(kPressSound);
        ShowFrame(b, 2);
    }
    // Follows the grab in the same event, so the knob jumps to the mouse on the press itself.
    if (d.grabbed == h->id) {
        if ((gInput.left & GSBUTTON_DOWN) == 0) {
            d.grabbed = 0;
            SetActiveHotspot(0, 0);
            ShowFrame(b, inside ? 1 : 0);
            // No notification is needed on release, since each move while the button was down has
            // already sent one.
            return 0;
        }
        // The file offset was read from the culling slider, so it is paired with that slider's x
        // for both sliders. The slider's own x is the fallback when that control is absent.
        b->imageX = DetailKnobOffsetForMouse(gInput.mouseX, d.fileKnobOffset,
                                             FindHotspot(kDetailCullingId, 0) != nullptr
                                                 ? FindHotspot(kDetailCullingId, 0)->x
                                                 : h->x);
        AskRedraw(h);
        return GSEV_CONSUMED | GSEV_NOTIFY;
    }
    if (inside) {
        // The knob rolls over with the game's rollover sound ("RolloverSound";
        // 0 is none).
        if (b->currentFrame != b->firstFrame + 1 && RolloverSoundId != 0) PlaySoundEffect(RolloverSoundId);
        ShowFrame(b, 1);
    } else {
        ShowFrame(b, 0);
    }
    return 0;
}

// Compares addresses, so a switch of rendering kind shows up at the next event. Nothing is copied
// back, as edits are stored as they happen. The event then goes on to the control's own handling.
u32 KindWatcher(GSHotspot* h, u32 flags) {
    world::DetailOptions* now = &world::CurrentDetailOptions();
    if (now != d.record) {
        d.record = now;
        LoadControls();
        AskRedraw(h);
    }
    return h->HandleEvent(flags);
}

void DetailInit(ProgInterface*, const char*) {
    d.record = &world::CurrentDetailOptions();
    d.grabbed = d.capture = 0;
    for (u32 id = kDetailWaterTransId; id <= kDetailWallsId; ++id)
        if (GSHotspot* h = FindHotspot(id, 0)) {
            h->flags |= GSHS_TRACK;
            h->eventCallback = ToggleEvent;
        }
    for (u32 id = kDetailWaterAnimFirstId; id < kDetailWaterAnimFirstId + 3; ++id)
        if (GSHotspot* h = FindHotspot(id, 0)) {
            h->drawCallback = DrawWaterAnim;
            h->eventCallback = RadioEvent;
        }
    // Must be read before LoadControls below, which replaces imageX with the position for the
    // record's value.
    if (GSIButton* first = Button(kDetailCullingId)) d.fileKnobOffset = first->imageX;
    for (u32 id = kDetailCullingId; id <= kDetailVisibleDistId; ++id)
        if (GSHotspot* h = FindHotspot(id, 0)) {
            h->flags |= GSHS_TRACK;
            h->drawCallback = DrawSlider;
            h->eventCallback = SliderEvent;
        }
    if (GSHotspot* frame = FindHotspot(kDetailFrameId, 0)) {
        frame->flags |= GSHS_TRACK;
        frame->eventCallback = KindWatcher;
    }
    LoadControls();
}

// Returns 0 for commands it has dealt with and passes other ids back unchanged. Once the record is
// null everything is passed back.
u32 DetailHandler(u32 id, u32) {
    if (d.record == nullptr) return id;
    if (u8* field = ToggleField(id)) {
        if (GSIButton* b = Button(id)) *field = b->on != 0 ? 1 : 0;
    } else if (id == kDetailCullingId || id == kDetailVisibleDistId) {
        if (GSIButton* b = Button(id)) *SliderField(id) = DetailValueForKnob(b->imageX);
    } else if (id == kInterfaceClosingId) {
        d.record = nullptr;
    } else if (id == kDetailEnterId || id == kDetailEscapeId) {
        // A click on either ends the dialog, as Esc does: what the player
        // changed is in the record already.
        EndDialogInterface(nullptr, static_cast<i32>(id));
    } else {
        return id;
    }
    return 0;
}

}  // namespace

void OpenDetailLevels() {
    OpenVolume("DetailLevels.gsv", 1);
    RunDialogInterface("DetailLevels.gsi", DetailHandler, DetailInit, nullptr);
}

i32 DetailKnobOffsetForMouse(i32 mouseX, i32 fileKnobOffset, i32 sliderX) {
    // With mouse 200, file offset -180 and slider x 100 the result before clamping is 200 - 280 -
    // 10 = -90.
    return std::clamp(mouseX + (fileKnobOffset - sliderX) - 10, kKnobMin, kKnobMax);
}

// The travel is counted from kKnobMin in 170ths: 85 steps above it give 0.5.
f32 DetailValueForKnob(i32 offset) { return static_cast<f32>(offset - kKnobMin) * (1.0f / 170.0f); }

// The value 0.5 gives 85 - 180 = -95. Fractions are cut towards zero, so 0.25 gives -137 from
// -137.5.
i32 DetailKnobForValue(f32 value) { return static_cast<i32>(value * 170.0f - 180.0f); }
