// The shared screen helpers: background repaint, tab rows and tab rollovers.
#include "screens/screenhelpers.h"

#include <algorithm>

#include "app/gamehooks.h"
#include "applib/hotspot.h"
#include "applib/ibutton.h"
#include "applib/input.h"
#include "applib/interface.h"
#include "screens/tacklelabels.h"
#include "sound/soundstate.h"

i32 gTabRolloverSound = 3006;

namespace {

// The tab that last played the rollover sound (0: none).
u32 gLastRolloverTab = 0;

}  // namespace

void RepaintControlBackground(u32 controlId, u32 otherGroup) {
    GSHotspot* control = FindHotspot(controlId, 0);
    if (control == nullptr || control->buffer == nullptr) return;
    GSBuffer* buffer = control->buffer;
    GSRect clip{};
    buffer->GetClipRect(&clip);
    i32 x = control->x, y = control->y, width = control->width, height = control->height;
    if (x < clip.x) {
        // The part cut off on the left comes off the width before x moves: with the clip at 10, a
        // control at 4 that is 20 wide becomes 14 wide at 10.
        width -= clip.x - x;
        x = clip.x;
    }
    if (y < clip.y) {
        height -= clip.y - y;
        y = clip.y;
    }
    width = std::min(width, clip.x + clip.width - x);
    height = std::min(height, clip.y + clip.height - y);
    if (width <= 0 || height <= 0) return;

    // Limits the drawing to the visible part of the control. The buffer's own clip, saved above,
    // and the previous current buffer are both put back after the loop.
    buffer->SetClipRect(x, y, width, height);
    GSBuffer* previous = GSBuffer::SetCurrent(buffer);
    const i32 right = x + width, bottom = y + height;
    // From the tail: the order the draw pass paints in, back to front.
    for (GSHotspot* h = gHotspots.tail; h != nullptr && h != control; h = h->prev) {
        if (h->group != control->group && h->group != otherGroup) continue;
        if (h->buffer != buffer) continue;
        // A hotspot whose right or bottom edge just touches the rectangle still counts as
        // overlapping; the clip keeps its painting inside.
        if (!(h->x < right && h->x + h->width >= x && h->y < bottom && h->y + h->height >= y)) continue;
        if (h->drawCallback != nullptr)
            h->drawCallback(h);
        else
            h->Draw();
    }
    buffer->SetClipRect(&clip);
    GSBuffer::SetCurrent(previous);
}

void SetTabButtons(const u32* ids, i32 count, u32 selectedId) {
    // Ids without a button are skipped, so a row can be set before its page is built.
    for (i32 i = 0; i < count; ++i)
        if (FindButton(ids[i]) != nullptr) SetButtonState(ids[i], ids[i] == selectedId ? 1 : 0);
}

void SetRolloverCallbacks(const u32* ids, i32 count) {
    for (i32 i = 0; i < count; ++i)
        if (GSIButton* b = FindButton(ids[i])) b->eventCallback = RolloverTabEvent;
}

u32 RolloverTabEvent(GSHotspot* hotspot, u32 flags) {
    if (tackle::AnglerBusy() || (hotspot->flags & GSHS_BUTTON) == 0) return 0;
    auto* button = static_cast<GSIButton*>(hotspot);
    u32 result = gHotspots.active == button ? GSEV_CONSUMED : 0;
    if ((gInput.left & GSBUTTON_PRESSED) != 0 && (flags & GSEV_INSIDE) != 0) {
        // The on state is tested before it is set below; the other way round, no press would ever
        // notify.
        if (button->on == 0) result = GSEV_CONSUMED | GSEV_NOTIFY;
        gHotspots.active = button;
        button->on = 1;
    }
    const bool anyDown = ((gInput.left | gInput.right | gInput.middle) & GSBUTTON_DOWN) != 0;
    // The tab stays the active hotspot until the left, right and middle buttons are all up.
    if (!anyDown && gHotspots.active == button) gHotspots.active = nullptr;

    const u32 base = button->firstFrame;
    // Being on wins over hovering, so a pressed tab does not change its frame when the pointer
    // enters it.
    const u32 frame = button->on != 0 ? base + 2 : (flags & GSEV_INSIDE) != 0 ? base + 1 : base;
    // Acting only on a change of frame makes the press sound play once and avoids needless
    // redraws.
    if (frame != button->currentFrame) {
        if (frame == base + 2) PlaySoundEffect(kTabPressSound);
        button->currentFrame = frame;
        AskRedraw(button);
    }
    if (frame == base + 1) {
        // The remembered id keeps the sound from repeating while the pointer rests on the tab.
        // Leaving or pressing the tab clears it, but only if it is still this tab's, so a
        // neighbour entered meanwhile keeps its own mark.
        if (gLastRolloverTab != button->id) {
            gLastRolloverTab = button->id;
            PlaySoundEffect(gTabRolloverSound);
        }
    } else if (gLastRolloverTab == button->id) {
        gLastRolloverTab = 0;
    }
    return result;
}

bool InputFromJoystick() { return ((gInput.anyInput | gInput.left | gInput.right) & kInputByJoystick) != 0; }

void ResetScreenHelpersForTesting() {
    gTabRolloverSound = 3006;
    gLastRolloverTab = 0;
}
