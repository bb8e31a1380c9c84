// Small lake map panel, dot blink, map weigh-in button (see smallmap.h).
#include "screens/smallmap.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "app/gamehooks.h"
#include "app/gametime.h"
#include "app/screens.h"
#include "applib/anim.h"
#include "applib/bitmap.h"
#include "applib/bitmaptable.h"
#include "applib/hotspot.h"
#include "applib/input.h"
#include "applib/sessionfacts.h"
#include "fishing/boat.h"
#include "screens/travel.h"
#include "world/lake.h"

// Draws the lake picture with the boat's blinking dot and, outside game mode 0, a weigh-in button,
// and follows the mouse over that button. SetupSmallMap hooks the two callbacks, loads the picture
// and measures the button. SmallMapEvent then advances the button and the blink, places the dot
// and asks for redraws, and SmallMapDraw paints what it finds in gSmallMap, which all of them
// share. DotBlink, MapWeighInButton and the opaque-area search keep no tie to that state, so
// another map can use them.
SmallMapState gSmallMap;

namespace {

// The weigh-in button's tag in the map pictures.
constexpr i32 kWeighInTag = 1;
constexpr u32 kDotColour = 0x10000u | 0x7C00u;  // RGB555 red

bool TournamentOrCareer() { return gSession.GameMode() != 0; }

GameTimer gBlinkTimer{0, GAMETIMER_NO_LIMIT};

// The bitmap of the frame's first event when that draws one; else null.
const GSBitmap* FirstFrameBitmap(GSAnim* anim, i32 frame) {
    const GSAnimFrame* r = anim->FrameRecord(frame);
    if (!r || !r->events || !anim->events) return nullptr;
    // The record points into the animation's shared event words, so its offset is checked: the
    // whole bitmap event must fit before its slot and index are read.
    const std::ptrdiff_t at = r->events - anim->events;
    if (at < 0 || static_cast<u64>(at) + GSA_EVENT_WORDS[GSA_EV_BITMAP] > anim->eventWords) return nullptr;
    if (r->events[0] != GSA_EV_BITMAP) return nullptr;
    const i32 slot = static_cast<i16>(r->events[1]);
    const i32 index = static_cast<i16>(r->events[2]);
    if (slot <= 0 || slot >= anim->slotCount || !anim->tables || !anim->tables[slot]) return nullptr;
    return anim->tables[slot]->GetBitmap(index);
}

}  // namespace

bool DotBlink::Step(i32 elapsedMs) {
    // A negative reading is replaced by all that remains, which flips the dot at once.
    if (elapsedMs < 0) elapsedMs = remainingMs;
    remainingMs -= elapsedMs;
    if (remainingMs > 0) return false;
    visible = !visible;
    // Each phase starts with its full length and overshoot is dropped: hidden with 200 left and
    // 250 elapsed, the dot shows for a full 400. One call flips it once at most, however long the
    // gap.
    remainingMs = visible ? kDotShownMs : kDotHiddenMs;
    return true;
}

bool MapWeighInButton::Step(bool inside, bool anyDown, bool pressed, i32 lastState) {
    const i32 before = state;
    if (!inside) {
        state = 0;
        // Sliding off with a button still held keeps the capture, so coming back resumes the
        // press. Letting go outside drops it without a request.
        if (capture && !anyDown) capture = false;
    } else if (!anyDown) {
        // A press that ends over the button asks for the weigh-in once.
        state = capture ? 0 : 1;
        if (capture) {
            capture = false;
            request = true;
        }
    } else {
        // Only a left press made over the button captures it. A button already held when the mouse
        // arrives leaves the state as it was.
        if (pressed) capture = true;
        // The state climbs one step per call up to lastState, so the pressed pictures play in
        // turn: from 1 under the mouse with lastState 3 it goes 2, 3 and stays there.
        if (capture && state < lastState) ++state;
    }
    return state != before;
}

// Lake y grows upwards and picture y downwards, hence the subtraction from the bottom edge. On a
// 200 x 100 picture at (10, 20), a boat at (8320, 6340) in a 16640 x 12680 lake lands at (110,
// 70). The lake's sizes must not be zero.
void MapDotPosition(f32 boatX, f32 boatY, i32 x, i32 y, i32 w, i32 h, f32 lakeW, f32 lakeH, i32* outX, i32* outY) {
    *outX = static_cast<i32>(static_cast<f32>(w) * boatX / lakeW + static_cast<f32>(x));
    *outY = static_cast<i32>(static_cast<f32>(y + h) - static_cast<f32>(h) * boatY / lakeH);
}

namespace {

// A column of -1 means that no row qualified.
struct Corner {
    i32 col = -1, row = -1;
};

// The row whose opaque run and column run from its first opaque pixel (in
// the scan direction) make the largest squarish area.
Corner FindCorner(const u8* px, i32 w, i32 h, i32 pitch, bool fromBottomRight) {
    Corner best;
    i64 bestArea = 0;
    auto at = [&](i32 c, i32 r) { return px[static_cast<i64>(r) * pitch + c] != 0; };
    const i32 dir = fromBottomRight ? -1 : 1;
    for (i32 i = 0; i < h; ++i) {
        const i32 r = fromBottomRight ? h - 1 - i : i;
        i32 c = fromBottomRight ? w - 1 : 0;
        while (c >= 0 && c < w && !at(c, r)) c += dir;
        if (c < 0 || c >= w) continue;
        i32 rw = 0;
        for (i32 k = c; k >= 0 && k < w && at(k, r); k += dir) ++rw;
        i32 rh = 0;
        for (i32 k = r; k >= 0 && k < h && at(c, k); k += dir) ++rh;
        const i64 area = static_cast<i64>(rw) * rh;
        // Squarish means that the runs differ by less than half the shorter one: 40 x 30 passes
        // (10 < 15), 40 x 20 does not (20 against 10). A run of one pixel never passes, as its
        // half is 0. On equal areas the row met first is kept.
        if (std::abs(rw - rh) < std::min(rw, rh) / 2 && area > bestArea) {
            bestArea = area;
            best = Corner{c, r};
        }
    }
    return best;
}

}  // namespace

bool FindOpaqueArea(const u8* px, i32 w, i32 h, i32 pitch, GSRect* rect) {
    if (!px || w <= 0 || h <= 0) return false;
    const Corner tl = FindCorner(px, w, h, pitch, false);
    const Corner br = FindCorner(px, w, h, pitch, true);
    if (tl.col < 0 || br.col < 0) return false;
    auto at = [&](i32 c, i32 r) { return px[static_cast<i64>(r) * pitch + c] != 0; };
    i32 top = tl.row, bottom = br.row;
    // The columns stay where the two corners put them. Only the rows are stretched, for as long as
    // both side columns remain opaque.
    const i32 left = tl.col, right = br.col;
    while (top > 0 && at(left, top - 1) && at(right, top - 1)) --top;
    while (bottom < h - 1 && at(left, bottom + 1) && at(right, bottom + 1)) ++bottom;
    const i32 width = right - left + 1, height = bottom - top + 1;
    // The corners come from independent scans and may cross, which would give a size of zero or
    // less.
    if (width <= 0 || height <= 0) return false;
    *rect = GSRect{left, top, width, height};
    return true;
}

void FindOpaqueRect(GSAnim* anim, i32 frame, GSRect* rect) {
    if (!anim) return;
    const GSBitmap* bitmap = FirstFrameBitmap(anim, frame);
    // The search reads one byte per pixel, so bitmaps of other depths are refused.
    if (!bitmap || bitmap->bytesPerPixel != 1 || !bitmap->pixels) return;
    GSRect found{};
    if (!FindOpaqueArea(bitmap->pixels, bitmap->width, bitmap->height, bitmap->stride, &found)) return;
    // The area found is relative to the bitmap: (5, 3) in a frame whose rectangle starts at (40,
    // 60) becomes (45, 63).
    GSRect frameRect{};
    if (!anim->GetFrameRect(frame, &frameRect)) return;
    *rect = GSRect{frameRect.x + found.x, frameRect.y + found.y, found.width, found.height};
}

void SetupSmallMap() {
    SmallMapState& s = gSmallMap;
    // The picture draws and follows the mouse itself; what it notices still
    // goes to the screen's handler.
    HookControl(kSmallMapPictureId, SmallMapDraw, SmallMapEvent);
    SetHotspotFlags(GSHS_TRACK, kSmallMapPictureId, 0);
    // Releases the picture of an earlier set-up before its pointer is overwritten.
    FreeSmallMap();
    s.picture = LoadAnim("LakeNavPhoto.gsa");
    s.blink = DotBlink{};
    gBlinkTimer.Elapsed(true);
    s.weighIn = MapWeighInButton{};
    s.button = GSRect{};
    // Frame 2 is what SmallMapDraw uses for state 1, the button under the mouse. If nothing is
    // found the rectangle stays empty, and no mouse position counts as inside it.
    FindOpaqueRect(s.picture, 2, &s.button);
}

void FreeSmallMap() {
    if (gSmallMap.picture) gSmallMap.picture->Remove();
    gSmallMap.picture = nullptr;
}

u32 SmallMapEvent(GSHotspot* h, u32 flags) {
    SmallMapState& s = gSmallMap;
    const i32 mx = gInput.mouseX, my = gInput.mouseY;
    const bool anyDown = ((gInput.left | gInput.right | gInput.middle) & GSBUTTON_DOWN) != 0;
    const bool pressed = (gInput.left & GSBUTTON_PRESSED) != 0;
    bool released = false;
    if (TournamentOrCareer()) {
        const i32 bx = h->x + s.button.x, by = h->y + s.button.y;
        const bool inside = mx >= bx && mx < bx + s.button.width && my >= by && my < by + s.button.height;
        // The last state is one less than the number of tagged frames, so 4 frames give 3; without
        // a picture it is 2.
        const i32 last = s.picture ? std::max(0, s.picture->GetTagFrameCount(kWeighInTag) - 1) : 2;
        // The request stays set after this call, so only its change from false to true counts as a
        // release.
        const bool wasRequested = s.weighIn.request;
        if (s.weighIn.Step(inside, anyDown, pressed, last)) AskRedraw(h);
        released = s.weighIn.request && !wasRequested;
    }
    f32 bx, by, heading;
    BoatSpot(&bx, &by, &heading);
    const f32 lakeW = world::gLake ? world::gLake->extentX : 16640.0f;
    const f32 lakeH = world::gLake ? world::gLake->extentY : 12680.0f;
    i32 dx, dy;
    MapDotPosition(bx, by, h->x, h->y, h->width, h->height, lakeW, lakeH, &dx, &dy);
    if (s.blink.Step(static_cast<i32>(gBlinkTimer.Elapsed(true)))) {
        s.redraw = true;
        h->redrawCount = 2;
    }
    // Positions are compared in whole pixels, so a boat moving by less than that costs no redraw.
    if (dx != s.dotX || dy != s.dotY) {
        s.dotX = dx;
        s.dotY = dy;
        s.redraw = true;
        h->redrawCount = 2;
    }
    // The button released asks the screen's handler at once, as the photo
    // map's does: the request would otherwise wait for the next command.
    if (((flags & GSEV_INSIDE) && pressed) || released) return GSEV_CONSUMED | GSEV_NOTIFY;
    return 0;
}

void SmallMapDraw(GSHotspot* h) {
    SmallMapState& s = gSmallMap;
    GSBuffer* buffer = h->buffer;
    if (!buffer) return;
    // The caller's clip rectangle is saved here and put back at the end, since the buffer may hold
    // more than this picture.
    GSRect clip{};
    buffer->GetClipRect(&clip);
    buffer->SetClipRect(h->x, h->y, h->width, h->height);
    if (s.picture) {
        s.picture->DrawFrame(0, h->x, h->y, 0);
        // Frame 0 is the map itself, so the button's state n is drawn with frame n + 1.
        if (TournamentOrCareer()) s.picture->DrawFrame(s.weighIn.state + 1, h->x, h->y, 0);
    }
    if (s.blink.visible && s.redraw) {
        buffer->SetColor(kDotColour);
        for (i32 y = s.dotY; y < s.dotY + 2; ++y)
            for (i32 x = s.dotX; x < s.dotX + 2; ++x)
                if (x >= h->x && x < h->x + h->width && y >= h->y && y < h->y + h->height) {
                    // The 2 x 2 dot is tested pixel by pixel because a boat on the lake's far edge
                    // maps just past the picture.
                    const GSPoint point{x, y};
                    buffer->PutPixel(&point);
                }
    }
    buffer->SetClipRect(&clip);
    s.redraw = false;
}
