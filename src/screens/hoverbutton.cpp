#include "screens/hoverbutton.h"

#include "applib/hotspot.h"
#include "applib/ibutton.h"
#include "applib/input.h"
#include "screens/screenhelpers.h"
#include "screens/simpanel.h"
#include "screens/simpanel_screen.h"

namespace screens {

namespace {

// Set in the modifier word when the input came from the joystick.

// Set while the aim button holds the mouse for the marker's placing, so that
// the end of placing lets go of it (and not of a press of its own). A panel
// closed meanwhile only makes the next opening's first pass show the rest frame.
bool gAimHeldForPlacing = false;

constexpr u32 kHoverButtonIds[] = {kPanelProTipId, kPanelLiveWellId, kPanelDepthSounderId, kPanelNavButtonId,
                                   kPanelAttractantId};

}  // namespace

u32 HoverPushButtonEvent(GSHotspot* hotspot, u32 flags) {
    if ((hotspot->flags & GSHS_BUTTON) == 0) return 0;
    auto* button = static_cast<GSIButton*>(hotspot);
    if (gHotspots.active != nullptr && gHotspots.active != button) return 0;
    const u32 first = button->firstFrame;
    const u32 count = button->frameCount > 0 ? button->frameCount : 1;
    const u32 pressed = first + count - 1;
    const bool holding = gHotspots.active == button;
    bool over = (flags & GSEV_INSIDE) != 0;
    if (!over && holding) {
        // The strip shares its window with the 3D view, whose buffer lies
        // under it: the held button's later messages can find the mouse
        // given to the view's buffer. Whether it is over the button is then
        // judged in the strip's own coordinates, as the press was.
        i32 mx = 0, my = 0;
        GetMousePosition(button->buffer, &mx, &my);
        over = mx >= button->x && my >= button->y && mx < button->x + button->width && my < button->y + button->height;
    }
    // A press of this frame is a press though the button came up within the
    // frame (a tap): the button holds the mouse, and the next pass, the
    // button up, completes the click, as Cast takes a tap.
    const bool leftDown = (gInput.left & (GSBUTTON_DOWN | GSBUTTON_PRESSED | GSBUTTON_DOUBLE)) != 0;
    u32 result = 0;
    u32 frame = button->currentFrame;
    if (over && !leftDown) {
        const bool rightClick = (gInput.right & GSBUTTON_PRESSED) != 0 && (gInput.right & kInputByJoystick) == 0;
        if (button->id == kPanelProTipId && rightClick) {
            LatchInput();
            gSimPanel.game->ShowHelpTopic(kProTipHelpTopic);
            return 0;
        }
        if (holding) {
            result = GSEV_NOTIFY;
            frame = first;
            gHotspots.active = nullptr;
        } else if (count >= 3) {
            frame += 1;
            if (frame >= pressed || frame <= first) frame = first + 1;
        } else {
            frame = first;  // a tag without hover frames
        }
    } else if (over) {
        frame = pressed;
        gHotspots.active = button;
    } else {
        frame = first;
        if (!leftDown && gHotspots.active == button) gHotspots.active = nullptr;
    }

    if (frame != button->currentFrame) {
        button->currentFrame = frame;
        AskRedraw(button);
        if (frame == pressed)
            PlayPanelSound(button->id == kPanelAttractantId ? kAttractantPressSound : kHoverPressSound);
    }
    RolloverSound(button->id, frame > first && frame < first + count, frame == first);
    if (gHotspots.active == button) result |= GSEV_CONSUMED;
    return result;
}

void RolloverSound(u32 id, bool hovering, bool atRest) {
    if (hovering && gSimPanel.lastHoverId != id) {
        PlayPanelSound(RolloverSoundId);
        gSimPanel.lastHoverId = id;
    } else if (atRest && gSimPanel.lastHoverId == id) {
        gSimPanel.lastHoverId = 0;
    }
}

u32 AimButtonEvent(GSHotspot* hotspot, u32 flags) {
    if ((hotspot->flags & GSHS_BUTTON) == 0) return 0;
    auto* button = static_cast<GSIButton*>(hotspot);
    const u32 first = button->firstFrame;
    if (CastMarkerPlacing()) {
        const u32 count = button->frameCount;
        u32 frame = first;
        if (count >= 3) {
            frame = button->currentFrame + 1;
            if (frame <= first || frame > first + count - 2) frame = first + 1;
        }
        if (frame != button->currentFrame) {
            button->currentFrame = frame;
            AskRedraw(button);
        }
        gHotspots.active = button;
        gAimHeldForPlacing = true;
        return GSEV_CONSUMED;
    }
    if (gAimHeldForPlacing) {
        gAimHeldForPlacing = false;
        if (gHotspots.active == button) gHotspots.active = nullptr;
        if (button->currentFrame != first) {
            button->currentFrame = first;
            AskRedraw(button);
        }
        RolloverSound(button->id, false, true);
        return 0;
    }
    return HoverPushButtonEvent(hotspot, flags);
}

void SetHoverPushButtonRoutines() {
    for (u32 id : kHoverButtonIds)
        if (GSHotspot* h = FindHotspot(id, 0)) h->eventCallback = HoverPushButtonEvent;
    if (GSHotspot* aim = FindHotspot(kPanelAimId, 0)) aim->eventCallback = AimButtonEvent;
}

}  // namespace screens
