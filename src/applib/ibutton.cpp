// Interface buttons: the record, drawing, moving and the mouse behaviour of
// the push, toggle and user buttons.
#include "applib/ibutton.h"

#include "applib/anim.h"
#include "applib/app.h"
#include "base/endian.h"
#include "base/gsfile.h"
#include "base/lasterror.h"
#include "applib/input.h"
#include "applib/interface.h"
#include "applib/soundhooks.h"
#include "platform/win/commdlg.h"
#include "platform/win/user_layer.h"

using namespace win;

// Loads interface buttons from a file, draws them as frames of a tagged animation, and turns mouse
// state into frame steps and notifications. A button's constructor reads its record in the layout
// named by gInterfaceVersion, so the version has to be set before a button is made from a file.
// From then on HandleEvent moves currentFrame between firstFrame and LastFrame(), Draw paints that
// frame, and Notify passes the flags to a window. The push and toggle classes share
// gHotspots.active, which names the button that holds the mouse or is still animating. The last
// part is a property page that changes a push button's type in place.
u16 gInterfaceVersion = 0;
u32 gLastInterfaceId = 0;
u32 gPressedInside = 0;
i32 RolloverSoundId = GSI_DEFAULT_ROLLOVER_SOUND;

namespace {

// Hotspot flag: restore what lies beneath before drawing a frame.
constexpr u32 kRestoreBeneath = 0x40;

u32 ReadWord(GSFile* file) {
    // Starts at 0 so that a read that stores nothing yields 0 instead of an undefined value.
    u32 v = 0;
    le::ReadU16(*file, v);
    return v;
}

// The narrowing to 16 bits restores the sign: a stored 0xFFFF comes back as -1, not 65535.
i32 ReadShort(GSFile* file) { return static_cast<i16>(static_cast<u16>(ReadWord(file))); }

// Reads and discards in steps of up to 8 bytes, so 20 bytes go as 8, 8 and 4. A short read ends
// the loop, as n might otherwise never reach 0.
void Skip(GSFile* file, u32 n) {
    u8 scratch[8];
    while (n > 0) {
        const u32 step = n < sizeof scratch ? n : static_cast<u32>(sizeof scratch);
        if (file->Read(scratch, step) != step) return;
        n -= step;
    }
}

bool IsActive(const GSHotspot* h) { return gHotspots.active == h; }

}  // namespace

// ---- GSIButton -----------------------------------------------------------------------------

GSIButton::GSIButton(GSInterface* i, u32 t, GSFile* file)
    : iface(i), tag(0), firstFrame(0), frameCount(0), drawnFrame(-1), currentFrame(0), imageX(0), imageY(0), on(0) {
    type = t;
    redrawCount = 1;
    // Without a file the tag lookup further down is skipped too, so firstFrame and frameCount stay
    // 0 even when the interface has an animation.
    if (file == nullptr) return;
    const u32 version = gInterfaceVersion;
    // The reads follow the byte order of the record. A field that is left out or moved shifts
    // every field after it.
    id = ReadWord(file);
    if (version >= GSI_VERSION_FLAGS) flags = ReadLong(file);
    cursor = ReadShort(file);
    x = ReadShort(file);
    y = ReadShort(file);
    width = static_cast<i32>(ReadWord(file));
    height = static_cast<i32>(ReadWord(file));
    if (version >= GSI_VERSION_TABWORD) tabWord = ReadWord(file);
    if (version >= GSI_VERSION_PADDED && version < GSI_VERSION_CHUNKED) Skip(file, 2);
    tag = ReadWord(file);
    if (version >= GSI_VERSION_OFFSETS) {
        imageX = ReadShort(file);
        imageY = ReadShort(file);
    } else {
        // Draw adds the offset to the position, so the negated position cancels it out and the
        // frame lands at 0, 0: with x = 100 the sum is 100 - 100.
        imageX = -x;
        imageY = -y;
    }
    if (version >= GSI_VERSION_CHUNKED) on = static_cast<u32>(ReadShort(file));
    if (iface && iface->anim) {
        const i32 first = iface->anim->GetTagFirstFrame(static_cast<i32>(tag));
        const i32 count = iface->anim->GetTagFrameCount(static_cast<i32>(tag));
        // A negative answer from the animation becomes 0, because the fields are unsigned and -1
        // would turn into a huge frame number.
        firstFrame = first < 0 ? 0u : static_cast<u32>(first);
        frameCount = count < 0 ? 0u : static_cast<u32>(count);
    }
    // Needs the frame range worked out above. A button saved as on opens on its last frame without
    // stepping through the others.
    currentFrame = on ? LastFrame() : firstFrame;
}

GSIButton::~GSIButton() = default;

// With firstFrame 5 and frameCount 4 this is 8. The zero check keeps an empty tag from giving the
// frame before its first.
u32 GSIButton::LastFrame() const { return frameCount ? firstFrame + frameCount - 1 : firstFrame; }

void GSIButton::Draw() {
    if ((flags & GSHS_HIDDEN) || !buffer || !iface || !iface->anim) return;
    // A drawnFrame of -1 means no frame of this button is on the background, so there is nothing
    // to restore.
    if ((flags & kRestoreBeneath) && drawnFrame != -1) {
        RedrawButton(id);
        drawnFrame = -1;
    }
    // The stipple flag belongs to the shared buffer, not to the button. Its earlier state is kept
    // here and put back after drawing, so that a disabled button does not change how others look.
    const u32 wasStippled =
        (flags & GSHS_DISABLED) ? buffer->SetFlags(GSBUF_STIPPLE) : buffer->ClearFlags(GSBUF_STIPPLE);
    // Frame 0 with tag 0 means the button has no picture. Frame 0 with a tag is a real frame and
    // is drawn.
    if (currentFrame != 0 || tag != 0) {
        // DrawFrame is given no buffer, so the button's own is made current for the call and the
        // previous one is put back afterwards.
        GSBuffer* previous = GSBuffer::SetCurrent(buffer);
        iface->anim->DrawFrame(static_cast<i32>(currentFrame), x + imageX, y + imageY, 0);
        GSBuffer::SetCurrent(previous);
        drawnFrame = static_cast<i32>(currentFrame);
    }
    if (wasStippled)
        buffer->SetFlags(GSBUF_STIPPLE);
    else
        buffer->ClearFlags(GSBUF_STIPPLE);
}

// Plain buttons notify on the press itself, not on the release. A tag with two or more frames
// advances on each call, wherever the mouse is, and wraps from the last frame to the first.
u32 GSIButton::HandleEvent(u32 eventFlags) {
    if ((eventFlags & GSEV_INSIDE) && (gInput.left & (GSBUTTON_PRESSED | GSBUTTON_DOUBLE)))
        eventFlags |= GSEV_CONSUMED | GSEV_NOTIFY;
    if (frameCount >= 2) {
        currentFrame = currentFrame >= LastFrame() ? firstFrame : currentFrame + 1;
        ++redrawCount;
    }
    return eventFlags;
}

// Sends the button's id and flags to the window of its buffer, or to the main window if there is
// none. SendMessageA waits for the window procedure, whose answer becomes the new flags; with no
// window at all the flags come back unchanged.
u32 GSIButton::Notify(u32 eventFlags) {
    HWND window = buffer ? buffer->GetWindow() : nullptr;
    if (!window) window = gApp.mainWindow;
    if (!window) return eventFlags;
    return static_cast<u32>(SendMessageA(window, GSWM_HOTSPOT, id, static_cast<LPARAM>(eventFlags)));
}

void GSIButton::Move(i32 dx, i32 dy, i32 keepImage) {
    x += dx;
    y += dy;
    // Taking the move off the offset leaves the drawn picture in place while the mouse area
    // shifts: x 100 with imageX -100, moved by 10, gives 110 and -110, still drawn at 0. With
    // keepImage set the offset stays and the picture travels along.
    if (!keepImage) {
        imageX -= dx;
        imageY -= dy;
    }
}

void GSIButton::Resize(i32 dw, i32 dh, i32) {
    width += dw;
    height += dh;
}

bool GSIButton::GetFrameRect(i32 frame, GSRect* rect) {
    if (!iface || !iface->anim) return false;
    if (frame == 0) frame = static_cast<i32>(firstFrame);
    // A null rect makes the button take the frame's rectangle as its own position and size, which
    // also changes where it reacts to the mouse.
    return iface->anim->GetFrameRect(frame, rect ? rect : static_cast<GSRect*>(this));
}

void GSIButton::Enable(i32) {}

i32 GSIButton::GetClassInfo(GSButtonClassInfo*) { return 0; }

bool GSIButton::Save(GSFile* file) {
    SetLastErr(GSERR_NONE);
    bool ok = file != nullptr;
    if (ok) {
        // These are the 16-bit fields in record order. The 32-bit flags are missing here because
        // they are written on their own after the id; 11 words and the flags make 22 + 4 = 26
        // bytes.
        const u32 words[] = {id & 0xFFFFu, static_cast<u32>(cursor), static_cast<u32>(x), static_cast<u32>(y),
                             static_cast<u32>(width), static_cast<u32>(height), tabWord, tag,
                             static_cast<u32>(imageX), static_cast<u32>(imageY), on};
        ok = le::WriteU16(*file, words[0]) && le::WriteU32(*file, flags);
        // Starts at 1 because the id is already out, and stops at the first failed write.
        for (u32 i = 1; ok && i < sizeof words / sizeof words[0]; ++i) ok = le::WriteU16(*file, words[i]);
    }
    // A short write is a failed write, whatever the file said about it.
    if (!ok) SetLastErr(GSERR_WRITE);
    return GetLastErr() != GSERR_WRITE;
}

// Jumps straight to the end frame, unlike the toggle's HandleEvent, which walks there one frame
// per call. No notification is sent.
void GSIButton::SetState(u32 value) {
    on = value != 0 ? 1u : 0u;
    const u32 frame = on ? LastFrame() : firstFrame;
    if (frame != currentFrame) {
        currentFrame = frame;
        AskRedraw(this);
    }
}

// ---- push buttons --------------------------------------------------------------------------

GSIPushButton::GSIPushButton(GSInterface* i, u32 t, GSFile* file) : GSIButton(i, t, file) {
    // Added to the flags read from the file, so these two types track even if the record lacks the
    // flag. The property page keeps the same rule when it changes a type.
    if (t == GSIBTN_ANIMATING || t == GSIBTN_ROLLOVER) flags |= GSHS_TRACK;
}

u32 GSIPushButton::HandleEvent(u32 eventFlags) {
    if (eventFlags & GSEV_ACTIVATE) return 0;
    bool inside;
    // After a button message the place of the click counts, not where the pointer has gone since.
    // LatchInput copies the event mark but not the click, which is why it is read from gLiveInput.
    // The right and bottom edges are outside: x 10 and width 20 accept 10 to 29.
    if (gInput.buttonEvent) {
        const InputClick& c = gLiveInput.click;
        inside = c.buffer == buffer && x <= c.x && c.x < x + width && y <= c.y && c.y < y + height;
    } else {
        inside = (eventFlags & GSEV_INSIDE) != 0;
    }
    switch (type) {
        case GSIBTN_ANIMATING: return HandleAnimating(eventFlags, inside);
        case GSIBTN_AUTOREPEAT: return HandleAutoRepeat(eventFlags, inside);
        case GSIBTN_ROLLOVER: return HandleRollover(eventFlags, inside);
        default: return HandlePush(eventFlags, inside);
    }
}

u32 GSIPushButton::HandlePush(u32 eventFlags, bool inside) {
    // Losing the focus is no press: a button that does not hold the mouse
    // leaves a press made elsewhere (the focus follows the mouse to the
    // button pressed) to that button.
    if ((eventFlags & GSEV_DEACTIVATE) != 0 && !IsActive(this)) {
        if (currentFrame != firstFrame) {
            currentFrame = firstFrame;
            AskRedraw(this);
        }
        return eventFlags;
    }
    // Any bit counts, so a press and release between two latches, which leaves only
    // GSBUTTON_PRESSED, is still seen as held for one call.
    const bool held = gInput.left != 0;
    if (held)
        gPressedInside = 0;
    else if (inside && IsActive(this))
        gPressedInside = 1;
    u32 frame = currentFrame;
    // The press animation advances one frame per call and stops on the last. Dragging the pointer
    // off drops it back to the first frame at once.
    if (inside && held) {
        if (frame < LastFrame()) ++frame;
    } else {
        frame = firstFrame;
    }
    if (frame != currentFrame) {
        currentFrame = frame;
        AskRedraw(this);
    }
    // Holding the active slot lets a later call recognise the release as belonging to this button.
    if (held) {
        gHotspots.active = this;
        return eventFlags | GSEV_CONSUMED;
    }
    // The slot is given up only if this button owns it. A pointer dragged off before the release
    // adds no GSEV_NOTIFY.
    if (IsActive(this)) gHotspots.active = nullptr;
    if (inside) return eventFlags | GSEV_NOTIFY;
    return eventFlags;
}

// Loops while the pointer is inside and rests on the first frame otherwise. It notifies on the
// press and does not take the active slot.
u32 GSIPushButton::HandleAnimating(u32 eventFlags, bool inside) {
    u32 frame = currentFrame;
    if (inside) {
        frame = frame + 1;
        // The wrap skips the resting frame: with frames 5 to 8 the run is 5, 6, 7, 8, 6, 7, 8. A
        // single-frame tag stays where it is and asks for no redraw.
        if (frame > LastFrame()) frame = frameCount >= 2 ? firstFrame + 1 : firstFrame;
        eventFlags |= GSEV_CONSUMED;
        if (gInput.left & GSBUTTON_PRESSED) eventFlags |= GSEV_NOTIFY;
    } else {
        frame = firstFrame;
    }
    if (frame != currentFrame) {
        currentFrame = frame;
        AskRedraw(this);
    }
    return eventFlags;
}

// The frames serve as the repeat timer. The mouse button is looked at only once the last frame is
// reached, so more frames mean a slower repeat.
u32 GSIPushButton::HandleAutoRepeat(u32 eventFlags, bool inside) {
    if (!inside && !IsActive(this)) return eventFlags;
    if (currentFrame < LastFrame()) {
        ++currentFrame;
        AskRedraw(this);
    }
    // Keeps the slot while frames remain, so the run goes on even if the pointer leaves the
    // button.
    if (currentFrame < LastFrame()) {
        gHotspots.active = this;
        return eventFlags;
    }
    // With frames 5 to 8, reaching 8 while held sets the frame back to 6 and notifies; the next
    // call shows 7 and the one after notifies again, so every second call repeats.
    if (gInput.left & GSBUTTON_HELD) {
        // Still held from an earlier frame: a repeat.
        currentFrame = frameCount >= 2 ? firstFrame + 1 : firstFrame;
        AskRedraw(this);
        gHotspots.active = this;
        return eventFlags | GSEV_CONSUMED | GSEV_NOTIFY;
    }
    // A press that is new in this latch has no GSBUTTON_HELD yet. The button waits on its last
    // frame and notifies from the next latch on if it is still held.
    if (gInput.left & (GSBUTTON_DOWN | GSBUTTON_PRESSED | GSBUTTON_DOUBLE)) {
        gHotspots.active = this;
        return eventFlags;
    }
    if (IsActive(this)) gHotspots.active = nullptr;
    if (currentFrame != firstFrame) {
        currentFrame = firstFrame;
        AskRedraw(this);
    }
    return eventFlags;
}

// Hovering shows the second frame, a press makes the button active and runs the frames to the
// last, and the notification comes when the last frame is reached with the mouse button up.
u32 GSIPushButton::HandleRollover(u32 eventFlags, bool inside) {
    const bool held = gInput.left != 0;
    // Cleared for as long as the mouse button is down, so the value reflects the latest release
    // only.
    if (held)
        gPressedInside = 0;
    else if (IsActive(this) && inside)
        gPressedInside = 1;
    if (IsActive(this) && !inside) {
        // Released inside before, the animation runs to its end wherever
        // the mouse went since.
        eventFlags = gPressedInside;
        inside = (eventFlags & GSEV_INSIDE) != 0;
    }
    u32 result = 0;
    u32 frame = currentFrame;
    // While the mouse button is still down the slot is kept, so the pointer can come back inside
    // and the press goes on.
    if (!inside || (eventFlags & GSEV_DEACTIVATE)) {
        frame = firstFrame;
        if (IsActive(this) && !held) gHotspots.active = nullptr;
    } else if (IsActive(this)) {
        if (frame < LastFrame()) ++frame;
        // A held button waits on its last frame. An early release does not cut the run short: the
        // remaining frames play first and the notification follows.
        if (frame >= LastFrame() && !held) {
            frame = firstFrame;
            gHotspots.active = nullptr;
            result = GSEV_CONSUMED | GSEV_NOTIFY;
        }
    } else if (!held) {
        // The frame doubles as the memory of hovering: once it is firstFrame + 1 the sound is not
        // played again until the pointer has left. A single-frame tag has no hover picture and
        // stays silent.
        if (frameCount >= 2 && frame != firstFrame + 1) {
            frame = firstFrame + 1;
            SoundPlay(RolloverSoundId, 0, 0, 0, -1, 0);
        }
    } else if (gInput.left & GSBUTTON_PRESSED) {
        gHotspots.active = this;
    }
    if (frame != currentFrame) {
        currentFrame = frame;
        AskRedraw(this);
    }
    // Tested after the slot may have been taken or given up above, so the result follows the state
    // this call leaves behind.
    if (IsActive(this)) result |= GSEV_CONSUMED;
    return eventFlags | result;
}

i32 GSIPushButton::GetClassInfo(GSButtonClassInfo* info) {
    if (!info) return 0;
    info->name = "GSIPushButton";
    info->title = "GSIPushButton";
    info->pageProc = PushButtonPropertyDialogProc;
    info->button = this;
    // The template has to be registered before a dialog is created from the name handed out here.
    RegisterPushButtonPageTemplate();
    return 1;
}

// ---- toggle buttons ------------------------------------------------------------------------

u32 GSIToggleButton::HandleEvent(u32 eventFlags) {
    bool flipped = false;
    // A press during a running animation is ignored, because the button is active until the target
    // frame is reached.
    if ((eventFlags & GSEV_INSIDE) && (gInput.left & (GSBUTTON_PRESSED | GSBUTTON_DOUBLE)) && !IsActive(this)) {
        on = on ? 0u : 1u;
        flipped = true;
    }
    const u32 target = on ? LastFrame() : firstFrame;
    bool stepped = false;
    if (currentFrame != target) {
        // Works in both directions. With frames 5 to 8, switching on shows 6, 7 and 8, the first
        // step in the same call as the press; switching off walks back to 5.
        currentFrame = currentFrame < target ? currentFrame + 1 : currentFrame - 1;
        AskRedraw(this);
        gHotspots.active = this;
        stepped = true;
    }
    // Arrival is reported once, as later calls neither step nor flip. The flipped case covers a
    // single-frame tag, where there is no step to take but the change still has to be notified.
    if (currentFrame == target && (stepped || flipped)) {
        if (IsActive(this)) gHotspots.active = nullptr;
        return eventFlags | GSEV_CONSUMED | GSEV_NOTIFY;
    }
    return eventFlags | GSEV_CONSUMED;
}

// ---- the push buttons' property page ------------------------------------------------------

namespace {

// The index ties each type to its radio button and to its label in RegisterPushButtonPageTemplate,
// so all of them must keep the same order.
constexpr u32 kPageTypes[4] = {GSIBTN_PUSH, GSIBTN_ANIMATING, GSIBTN_AUTOREPEAT, GSIBTN_ROLLOVER};
// The page's own words: the button and whether something changed.
constexpr int kPageButton = DWL_USER;
constexpr char kPageChanged[] = "GSIPushButtonChanged";

}  // namespace

void RegisterPushButtonPageTemplate() {
    static constexpr const char* kNames[4] = {"Push button", "Animating push button", "Auto-repeat push button",
                                              "Rollover push button"};
    layer::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE;
    t.title = "Push button";
    t.cx = 220;
    t.cy = 112;
    for (int i = 0; i < 4; ++i) {
        // WS_GROUP on the first item puts all four in one group, where checking one automatic
        // radio button clears the others.
        const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP : 0);
        // The rows start at 8, 32, 56 and 80; the last ends at 100, within the dialog height of
        // 112.
        t.items.push_back({"Button", kNames[i], style, 0, 8, 8 + 24 * i, 200, 20, GSI_PUSH_RADIO_FIRST + i});
    }
    layer::RegisterDialogTemplate(GSI_PUSH_PAGE_TEMPLATE, t);
}

LONG_PTR PushButtonPropertyDialogProc(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            const auto* page = reinterpret_cast<const PROPSHEETPAGEA*>(lParam);
            auto* button = page ? reinterpret_cast<GSIButton*>(page->lParam) : nullptr;
            // The sheet page pointer comes only with this message, so the button is stored in the
            // dialog for the later PSN_APPLY.
            SetWindowLongA(dialog, kPageButton, reinterpret_cast<LONG_PTR>(button));
            for (int i = 0; i < 4; ++i)
                if (HWND radio = GetDlgItem(dialog, GSI_PUSH_RADIO_FIRST + i))
                    SendMessageA(radio, BM_SETCHECK, button && button->type == kPageTypes[i] ? 1 : 0, 0);
            return 1;
        }
        case WM_COMMAND:
            SendMessageA(GetParent(dialog), PSM_CHANGED, reinterpret_cast<WPARAM>(dialog), 0);
            // The property serves as a flag: GetPropA returns null when it is absent, so any
            // non-null value will do.
            SetPropA(dialog, kPageChanged, reinterpret_cast<HANDLE>(1));
            return 1;
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            if (!header || header->code != PSN_APPLY) return 0;
            auto* button = reinterpret_cast<GSIButton*>(GetWindowLongA(dialog, kPageButton));
            // An unchanged page must leave the button alone, including its GSHS_NEW flag.
            if (!button || !GetPropA(dialog, kPageChanged)) return 1;
            for (int i = 0; i < 4; ++i) {
                HWND radio = GetDlgItem(dialog, GSI_PUSH_RADIO_FIRST + i);
                // If no radio is checked, as for a button whose type is not among the four, the
                // type stays as it was.
                if (radio && SendMessageA(radio, BM_GETCHECK, 0, 0)) button->type = kPageTypes[i];
            }
            if (button->type == GSIBTN_ANIMATING || button->type == GSIBTN_ROLLOVER)
                button->flags |= GSHS_TRACK;
            else
                button->flags &= ~GSHS_TRACK;
            button->flags |= GSHS_NEW;
            // Clears the mark so that a second apply without a new change does nothing.
            RemovePropA(dialog, kPageChanged);
            return 1;
        }
        default: return 0;
    }
}

u32 ReadLong(GSFile* file) {
    u32 v = 0;
    le::ReadU32(*file, v);
    return v;
}

// Only these globals are reset; existing buttons and gHotspots.active are left as they are.
void ResetInterfaceGlobals() {
    gInterfaceVersion = 0;
    gLastInterfaceId = 0;
    gPressedInside = 0;
    RolloverSoundId = GSI_DEFAULT_ROLLOVER_SOUND;
}
