// The screens' key handlers and the interface frame step.
#include "app/focus.h"

#include "app/dialogstate.h"
#include "app/gamehooks.h"
#include "app/programloop.h"
#include "app/screens.h"
#include "app/shellmedia.h"
#include "applib/app.h"
#include "applib/hotspot.h"
#include "applib/ibutton.h"
#include "applib/input.h"
#include "applib/interface.h"
#include "applib/menu.h"
#include "applib/scrollbar.h"
#include "applib/textentry.h"
#include "platform/win/user.h"

namespace {

// The pointer lies on the hotspot (in its buffer's coordinates).
bool PointerOver(const GSHotspot* h) {
    i32 x = 0, y = 0;
    GetMousePosition(h->buffer, &x, &y);
    return x >= h->x && y >= h->y && x < h->x + h->width && y < h->y + h->height;
}

// Constant-initialised: screens register their handlers during static
// construction, in whatever order the files are initialised.
TabProcess* g_head = nullptr;

inline constexpr u32 kEnter = 13;
inline constexpr u32 kEsc = 27;
inline constexpr u32 kLeft = 37;
inline constexpr u32 kRight = 39;
// The interfaces 40000-40003 are parts of one panel, entered at 40000.
inline constexpr u32 kPanelPartFirst = 40000;
inline constexpr u32 kPanelPartLast = 40003;
// Controls whose presence marks a lake screen.
inline constexpr u32 kLakeScreenControls[] = {13000, 15000};

bool EditControlActive() { return dynamic_cast<MyEditButton*>(gHotspots.active) != nullptr; }

bool Asked(const TabProcess* t, u32 focus, const GSHotspot* focused, u32 focusGroup) {
    if (t->firstId != 0 && focus == t->firstId && focused != nullptr) return true;
    if (t->firstId != 0 && t->lastId != 0 && t->firstId <= focus && focus <= t->lastId) return true;
    if (t->firstId == 0 && t->interfaceId != 0 && t->interfaceId == focusGroup) return true;
    return t->firstId == 0 && t->interfaceId == 0;
}

// Whether Esc may move into the interface of this control: it has a visible
// window, and the control panel counts only while it is shown.
bool Reachable(GSHotspot* control, GSInterface* panel, GSInterface** out) {
    GSInterface* iface = GetButtonInterface(control->id, 0);
    if (iface == nullptr || iface->buffer == nullptr) return false;
    win::HWND window = iface->buffer->GetWindow();
    if (window == nullptr || !win::IsWindowVisible(window)) return false;
    if (iface == panel && panel->height == 0) return false;
    *out = iface;
    return true;
}

// Esc moves to the next interface window; the control that gets the focus,
// or 0 when nothing moves.
u32 EscToNextWindow(GSHotspot* focused, u32 focusGroup, bool escAllowed) {
    GSInterface* const panel = gAppScreenHooks.ControlPanelInterface();
    GSHotspot* const start = focused != nullptr ? focused->next : gHotspots.head;
    GSInterface* found = nullptr;
    bool haveRejected = false;
    u32 rejected = 0;
    auto visit = [&](GSHotspot* h) {
        if (focused != nullptr && h->group == focusGroup) return false;
        if (haveRejected && h->group == rejected) return false;
        if (Reachable(h, panel, &found)) return true;
        haveRejected = true;
        rejected = h->group;
        return false;
    };
    bool hit = false;
    for (GSHotspot* h = start; h != nullptr && !hit; h = h->next) hit = visit(h);
    for (GSHotspot* h = gHotspots.head; h != nullptr && h != start && !hit; h = h->next) hit = visit(h);
    if (!hit) found = nullptr;

    if (found != nullptr && found->id >= kPanelPartFirst && found->id <= kPanelPartLast)
        if (GSInterface* first = GetButtonInterface(0, kPanelPartFirst)) found = first;

    if (found == nullptr || (found == panel && focusGroup == panel->id)) {
        if (gAppFishingHooks.CastMarkerExists() && panel != nullptr && (!escAllowed || panel->height != 0))
            gAppFishingHooks.PlaceCursorOnMarker();
        return 0;
    }

    GSHotspot* last = nullptr;
    GSHotspot* lastFocusable = nullptr;
    for (GSHotspot* h = FindHotspot(0, found->id); h != nullptr && h->group == found->id; h = h->next) {
        last = h;
        if ((h->flags & GSHS_FOCUSABLE) != 0) lastFocusable = h;
        if ((h->flags & GSHS_ESCAPE) != 0) break;
    }
    GSHotspot* const target = lastFocusable != nullptr ? lastFocusable : last;
    if (target == nullptr) return 0;
    BringControlWindowToTop(target->id);
    return target->id;
}

bool OnLakeScreen() {
    if (gAppScreenHooks.ControlPanelInterface() != nullptr) return true;
    for (const u32 id : kLakeScreenControls)
        if (FindHotspot(id, 0) != nullptr) return true;
    return false;
}

// On a lake screen Esc presses only the Esc button of a window other than the
// control panel (the tackle box's Close, a map's Back): the panel's Esc button
// is Cast, which Esc must never throw. So the panel's Esc button does not keep
// Esc in the panel either: from there Esc goes on to an open pop-up.
bool InControlPanel(u32 group) {
    const GSInterface* panel = gAppScreenHooks.ControlPanelInterface();
    return panel != nullptr && group != 0 && group == panel->id;
}

bool EscButtonOffThePanelFocused() {
    const u32 focus = GetFocusId();
    const GSHotspot* h = focus != 0 ? FindHotspot(focus, 0) : nullptr;
    return h != nullptr && (h->flags & GSHS_ESCAPE) != 0 && !InControlPanel(h->group);
}

}  // namespace

// ---- TabProcess ---------------------------------------------------------------------------

TabProcess::TabProcess(Callback cb, i32 prio, u32 iface, u32 first, u32 last)
    : priority(prio), interfaceId(iface), firstId(first), lastId(last), callback(cb) {
    TabProcess** link = &g_head;
    while (*link != nullptr && (*link)->priority > priority) link = &(*link)->next;
    next = *link;
    *link = this;
}

TabProcess::~TabProcess() {
    for (TabProcess** link = &g_head; *link != nullptr; link = &(*link)->next)
        if (*link == this) {
            *link = next;
            return;
        }
}

TabProcess* TabProcessList() { return g_head; }

// ---- the frame step -----------------------------------------------------------------------

void UpdateInterfaceFrame() {
    RunningMedia().JoystickDispatchButtons();
    RunningMedia().JoystickTranslateStick();
    gAppNetHooks.PumpNetworkGame();
    gAppNetHooks.UpdateMessagesWindow();

    const u32 key = gInput.keyCode;
    // While the program menu takes the keys they are its own, Esc over its
    // open list too: sent on to the windows, Esc would move the focus and the
    // pointer (onto the cast marker on the lake) and never reach the menu,
    // which stayed open.
    if (gProgramMenu != nullptr && gProgramMenu->TakesKeys() && DialogDepth == 0) return;
    bool escAllowed = true;

    // A focusable control holding the mouse keeps the pointer on it; a
    // pointer still over it stays where it is (a press there may be dragged).
    // A text field holds the keys, not the pointer: the player types, then
    // clicks OK, which the pointer brought back onto the field would never
    // reach (the press would select the field's text instead).
    if (gHotspots.active != nullptr && (gHotspots.active->flags & GSHS_FOCUSABLE) != 0 && !EditControlActive() &&
        !PointerOver(gHotspots.active))
        MoveCursorToButton(gHotspots.active->id, 0);

    const u32 oldFocus = GetFocusId();
    GSHotspot* const focused = oldFocus != 0 ? FindHotspot(oldFocus, 0) : nullptr;
    const u32 focusGroup = focused != nullptr ? focused->group : 0;
    if (EditControlActive() && (key == kRight || key == kLeft)) return;

    u32 newFocus = 0;
    for (TabProcess* t = g_head; t != nullptr; t = t->next) {
        if (!Asked(t, oldFocus, focused, focusGroup)) continue;
        const i32 answer = t->callback();
        if (answer == -1) return;
        if (answer == 0 || static_cast<u32>(answer) == oldFocus) continue;
        newFocus = static_cast<u32>(answer);
        break;
    }

    if (newFocus == 0 && key == kEsc && DialogDepth == 0) {
        const u32 cancel = focusGroup != 0 ? GetCancelButtonId(focusGroup) : 0;
        if (cancel == 0 || cancel == oldFocus || InControlPanel(focusGroup))
            newFocus = EscToNextWindow(focused, focusGroup, escAllowed);
    }

    if (newFocus == 0) {
        u32 flags = gInput.modifiers | GSFOCUS_WRAP | GSFOCUS_FOLLOW_MOUSE;
        if (key != 0) flags |= GSFOCUS_MOUSE_WINDOW | GSFOCUS_FOLLOW_ACTIVE | GSFOCUS_ALL_GROUPS;
        newFocus = MoveFocus(key, flags);
    }

    if (newFocus != 0) {
        GSHotspot* under = FindHotspotUnderMouse(nullptr);
        if (!(key == kEnter && under != nullptr && (under->flags & GSHS_FOCUSABLE) != 0)) {
            MoveCursorToButton(newFocus, 1);
            BringControlWindowToTop(newFocus);
        }
    }

    if (key == kEsc && DialogDepth == 0 && OnLakeScreen() && !EscButtonOffThePanelFocused()) escAllowed = false;

    const bool enter = key == kEnter && gInput.modifiers == 0;
    // Esc presses only a control chosen for it above (a handler's answer, the
    // next window's control, the group's Esc button). Without one the focus
    // is where the pointer put it, and Esc would press the control under the
    // pointer (Go Fishing on Single Player): a screen without an Esc button
    // takes no Esc.
    const bool esc = key == kEsc && escAllowed && newFocus != 0;
    if (GetFocusId() != 0 && (enter || esc) && !EditControlActive()) {
        // The latch picks up where the cursor now is; the key stays this
        // frame's, since the dialog runner ends on a latched Esc after this step.
        const u32 keyCode = gInput.keyCode;
        const u32 character = gInput.character;
        PumpMessages(0, false);
        LatchInput();
        if (gInput.keyCode == 0 && gInput.character == 0) {
            gInput.keyCode = keyCode;
            gInput.character = character;
        }
        gInput.left = GSBUTTON_PRESSED;
        gInput.buttonEvent = 1;
        gLiveInput.click = InputClick{gInput.buffer, gInput.mouseX, gInput.mouseY, gInput.mouseTime};
        gAppScreenHooks.SimPanelUpdate();
    }

    if (oldFocus != 0 && GetFocusId() != oldFocus) SendHotspotEvent(oldFocus, GSEV_DEACTIVATE);
}
