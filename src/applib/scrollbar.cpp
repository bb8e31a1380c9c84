// Scroll bars (layout, mouse, repeats, dragging, drawing) and the pointer
// operations of the keyboard focus.
#include "applib/scrollbar.h"

#include "applib/anim.h"
#include "applib/app.h"
#include "base/endian.h"
#include "base/gsfile.h"
#include "base/lasterror.h"
#include "applib/buffer.h"
#include "applib/input.h"
#include "applib/interface.h"
#include "platform/win/gdi.h"
#include "platform/win/kernel.h"
#include "platform/win/user.h"

namespace {

// Limits the thumb to 0 .. length (0 for a value that is not a number).
f32 LimitThumb(f32 t, i32 length) {
    // Written as a negated comparison because every comparison with a NaN is false; a plain t < 0
    // would let it through.
    if (!(t >= 0.0f)) return 0.0f;
    if (t > static_cast<f32>(length)) return static_cast<f32>(length);
    return t;
}

// Null also when the button with this id is of another kind, so callers need only one check.
MyScrollBar* FindBar(u32 id) { return dynamic_cast<MyScrollBar*>(FindButton(id)); }

}  // namespace

// ---- life ------------------------------------------------------------------------------------

MyScrollBar::MyScrollBar(GSInterface* i, u32 t, GSFile* file)
    : GSIButton(i, t, file),
      targetId(0),
      thumb(0.0f),
      drawnThumb(0.0f),
      laidOutFrame(-1),
      barFlags(0),
      dragOffset(0),
      repeatInterval(0),
      step(0),
      pressTime(0),
      nextRepeat(0),
      trackLength(1),
      trackStart(0),
      pressedPart(-1),
      arrowAFrame(0),
      arrowBFrame(0),
      thumbFrame(0),
      trackFrame(0),
      value(0),
      range(1),
      page(0),
      pointerPart(0) {
    flags |= GSHS_TRACK;
    // The four values are read in the order Save writes them, after the button's own data; both
    // must change together.
    if (file) {
        targetId = ReadLong(file);
        barFlags = ReadLong(file);
        repeatInterval = static_cast<i32>(ReadLong(file));
        step = static_cast<i32>(ReadLong(file));
    } else {
        barFlags = GSSB_DEFAULT4 | GSSB_SMOOTH;
        repeatInterval = GSSB_DEFAULT_INTERVAL;
        step = 1;
    }
    // The target may not exist yet. The fields then keep value 0 and range 1, and HandleEvent
    // reads the target again on later events.
    ReadTarget();
}

bool MyScrollBar::Save(GSFile* file) {
    GSIButton::Save(file);
    if (file == nullptr) return false;
    bool ok = le::WriteU32(*file, targetId);
    // The laid-out mark is working state and is not saved, so a loaded bar works out its layout at
    // its first event or drawing.
    ok = ok && le::WriteU32(*file, barFlags & ~GSSB_LAID_OUT);
    ok = ok && le::WriteU32(*file, static_cast<u32>(repeatInterval));
    ok = ok && le::WriteU32(*file, static_cast<u32>(step));
    if (!ok) SetLastErr(GSERR_WRITE);
    // Testing the last error also catches a write failure recorded by the base Save, whose result
    // is not looked at here. A GSERR_WRITE already standing gives false as well.
    return GetLastErr() != GSERR_WRITE;
}

// ---- layout ----------------------------------------------------------------------------------

i32 MyScrollBar::PartsPerFrame() const {
    // Without a set count, a part runs from firstFrame up to the next frame with a non-zero tag:
    // with firstFrame 10 and the next tag on 13, each part has 3 frames.
    if (frameCount != 0) return static_cast<i32>(frameCount);
    GSAnim* anim = iface ? iface->anim : nullptr;
    i32 n = 1;
    if (anim)
        for (i32 f = static_cast<i32>(firstFrame) + 1; f < anim->frameCount && anim->GetFrameTag(f) == 0; ++f) ++n;
    return n;
}

// The animation holds arrow A (n frames), the track (one frame), arrow B (n) and the thumb (n).
// With firstFrame 10 and n 3 they start at 10, 13, 14 and 17. Running this again puts the arrows
// and thumb back on their first frames.
bool MyScrollBar::Layout() {
    GSAnim* anim = iface ? iface->anim : nullptr;
    if (!anim) return false;
    const i32 b = static_cast<i32>(firstFrame);
    const i32 n = PartsPerFrame();
    arrowAFrame = b;
    trackFrame = b + n;
    arrowBFrame = b + n + 1;
    thumbFrame = b + 2 * n + 1;
    GSRect track{};
    GSRect knob{};
    anim->GetFrameRect(trackFrame, &track);
    anim->GetFrameRect(thumbFrame, &knob);
    // The track's shape decides the direction, a square one counting as vertical. trackLength is
    // the thumb's free travel: a 200-pixel track with a 20-pixel thumb leaves 180.
    if (track.width <= track.height) {
        barFlags &= ~GSSB_HORIZONTAL;
        trackStart = knob.y - track.y;
        trackLength = track.height - knob.height;
    } else {
        barFlags |= GSSB_HORIZONTAL;
        trackStart = knob.x - track.x;
        trackLength = track.width - knob.width;
    }
    // At least 1, so that PixelsPerUnit stays above 0 and can be divided by.
    if (trackLength < 1) trackLength = 1;
    barFlags |= GSSB_LAID_OUT;
    laidOutFrame = b;
    return true;
}

// The frame number is ignored: the result is the box around the first frames of all four parts,
// with the thumb where the animation puts it. A null rect stores the box in the bar's own
// rectangle.
bool MyScrollBar::GetFrameRect(i32, GSRect* rect) {
    if (!Layout()) return false;
    GSAnim* anim = iface->anim;
    const i32 n = PartsPerFrame();
    const i32 b = static_cast<i32>(firstFrame);
    const i32 parts[] = {b, b + n, b + n + 1, b + 2 * n + 1};
    bool any = false;
    i32 left = 0;
    i32 top = 0;
    i32 right = 0;
    i32 bottom = 0;
    for (i32 f : parts) {
        GSRect r{};
        if (!anim->GetFrameRect(f, &r)) continue;
        if (!any || r.x < left) left = r.x;
        if (!any || r.y < top) top = r.y;
        if (!any || r.x + r.width > right) right = r.x + r.width;
        if (!any || r.y + r.height > bottom) bottom = r.y + r.height;
        any = true;
    }
    if (!any) return false;
    GSRect* out = rect ? rect : static_cast<GSRect*>(this);
    *out = GSRect{left, top, right - left, bottom - top};
    return true;
}

bool MyScrollBar::PartRect(i32 first, GSRect* rect) {
    GSAnim* anim = iface ? iface->anim : nullptr;
    if (!anim || !anim->GetFrameRect(first, rect)) return false;
    rect->x += x + imageX;
    rect->y += y + imageY;
    const i32 n = PartsPerFrame();
    // The thumb's frame already lies trackStart into the track, so that much is taken off. With
    // the track at 16, the frame at 24 and thumb 50, the shift is 42 and the thumb lands at 66, 50
    // past the track's start. Only the part's first frame is recognised here.
    if (first == static_cast<i32>(firstFrame) + 2 * n + 1) {
        // The thumb lies where the thumb value puts it along the track.
        const i32 shift = static_cast<i32>(thumb) - trackStart;
        if (barFlags & GSSB_HORIZONTAL)
            rect->x += shift;
        else
            rect->y += shift;
    }
    return true;
}

void MyScrollBar::PointerToPart(i32 first) {
    GSRect r{};
    if (PartRect(first, &r)) MovePointerTo(buffer, r.x + r.width / 2, r.y + r.height / 2);
}

// ---- the target ------------------------------------------------------------------------------

f32 MyScrollBar::PixelsPerUnit() const {
    return range != 0 ? static_cast<f32>(trackLength) / static_cast<f32>(range) : 0.0f;
}

bool MyScrollBar::ReadTarget() {
    GSScrollTarget* target = Target();
    i32 count = 0;
    i32 pageRows = 0;
    i32 top = 0;
    if (!target || !target->GetScrollState(&count, &pageRows, &top)) return false;
    value = top;
    page = pageRows;
    // The range is the highest first row: 100 rows with a page of 10 give 90. The minimum of 1
    // keeps the divisions by it defined.
    range = count - pageRows;
    if (range < 1) range = 1;
    return true;
}

void MyScrollBar::SetTarget() {
    const f32 p = PixelsPerUnit();
    if (targetId == 0 || !(p > 0.0f)) return;
    // Adding half a unit rounds to the nearest row: at 2 pixels per row, thumb 51 gives row 26.
    i32 v = static_cast<i32>((thumb + p / 2) / p);
    if (v > range) v = range;
    GSScrollTarget* target = Target();
    // A target whose rows all fit in its page has nothing to scroll: its
    // range of 1 only keeps the thumb's arithmetic whole, and a thumb past
    // half way would hide its first row.
    i32 count = 0, pageRows = 0, top = 0;
    if (target != nullptr && target->GetScrollState(&count, &pageRows, &top) && count <= pageRows) v = 0;
    value = v;
    if (target != nullptr) target->SetScrollTop(v);
}

GSScrollTarget* MyScrollBar::Target() const {
    // Looked up by id at each use, so no pointer to the target is held that could outlive it.
    return targetId != 0 ? dynamic_cast<GSScrollTarget*>(FindButton(targetId)) : nullptr;
}

// ---- the mouse -------------------------------------------------------------------------------

u32 MyScrollBar::TestPart(i32 first, i32 count, i32* frame) {
    // Runs one step of the press state for the part starting at first, with *frame as its
    // animation position. GSEV_NOTIFY asks the caller to act, subject to Repeats; GSEV_CONSUMED
    // says this part holds the press. pressedPart, pressTime and nextRepeat are shared by all
    // parts, so only one can be pressed at a time.
    GSRect r{};
    if (!PartRect(first, &r)) return 0;
    i32 mx = 0;
    i32 my = 0;
    GetMousePosition(buffer, &mx, &my);
    bool over = r.x <= mx && mx <= r.x + r.width && r.y <= my && my <= r.y + r.height;
    // A recorded click on the part still counts when the pointer has moved off it by the time the
    // event is handled.
    if (!over && gInput.buttonEvent) {
        const InputClick& c = gLiveInput.click;
        over = c.buffer == buffer && r.x <= c.x && c.x < r.x + r.width && r.y <= c.y && c.y < r.y + r.height;
    }
    const u32 left = gInput.left;
    const bool down = (left & GSBUTTON_DOWN) != 0;
    const i32 last = first + (count > 0 ? count : 1) - 1;
    i32 f = *frame;
    u32 out = 0;
    auto release = [&] {
        f = first;
        pressedPart = -1;
        if (gHotspots.active == this) gHotspots.active = nullptr;
        AskRedraw(this);
    };
    if (pressedPart != first) {
        if (over) {
            // With no button down, the pointer over a part shows its second frame; a part of one
            // frame has none and stays as it is.
            if (!down) f = count == 1 ? first : first + 1;
            if (left & GSBUTTON_PRESSED) {
                pressedPart = first;
                gHotspots.active = this;
                pressTime = win::timeGetTime();
                nextRepeat = 0;
            }
        } else if (!down) {
            f = first;
        }
    } else if (over) {
        // The press animation moves one frame per call, and notices start only at the last frame.
        // A quick click released earlier still plays to the end, gives one notice and is then
        // released.
        if (f < last) ++f;
        if (f >= last) {
            f = last;
            out |= GSEV_NOTIFY;  // a repeat
            if (!down) release();
        }
    } else if (down) {
        // Dragged off with the button down, the part stays pressed but gives no notice, so repeats
        // pause until the pointer returns. Letting go outside ends the press without a step.
        if (f < last) ++f;
    } else {
        release();
    }
    if (f != *frame) {
        *frame = f;
        AskRedraw(this);
    }
    // After a release this is no longer true, so the final notice comes without GSEV_CONSUMED and
    // HandleEvent goes on to test the remaining parts.
    if (pressedPart == first) out |= GSEV_CONSUMED;
    return out;
}

bool MyScrollBar::Repeats(u32 now) {
    // The unsigned difference stays right when the timer wraps. The first step needs only more
    // than 0 ms, the second waits the longer first delay, and later ones follow repeatInterval
    // apart, counted from the press. After a stall, each call makes up one missed step.
    if (now - pressTime <= nextRepeat) return false;
    if (nextRepeat == 0)
        nextRepeat = static_cast<u32>(repeatInterval > GSSB_FIRST_REPEAT ? repeatInterval : GSSB_FIRST_REPEAT);
    else
        nextRepeat += static_cast<u32>(repeatInterval);
    return true;
}

u32 MyScrollBar::HandleEvent(u32 ev) {
    GSAnim* anim = iface ? iface->anim : nullptr;
    if (anim && (!(barFlags & GSSB_LAID_OUT) || laidOutFrame != static_cast<i32>(firstFrame))) Layout();
    const i32 n = PartsPerFrame();
    const i32 b = static_cast<i32>(firstFrame);
    const i32 partA = b;
    const i32 partTrack = b + n;
    const i32 partB = b + n + 1;
    const i32 partThumb = b + 2 * n + 1;
    // Activation puts the pointer on arrow B, and pointerPart 0 records that for
    // HandleControlArrowKey.
    if ((ev & GSEV_ACTIVATE) || !anim) {
        pointerPart = 0;
        if (anim) PointerToPart(partB);
        return 0;
    }

    f32 p = PixelsPerUnit();
    if (ReadTarget()) {
        p = PixelsPerUnit();
        f32 shown = p > 0.0f ? (thumb + p / 2) / p : 0.0f;
        if (shown > static_cast<f32>(range)) shown = static_cast<f32>(range);
        // The thumb moves only when the target's row differs from the one it rounds to, so a
        // smooth drag keeps its place between rows: at 2 pixels per row, thumb 51 stays for row 26
        // and does not jump to 52.
        if (value != static_cast<i32>(shown)) thumb = static_cast<f32>(value) * p;  // the bar follows the target
    }
    const f32 pagePixels = static_cast<f32>(page) * p;
    const u32 now = win::timeGetTime();
    const bool arrows = !(barFlags & GSSB_NO_ARROWS);
    const bool horizontal = (barFlags & GSSB_HORIZONTAL) != 0;
    i32 mx = 0;
    i32 my = 0;
    GetMousePosition(buffer, &mx, &my);
    const i32 along = horizontal ? mx : my;

    // The parts are tried until one holds the press. The thumb comes before the track because it
    // lies on top of it, and a press there must not page.
    u32 r = TestPart(partA, n, &arrowAFrame);
    if ((r & GSEV_NOTIFY) && Repeats(now) && arrows) thumb -= static_cast<f32>(step) * p;
    bool held = (r & GSEV_CONSUMED) != 0;
    if (!held) {
        r = TestPart(partB, n, &arrowBFrame);
        if ((r & GSEV_NOTIFY) && Repeats(now) && arrows) thumb += static_cast<f32>(step) * p;
        held = (r & GSEV_CONSUMED) != 0;
    }
    if (!held) {
        r = TestPart(partThumb, n, &thumbFrame);
        held = (r & GSEV_CONSUMED) != 0;
    }
    if (!held) {
        r = TestPart(partTrack, 1, &trackFrame);
        if ((r & GSEV_NOTIFY) && Repeats(now)) {
            GSRect track{};
            GSRect knob{};
            anim->GetFrameRect(partTrack, &track);
            anim->GetFrameRect(partThumb, &knob);
            const i32 edge = horizontal ? x + imageX + track.x : y + imageY + track.y;
            const f32 leading = static_cast<f32>(edge) + thumb;
            const f32 trailing = leading + static_cast<f32>(horizontal ? knob.width : knob.height);
            const f32 pos = static_cast<f32>(along);
            if (pos < leading) {
                const f32 d = leading - pos;
                // A page step is cut to the distance left, so the thumb stops at the pointer: 30
                // pixels away with a page of 50 moves it 30.
                thumb -= d < pagePixels ? d : pagePixels;
            } else if (pos > trailing) {
                const f32 d = pos - trailing;
                thumb += d < pagePixels ? d : pagePixels;
            }
        }
    }

    if (pressedPart == partThumb) {
        // For the thumb, nextRepeat only marks whether the drag has begun. The first call notes
        // the distance from thumb to pointer: pressed at 130 with thumb 50 the offset is 80, so a
        // pointer at 140 gives thumb 60.
        if (nextRepeat == 0) {
            dragOffset = static_cast<i32>(static_cast<f32>(along) - thumb);
            nextRepeat = 1;
        } else {
            thumb = static_cast<f32>(along - dragOffset);
            // Without smooth dragging the thumb snaps to whole units: at 10 pixels per unit, 34
            // becomes 30.
            if (!(barFlags & GSSB_SMOOTH) && p > 0.0f)
                thumb = static_cast<f32>(static_cast<i32>((thumb + p / 2) / p)) * p;
        }
    }

    u32 result = ev;
    thumb = LimitThumb(thumb, trackLength);
    // Only Draw updates drawnThumb, so each event until then asks for the redraw, sets the target
    // and notifies again.
    if (thumb != drawnThumb) {
        AskRedraw(this);
        SetTarget();
        result |= GSEV_NOTIFY;
    }
    if (pressedPart != -1) result |= GSEV_CONSUMED;
    return result;
}

// ---- drawing ---------------------------------------------------------------------------------

void MyScrollBar::Draw() {
    GSAnim* anim = iface ? iface->anim : nullptr;
    if (!anim || (flags & GSHS_HIDDEN) || !buffer) return;
    if (!(barFlags & GSSB_LAID_OUT) || laidOutFrame != static_cast<i32>(firstFrame)) Layout();
    // The base drawing works from the bar's own position and frame fields, so they are borrowed
    // for each part in turn and put back at the end.
    const i32 savedX = x;
    const i32 savedY = y;
    const u32 savedFrame = currentFrame;
    const i32 savedDrawn = drawnFrame;
    const bool horizontal = (barFlags & GSSB_HORIZONTAL) != 0;
    auto shiftTo = [&](f32 position) {
        const i32 shift = static_cast<i32>(position) - trackStart;
        x = savedX + (horizontal ? shift : 0);
        y = savedY + (horizontal ? 0 : shift);
    };

    // What lay beneath the thumb where it was drawn last comes back.
    shiftTo(drawnThumb);
    // RedrawButton gets only the id, so the thumb's old place and frame must stand in the fields
    // while it runs.
    drawnFrame = thumbFrame;
    RedrawButton(id);
    x = savedX;
    y = savedY;
    drawnThumb = thumb;

    auto drawPart = [&](i32 frame) {
        currentFrame = static_cast<u32>(frame);
        drawnFrame = -1;
        GSIButton::Draw();
    };
    // The track is drawn first and the thumb last, so that the thumb lies on top.
    drawPart(trackFrame);
    if (!(barFlags & GSSB_NO_ARROWS)) {
        drawPart(arrowAFrame);
        drawPart(arrowBFrame);
    }
    shiftTo(thumb);
    drawPart(thumbFrame);

    // PartRect adds x and y to each part, so a shift left in them would move the whole bar for the
    // next mouse test.
    x = savedX;
    y = savedY;
    currentFrame = savedFrame;
    drawnFrame = savedDrawn;
}

// ---- by id -----------------------------------------------------------------------------------

i32 SetScrollBarValue(u32 id, i32 v) {
    MyScrollBar* bar = FindBar(id);
    if (!bar || bar->range == 0) return 0;
    // Uses the range and track length as last read, without refreshing them: value 45 of range 90
    // on a 180-pixel track puts the thumb at 90.
    bar->thumb = LimitThumb(static_cast<f32>(v) * static_cast<f32>(bar->trackLength) / static_cast<f32>(bar->range),
                            bar->trackLength);
    AskRedraw(bar);
    bar->SetTarget();
    return 1;
}

i32 SetScrollBarFraction(u32 id, f32 fraction) {
    MyScrollBar* bar = FindBar(id);
    if (!bar) return 0;
    // Layout and target are refreshed first, because the track length is only 1 before the first
    // layout and SetTarget needs the current range.
    bar->Layout();
    bar->ReadTarget();
    bar->thumb = LimitThumb(static_cast<f32>(bar->trackLength) * fraction, bar->trackLength);
    AskRedraw(bar);
    bar->SetTarget();
    return 1;
}

// ---- focus pointer operations ----------------------------------------------------------------

bool MovePointerTo(GSBuffer* buffer, i32 px, i32 py) {
    i32 ox = 0;
    i32 oy = 0;
    if (buffer) buffer->GetOrigin(&ox, &oy);
    win::HWND window = buffer ? buffer->GetWindow() : nullptr;
    if (!window) window = gApp.mainWindow;
    if (!window) return false;
    // Taking off the buffer's origin turns buffer coordinates into window ones: 130 with an origin
    // of 100 becomes 30.
    win::POINT p{px - ox, py - oy};
    win::ClientToScreen(window, &p);
    return SetMousePosition(p.x, p.y);
}

// Moves the pointer between the focused bar's two arrows; pointerPart is 1 on arrow A and 0 on
// arrow B. Returns 1 when it moved, -2 or 2 when it was already at that end, and 0 when the focus
// is no scroll bar or the key is another one.
i32 HandleControlArrowKey(u32 key) {
    MyScrollBar* bar = FindBar(gHotspots.focusId);
    if (!bar || (key != 38 && key != 40)) return 0;
    if (!(bar->barFlags & GSSB_LAID_OUT)) bar->Layout();
    const i32 n = bar->PartsPerFrame();
    const i32 b = static_cast<i32>(bar->firstFrame);
    if (key == 38) {
        if (bar->pointerPart == 1) return -2;
        bar->pointerPart = 1;
        GSRect r{};
        if (bar->PartRect(b, &r)) MovePointerTo(bar->buffer, r.x + r.width / 2, r.y + r.height / 2);
        return 1;
    }
    if (bar->pointerPart == 0) return 2;
    bar->pointerPart = 0;
    GSRect r{};
    if (bar->PartRect(b + n + 1, &r)) MovePointerTo(bar->buffer, r.x + r.width / 2, r.y + r.height / 2);
    return 1;
}

// Returns the focus held before the call. Id 0 or an id without a hotspot changes nothing, so 0
// simply asks for the focus.
u32 MoveCursorToButton(u32 id, i32 activate) {
    const u32 previous = gHotspots.focusId;
    if (id == 0) return previous;
    GSHotspot* target = nullptr;
    if (id == GSHS_ENTER || id == GSHS_ESCAPE) {
        // The Enter or Esc button of the focused group, or of any group.
        GSHotspot* focus = previous ? FindHotspot(previous, 0) : nullptr;
        // GSHS_ENTER and GSHS_ESCAPE serve both as ids and as flag bits here; the first match in
        // list order wins.
        for (GSHotspot* h = gHotspots.head; h && !target; h = h->next)
            if ((!focus || h->group == focus->group) && (h->flags & id)) target = h;
    } else {
        target = FindHotspot(id, 0);
    }
    if (!target) return previous;
    if (activate && gHotspots.active && gHotspots.active != target)
        SendHotspotEvent(gHotspots.active->id, GSEV_DEACTIVATE);
    MovePointerTo(target->buffer, target->x + target->width / 2, target->y + target->height / 2);
    // gInput takes the live pointer state at once, so the activation event below does not work
    // with the position from before the move.
    gInput.mouseX = gLiveInput.mouseX;
    gInput.mouseY = gLiveInput.mouseY;
    gInput.buffer = gLiveInput.buffer;
    // Kept apart so that target is not read again once its event handler has run.
    const u32 targetId = target->id;
    if (activate) SendHotspotEvent(targetId, GSEV_INSIDE | GSEV_ACTIVATE);
    gHotspots.focusId = targetId;
    return previous;
}

u32 GetFocusId() { return gHotspots.focusId; }
