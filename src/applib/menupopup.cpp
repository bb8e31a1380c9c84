// The menu's pop-ups: opening, closing, and the mouse and keyboard.
#include "applib/menupopup.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <vector>

#include "applib/app.h"
#include "applib/commandids.h"
#include "applib/menudraw.h"
#include "base/hooktable.h"
#include "base/names.h"
#include "applib/input.h"
#include "applib/menu.h"
#include "platform/win/kernel.h"

using namespace win;

u8 gMenuPopupClosed = 0;

namespace {

GSMenuGameHooks gGSMenuGameHooks;
KV_HOOK_TABLE(GSMenuGameHooks, gGSMenuGameHooks, modalDialogDepth, casterAction, playSoundEffect, isHardwareFullScreen,
              drawInterfaceOn3DView, joystickMoveCursor, createMenuBuffer);

// Key codes, in bar terms.
constexpr u32 kEnter = 13;
constexpr u32 kAlt = 18;
constexpr u32 kEscape = 27;
constexpr u32 kLeft = 37;   // previous item
constexpr u32 kUp = 38;     // back
constexpr u32 kRight = 39;  // next item
constexpr u32 kDown = 40;   // open

// The pop-ups whose events are being handled, innermost first: a pop-up that
// is freed meanwhile (an update callback may close pop-ups) is marked here so
// that its handler touches nothing more.
struct EventGuard {
    GSMenuPopup* popup;
    bool freed;
    EventGuard* outer;
};
EventGuard* gEventGuards = nullptr;

// The time now as a close or open time: 0 means "none", so a clock that reads
// 0 counts as 1.
u32 Stamp(u32 delay) {
    const u32 t = timeGetTime() + delay;
    return t != 0 ? t : 1;
}

bool Reached(u32 time) { return static_cast<i32>(timeGetTime() - time) >= 0; }

void Sound(i32 id) {
    if (gGSMenuGameHooks.playSoundEffect) gGSMenuGameHooks.playSoundEffect(id);
}

void PostCommand(u32 wParam) { PostMessageA(gApp.mainWindow, WM_COMMAND, wParam, 0); }

void ClearLatchedKey() {
    gInput.keyCode = 0;
    gInput.character = 0;
}

bool HasSubList(const GSMenuItem* item) {
    return item != nullptr && (item->flags & GSMENU_POPUP) != 0 && item->firstChild != nullptr;
}

// An item the highlight may rest on and that may be chosen.
bool Selectable(const GSMenuItem* item) {
    return item != nullptr && item->id != 0 && (item->flags & (GSMENU_GRAYED | GSMENU_DISABLED | GSMENU_HIDDEN)) == 0;
}

bool Holds(const GSRect& r, i32 x, i32 y) {
    return r.x <= x && x < r.x + r.width && r.y <= y && y < r.y + r.height;
}

// The latched mouse lies over the pop-up (its buffer is the buffer under the
// mouse and it is shown).
bool MouseOver(const GSMenuPopup* popup) {
    return popup->buffer != nullptr && popup->buffer == gInput.buffer && !(popup->flags & GSHS_HIDDEN) &&
           Holds(*popup, gInput.mouseX, gInput.mouseY);
}

bool Registered(const GSHotspot* hotspot) { return FindHotspot(hotspot->id, 0) == hotspot; }

// Every registered pop-up of the menu, those waiting for their close time
// included.
std::vector<GSMenuPopup*> PopupsOf(const GSMenu* menu) {
    std::vector<GSMenuPopup*> popups;
    for (GSHotspot* hotspot = gHotspots.head; hotspot; hotspot = hotspot->next) {
        if (hotspot->group != menu->group || hotspot->type != GSMENU_POPUP_TYPE) continue;
        auto* popup = dynamic_cast<GSMenuPopup*>(hotspot);
        if (popup && popup->menu == menu) popups.push_back(popup);
    }
    return popups;
}

void ShowPopupWindow(GSMenuPopup* popup) {
    if (popup->window) ShowWindow(popup->window, SW_SHOW);
}

void HidePopupWindow(GSMenuPopup* popup) {
    if (popup->window) ShowWindow(popup->window, SW_HIDE);
}

// The visible items of a list, in order.
std::vector<GSMenuItem*> ListOf(GSMenuItem* first) {
    std::vector<GSMenuItem*> list;
    for (GSMenuItem* item = first; item; item = item->next) list.push_back(item);
    return list;
}

}  // namespace

GSMenuGameHooks SetMenuGameHooks(const GSMenuGameHooks& hooks) {
    const GSMenuGameHooks previous = gGSMenuGameHooks;
    gGSMenuGameHooks = hooks;
    return previous;
}

const GSMenuGameHooks& MenuGameHooks() { return gGSMenuGameHooks; }

// ---- the pop-up window ------------------------------------------------------------------------

LRESULT MenuPopupWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT && gGSMenuGameHooks.isHardwareFullScreen && gGSMenuGameHooks.isHardwareFullScreen()) {
        ValidateRect(window, nullptr);
        return 0;
    }
    if (message == WM_WINDOWPOSCHANGING) {
        if (auto* menu = static_cast<GSMenu*>(GetPropA(window, GSMENU_WINDOW_PROPERTY)))
            menu->OrderWindow(window, reinterpret_cast<WINDOWPOS*>(lParam), 1);
        return 0;
    }
    return GSWindow::ChildWindowProc(window, message, wParam, lParam);
}

void GSMenu::OrderWindow(HWND popupWindow, WINDOWPOS* position, i32 flag) {
    if (!position || position->hwndInsertAfter != nullptr || !window || !bar || !bar->buffer) return;
    if (!IsChild(window, popupWindow)) return;
    if (flag == 0) {
        position->hwndInsertAfter = bar->window;
    } else if (flag == 1) {
        for (GSMenuPopup* popup = bar; popup; popup = popup->child) {
            if (popup->window != popupWindow) continue;
            if (popup->child) position->hwndInsertAfter = popup->child->window;
            break;
        }
    }
}

// ---- opening and closing ----------------------------------------------------------------------

GSMenuPopup* GSMenu::OpenPopup(const GSRect* rect, i32 orientation, GSMenuItem* first, GSMenuPopup* parent) {
    auto* popup = new (std::nothrow) GSMenuPopup;
    if (!popup) return nullptr;
    const GSRect from = rect ? *rect : GSRect{0, 0, 0, 0};
    const bool vertical = (orientation & GSMENU_HORIZONTAL) == 0;
    popup->id = FindHotspot(GSMENU_POPUP_FIRST_ID, 0) ? 0 : GSMENU_POPUP_FIRST_ID;
    popup->type = GSMENU_POPUP_TYPE;
    popup->group = group;
    popup->flags |= GSHS_TRACK;
    popup->redrawCount = 1;
    popup->orientation = orientation;
    popup->firstItem = first;
    popup->menu = this;
    popup->parent = parent;
    popup->lastMouseX = gInput.mouseX;
    popup->lastMouseY = gInput.mouseY;

    // Origin and limits.
    i32 originX = 0;
    i32 originY = 0;
    i32 limitWidth = 0;
    i32 limitHeight = 0;
    const HWND menuWindow = window;
    if (menuWindow) {
        POINT origin{0, 0};
        MapWindowPoints(parent && parent->window ? parent->window : menuWindow, menuWindow, &origin, 1);
        originX = origin.x;
        originY = origin.y;
        RECT client{};
        GetClientRect(menuWindow, &client);
        limitWidth = client.right;
        limitHeight = client.bottom;
    } else {
        popup->buffer = buffer;
        if (buffer) {
            limitWidth = buffer->width;
            limitHeight = buffer->height;
        }
    }
    i32 x = from.x + originX;
    i32 y = from.y + originY;

    // The size of the items.
    i32 width = 0;
    i32 height = 0;
    for (GSMenuItem* item = first; item; item = item->next) {
        if (item->flags & GSMENU_HIDDEN) continue;
        GSRect text{0, 0, 0, 0};
        Measure(item, &text, orientation + GSMENU_PART_TEXT);
        if (vertical) {
            GSRect check{0, 0, 0, 0};
            GSRect arrow{0, 0, 0, 0};
            Measure(item, &check, GSMENU_PART_CHECK);
            Measure(item, &arrow, GSMENU_PART_ARROW);
            popup->checkColumn = std::max(popup->checkColumn, check.width);
            popup->textColumn = std::max(popup->textColumn, text.width);
            popup->arrowColumn = std::max(popup->arrowColumn, arrow.width);
            height += MenuListRowHeight(item, text, check, arrow);
        } else {
            height = std::max(height, text.height);
            width += text.width;
        }
    }

    AddHotspot(popup);

    GSRect border{0, 0, 0, 0};
    Measure(nullptr, &border, orientation + GSMENU_PART_BORDER);
    height += border.height;
    if (vertical) {
        width = popup->checkColumn + popup->textColumn + popup->arrowColumn + border.width;
        if (parent) {
            if (parent->orientation & GSMENU_HORIZONTAL) {
                // A drop-down opens below its item of the bar.
                y += from.height;
                if (x + width > limitWidth) x = limitWidth - width;
            } else {
                // A cascade opens beside its item, on the left when the right
                // has no room.
                y -= border.height / 2;
                x += from.width - border.width / 2 - subMenuOverlap;
                if (x + width > limitWidth) {
                    x = from.x + originX + (border.width - border.width / 2) - width;
                    if (x < 0) {
                        // No room on either side: below the item, which
                        // keeps its name in sight, as far left as needed.
                        x = std::max(0, std::min(from.x + originX, limitWidth - width));
                        y = from.y + originY + from.height;
                    }
                }
            }
            if (y + height > limitHeight) y = limitHeight - height;
        }
    } else {
        width = limitWidth;
    }
    popup->x = x;
    popup->y = y;
    popup->width = width;
    popup->height = height;

    if (menuWindow) {
        // A child window of the menu window, which stands in for the main
        // window while it is made.
        const HWND mainWindow = gApp.mainWindow;
        gApp.mainWindow = menuWindow;
        const char* title = first ? NameTableGet(textDomain, first->id) : nullptr;
        const HWND popupWindow = GSWindow::CreateChild(title, &MenuPopupWindowProc, 0x10000, x, y, width, height);
        gApp.mainWindow = mainWindow;
        popup->window = popupWindow;
        popup->buffer = nullptr;
        if (popupWindow) {
            SetPropA(popupWindow, GSMENU_WINDOW_PROPERTY, this);
            popup->x = 0;
            popup->y = 0;
            GSBuffer* own = gGSMenuGameHooks.createMenuBuffer ? gGSMenuGameHooks.createMenuBuffer(popupWindow) : nullptr;
            popup->buffer = own;
            if (own) {
                if (palette) own->SetPalette(palette);
                own->SetFlags(GSBUF_DIRTY);
                GSBuffer* const previous = GSBuffer::SetCurrent(own);
                popup->Draw();
                GSBuffer::SetCurrent(previous);
                if (gGSMenuGameHooks.drawInterfaceOn3DView) gGSMenuGameHooks.drawInterfaceOn3DView(own, 64, 64);
            }
        }
    }

    if (parent) parent->child = popup;
    return popup;
}

void GSMenu::ClosePopup(GSMenuPopup* popup) {
    if (!popup) return;
    if (popup->parent && popup->parent->child == popup) popup->parent->child = nullptr;
    std::vector<GSMenuPopup*> doomed;
    for (GSMenuPopup* p = popup; p; p = p->child) {
        if (std::find(doomed.begin(), doomed.end(), p) != doomed.end()) break;
        doomed.push_back(p);
    }
    for (GSMenuPopup* p : doomed) {
        if (Registered(p)) RemoveHotspots(p->id, 0);
        if (p->window) {
            HidePopupWindow(p);
            delete p->buffer;
            p->buffer = nullptr;
            RemovePropA(p->window, GSMENU_WINDOW_PROPERTY);
            GSWindow::Destroy(p->window);
            p->window = nullptr;
        } else if (p->openTime == 0) {
            RedrawUnder(p);
        }
        // Pop-ups unhooked from it (waiting for their close time) forget it.
        for (GSMenuPopup* other : PopupsOf(this))
            if (other->parent == p) other->parent = nullptr;
        if (bar == p) bar = nullptr;
        for (EventGuard* guard = gEventGuards; guard; guard = guard->outer)
            if (guard->popup == p) guard->freed = true;
        delete p;
        gMenuPopupClosed = 1;
    }
}

void GSMenu::CloseSubmenus() {
    const u32 now = Stamp(0);
    for (GSMenuPopup* popup : PopupsOf(this))
        if (popup->closeTime != 0) popup->closeTime = now;
    if (!bar) {
        state = 0;
        return;
    }
    std::vector<GSMenuPopup*> chain;
    for (GSMenuPopup* p = bar->child; p && std::find(chain.begin(), chain.end(), p) == chain.end(); p = p->child)
        chain.push_back(p);
    for (GSMenuPopup* p : chain) {
        p->closeTime = now;
        if (p->parent) p->parent->child = nullptr;
        HidePopupWindow(p);
    }
    bar->child = nullptr;
    if (bar->highlight) {
        bar->highlight = nullptr;
        Redraw(0);
    }
    state = 0;
}

void GSMenu::RedrawUnder(GSMenuPopup* popup) {
    if (!popup || popup->window || !popup->buffer) return;
    GSBuffer* const target = popup->buffer;
    GSRect saved{0, 0, 0, 0};
    target->GetClipRect(&saved);
    const i32 left = std::max(popup->x, saved.x);
    const i32 top = std::max(popup->y, saved.y);
    const i32 right = static_cast<i32>(std::min<i64>(i64{popup->x} + popup->width, i64{saved.x} + saved.width));
    const i32 bottom = static_cast<i32>(std::min<i64>(i64{popup->y} + popup->height, i64{saved.y} + saved.height));
    if (right <= left || bottom <= top) return;
    GSRect area{left, top, right - left, bottom - top};
    GSBuffer* const previous = GSBuffer::SetCurrent(target);
    target->SetClipRect(&area);

    GSHotspot* const outerWalk = gHotspots.walk;
    const bool outerChanged = gHotspots.changed;
    for (GSHotspot* h = gHotspots.tail; h;) {
        const bool overlaps = h->x < right && left < h->x + h->width && h->y < bottom && top < h->y + h->height;
        gHotspots.walk = h;
        if (h->buffer == target && overlaps) {
            if (h->drawCallback)
                h->drawCallback(h);
            else
                h->Draw();
        }
        // A hotspot removed while drawing moved the walk cursor to its
        // predecessor, which is the next one to visit.
        h = gHotspots.walk == h ? h->prev : gHotspots.walk;
    }
    gHotspots.walk = outerWalk;
    gHotspots.changed = outerChanged;

    target->SetClipRect(&saved);
    GSBuffer::SetCurrent(previous);
}

void GSMenu::ShowMenuBar(i32 flag) {
    if (bar) ClosePopup(bar);
    bar = nullptr;
    if (!flag) return;
    const GSRect rect{0, 0, 0, 0};
    bar = OpenPopup(&rect, GSMENU_HORIZONTAL, items, nullptr);
    if (bar) ShowPopupWindow(bar);
}

void GSMenu::ShowPopupMenu(i32 flag, i32 x, i32 y) {
    if (bar) ClosePopup(bar);
    bar = nullptr;
    if (!flag) return;
    const GSRect rect{x, y, 0, 0};
    bar = OpenPopup(&rect, GSMENU_VERTICAL, items, nullptr);
    if (bar) ShowPopupWindow(bar);
}

// ---- the mouse --------------------------------------------------------------------------------

u32 GSMenuPopup::HandleEvent(u32 eventFlags) {
    GSMenu* const owner = menu;
    if (!owner) return 0;

    // 1. A pending close.
    if (closeTime != 0) {
        if (Reached(closeTime)) {
            owner->ClosePopup(this);
            return 0;
        }
        if (!(eventFlags & GSEV_INSIDE) || (flags & GSHS_HIDDEN)) return 0;
        // The mouse came back: the list is taken back by its parent.
        closeTime = 0;
        if (parent) {
            parent->highlight = owner->FindPrevious(firstItem, nullptr);
            if (parent->child && parent->child != this) owner->ClosePopup(parent->child);
            parent->child = this;
        }
        if (openTime == 0) ShowPopupWindow(this);
        owner->Redraw(0);
    }

    // 2. Nothing while a modal dialog or the angler's action runs.
    if (gGSMenuGameHooks.modalDialogDepth && gGSMenuGameHooks.modalDialogDepth() != 0) return 0;
    if (gGSMenuGameHooks.casterAction && gGSMenuGameHooks.casterAction() != 0) return 0;

    // 3. A pending open.
    if (openTime != 0) {
        if (!Reached(openTime)) return 0;
        openTime = 0;
        redrawCount = 1;
        flags &= ~GSHS_HIDDEN;
        ShowPopupWindow(this);
        Sound(GSMENU_SOUND_OPEN);
        return 0;
    }

    EventGuard guard{this, false, gEventGuards};
    gEventGuards = &guard;
    struct Pop {
        EventGuard& guard;
        ~Pop() { gEventGuards = guard.outer; }
    } pop{guard};

    // 4. Is the mouse over an open pop-up? Asked afresh by every pop-up: a
    // list comes before the bar in the pass, and a press that comes with the
    // move off the menu would otherwise be taken for a press over it.
    if (owner->bar) {
        bool over = false;
        for (GSMenuPopup* p = owner->bar; p && !over; p = p->child) over = MouseOver(p);
        if (over)
            owner->state |= GSMENU_OVER_POPUP;
        else
            owner->state &= ~GSMENU_OVER_POPUP;
    }

    // 5. A mouse that moves over the menu ends keyboard mode.
    if ((owner->state & GSMENU_OVER_POPUP) && (gInput.mouseX != lastMouseX || gInput.mouseY != lastMouseY))
        owner->state &= ~GSMENU_KEYBOARD;

    // 6. Mouse tracking.
    const i32 tracked = Track(eventFlags);
    if (guard.freed) return static_cast<u32>(std::max(tracked, 0));
    if (tracked >= 0) return static_cast<u32>(tracked);

    // 7. Releases and the sticky state.
    const bool release = gInput.left == 0 && lastLeftButton != 0;
    if ((eventFlags & GSEV_INSIDE) && gInput.keyCode == 0) {
        if (release && !child && highlight && !(highlight->flags & GSMENU_POPUP)) {
            Choose();
        } else if (release && this == owner->bar && (owner->state & GSMENU_STICKY)) {
            GSMenuItem* const kept = highlight;
            owner->CloseSubmenus();
            highlight = kept;
        } else if (child && gInput.left == 0) {
            // Sticky once the button is up. A quick click (pressed and
            // released within one frame) opened the list with its word still
            // saying pressed: it turns sticky at the frame after, as a slower
            // click does at its release; sticky at once, that frame's word
            // of 0 would be taken for a release on the bar and close it.
            owner->state |= GSMENU_STICKY;
        }
    } else if (!child) {
        // 8. Keys, and clicks outside the menu.
        if (gInput.keyCode != 0) {
            if (gInput.left == 0) {
                u32 key = gInput.keyCode;
                if (!(orientation & GSMENU_HORIZONTAL)) {
                    switch (key) {
                        case kDown: key = kRight; break;
                        case kUp: key = kLeft; break;
                        case kRight: key = kDown; break;
                        case kLeft: key = kUp; break;
                        default: break;
                    }
                }
                HandleKey(key);
                if (guard.freed) return 0;
            }
        } else {
            if (highlight && !(owner->state & GSMENU_KEYBOARD)) {
                highlight = nullptr;
                redrawCount = 1;
            }
            if (!(owner->state & GSMENU_OVER_POPUP)) {
                if (!(owner->state & (GSMENU_STICKY | GSMENU_KEYBOARD))) {
                    if (release) owner->CloseSubmenus();
                } else {
                    // A click outside the menu closes it and is not seen by
                    // anything beneath.
                    bool pressed = false;
                    if (gInput.left & GSBUTTON_PRESSED) {
                        gInput.left = 0;
                        pressed = true;
                    }
                    if (gInput.right & GSBUTTON_PRESSED) {
                        gInput.right = 0;
                        pressed = true;
                    }
                    if (pressed) owner->CloseSubmenus();
                }
            }
        }
    }

    // 9. Remembered for the next event.
    lastLeftButton = gInput.left;
    lastMouseX = gInput.mouseX;
    lastMouseY = gInput.mouseY;
    return this == owner->bar && child ? GSEV_CONSUMED : 0;
}

i32 GSMenuPopup::Track(u32 eventFlags) {
    GSMenu* const owner = menu;
    const bool quiet =
        (owner->state & GSMENU_KEYBOARD) || (!(owner->state & GSMENU_STICKY) && this != owner->bar);
    if (quiet && gInput.left == 0) return -1;
    if (!(eventFlags & GSEV_INSIDE)) return -1;
    for (GSMenuPopup* p = child; p; p = p->child)
        if (MouseOver(p)) return 0;

    GSRect cell{0, 0, 0, 0};
    GSMenuItem* const item = ItemAt(gInput.mouseX, gInput.mouseY, &cell);
    if (!item) {
        if (gGSMenuGameHooks.joystickMoveCursor) gGSMenuGameHooks.joystickMoveCursor();
        return -1;
    }

    // A pointer resting on the bar lights no title of its own: after Esc
    // closed the menu under it the title stays dark, and the next key goes
    // to the game, until the pointer moves.
    if (this == owner->bar && !child && item != highlight && gInput.left == 0 &&
        !(owner->state & (GSMENU_STICKY | GSMENU_KEYBOARD)) && gInput.mouseX == lastMouseX &&
        gInput.mouseY == lastMouseY)
        return -1;

    bool switched = false;
    if (child && item != highlight) {
        if (this == owner->bar) {
            owner->CloseSubmenus();
        } else if (child->openTime == 0) {
            child->closeTime = Stamp(GSMENU_CASCADE_DELAY);
        } else {
            owner->ClosePopup(child);
        }
        child = nullptr;
        switched = true;
    }

    if (item->id == 0 || (item->flags & (GSMENU_GRAYED | GSMENU_DISABLED))) {
        if (highlight) {
            highlight = nullptr;
            redrawCount = 1;
        }
        return -1;
    }
    if (item != highlight) {
        redrawCount = 1;
        Sound(GSMENU_SOUND_MOVE);
        highlight = item;
    }
    if (child || !HasSubList(item) || (this == owner->bar && !switched && gInput.left == 0)) return -1;

    if (this == owner->bar && owner->updateCallback) {
        gMenuPopupClosed = 0;
        owner->updateCallback();
        if (gMenuPopupClosed) return GSEV_CONSUMED;
        // The callback may have changed the items: the highlight tells
        // whether the item is still there.
        if (highlight != item || !HasSubList(item)) return -1;
    }

    // A list of this item that is waiting for its close is taken back.
    for (GSMenuPopup* p : PopupsOf(owner)) {
        if (p == this || p->closeTime == 0 || p->firstItem != item->firstChild) continue;
        p->closeTime = 0;
        p->parent = this;
        child = p;
        if (p->openTime == 0) ShowPopupWindow(p);
        owner->Redraw(0);
        return -1;
    }

    if (this != owner->bar || (gInput.left & GSBUTTON_PRESSED) || switched) {
        GSMenuPopup* const opened = owner->OpenPopup(&cell, GSMENU_VERTICAL, item->firstChild, this);
        if (opened) {
            if (this == owner->bar) {
                ShowPopupWindow(opened);
                Sound(GSMENU_SOUND_OPEN);
            } else {
                opened->openTime = Stamp(GSMENU_CASCADE_DELAY);
                opened->flags |= GSHS_HIDDEN;
            }
        }
    }
    return -1;
}

// ---- the keyboard -----------------------------------------------------------------------------

bool GSMenuPopup::Active() const {
    // An open list takes keys once the click that opened it is over (keys
    // come with the button up), as after Alt and the title's letter: the
    // bar turns sticky only at a pass of its own without a key, and the list
    // hears a key first, so a key at the pass after the click found the
    // list idle and was lost.
    return (menu->state & (GSMENU_STICKY | GSMENU_KEYBOARD)) != 0 || (this == menu->bar && highlight != nullptr) ||
           parent != nullptr;
}

void GSMenuPopup::Unhook() {
    if (parent && parent->child == this) parent->child = nullptr;
    closeTime = Stamp(0);
    HidePopupWindow(this);
}

void GSMenuPopup::Choose() {
    if (!Selectable(highlight)) return;
    const u32 id = highlight->id;
    Sound(GSMENU_SOUND_CHOOSE);
    PostCommand(id | GSMENU_COMMAND_FLAG);
    menu->CloseSubmenus();
    // A key that chose is spent, though the menu is no longer active: the
    // bar under a pointer resting on it would take Enter again and open its
    // list once more, and a letter would reach the screen.
    ClearLatchedKey();
}

void GSMenuPopup::Move(bool forward) {
    const std::vector<GSMenuItem*> list = ListOf(firstItem);
    const i32 n = static_cast<i32>(list.size());
    i32 at = -1;
    for (i32 i = 0; i < n; ++i)
        if (list[static_cast<std::size_t>(i)] == highlight) at = i;
    if (forward || at >= 0) {
        GSMenuItem* found = nullptr;
        for (i32 step = 1; step <= n && !found; ++step) {
            i32 j;
            if (forward)
                j = at < 0 ? step - 1 : (at + step) % n;
            else
                j = ((at - step) % n + n) % n;
            if (Selectable(list[static_cast<std::size_t>(j)])) found = list[static_cast<std::size_t>(j)];
        }
        if (found != highlight) {
            highlight = found;
            Sound(GSMENU_SOUND_MOVE);
        }
    }
    redrawCount = 1;
    menu->state |= GSMENU_KEYBOARD;
}

void GSMenuPopup::OpenHighlight() {
    GSRect cell{0, 0, 0, 0};
    if (!HasSubList(highlight) || !ItemRect(highlight, &cell)) return;
    GSMenuPopup* const opened = menu->OpenPopup(&cell, GSMENU_VERTICAL, highlight->firstChild, this);
    if (!opened) return;
    ShowPopupWindow(opened);
    Sound(GSMENU_SOUND_OPEN);
    opened->highlight = opened->firstItem;
}

void GSMenuPopup::BarNextAndOpen(bool forward) {
    GSMenuPopup* const bar = menu->bar;
    if (!bar) return;
    bar->Move(forward);
    bar->OpenHighlight();
}

void GSMenuPopup::AltKey() {
    GSMenu* const owner = menu;
    if (owner->state & (GSMENU_STICKY | GSMENU_KEYBOARD)) {
        owner->CloseSubmenus();
        return;
    }
    redrawCount = 1;
    highlight = firstItem;
    owner->state |= GSMENU_KEYBOARD;
    Sound(GSMENU_SOUND_MOVE);
    if (this == owner->bar && owner->updateCallback) owner->updateCallback();
}

void GSMenuPopup::Down() {
    GSMenu* const owner = menu;
    if (!HasSubList(highlight)) {
        GSMenuPopup* const bar = owner->bar;
        GSMenuItem* const kept = bar ? bar->highlight : nullptr;
        owner->CloseSubmenus();
        if (bar) bar->highlight = kept;
        BarNextAndOpen(true);
    } else {
        OpenHighlight();
    }
    redrawCount = 1;
    owner->state |= GSMENU_STICKY | GSMENU_KEYBOARD;
}

void GSMenuPopup::Back() {
    GSMenu* const owner = menu;
    if (!parent) {
        Down();
        return;
    }
    GSMenuPopup* const from = parent;
    Unhook();
    if (from == owner->bar) BarNextAndOpen(false);
    owner->state |= GSMENU_KEYBOARD;
}

void GSMenuPopup::Mnemonic(u32 key) {
    GSMenu* const owner = menu;
    const int wanted = std::toupper(static_cast<unsigned char>(key & 0xFF));
    // One cycle of Right moves from the highlight.
    const std::vector<GSMenuItem*> list = ListOf(firstItem);
    const i32 n = static_cast<i32>(list.size());
    i32 at = -1;
    for (i32 i = 0; i < n; ++i)
        if (list[static_cast<std::size_t>(i)] == highlight) at = i;
    std::vector<GSMenuItem*> cycle;
    for (i32 step = 1; step <= n; ++step) {
        GSMenuItem* item = list[static_cast<std::size_t>(at < 0 ? step - 1 : (at + step) % n)];
        if (Selectable(item)) cycle.push_back(item);
    }
    GSMenuItem* first = nullptr;
    i32 matches = 0;
    for (i32 pass = 0; pass < 2 && matches == 0; ++pass) {
        for (GSMenuItem* item : cycle) {
            const char* text = NameTableGet(owner->textDomain, item->id);
            if (!text) continue;
            bool match = false;
            if (pass == 0) {
                for (const char* amp = std::strchr(text, '&'); amp && !match; amp = std::strchr(amp + 1, '&'))
                    match = amp[1] != '\0' && std::toupper(static_cast<unsigned char>(amp[1])) == wanted;
            } else {
                match = !std::strchr(text, '&') && std::toupper(static_cast<unsigned char>(text[0])) == wanted;
            }
            if (!match) continue;
            if (!first) first = item;
            ++matches;
        }
    }
    if (!first) {
        if (this == owner->bar) owner->state = 0;
        return;
    }
    if (first != highlight) {
        highlight = first;
        Sound(GSMENU_SOUND_MOVE);
    }
    redrawCount = 1;
    owner->state |= GSMENU_KEYBOARD;
    if (matches == 1) {
        if (first->flags & GSMENU_POPUP)
            Down();
        else
            Choose();
    }
}

void GSMenuPopup::HandleKey(u32 key) {
    GSMenu* const owner = menu;
    const bool active = Active();
    switch (key) {
        case kEnter:
            if (!active) break;
            if (gInput.modifiers & GSMOD_ALT) {
                owner->CloseSubmenus();
                Sound(GSMENU_SOUND_CHOOSE);
                PostCommand(CommandNumber(CommandId::kFullScreen));
                ClearLatchedKey();
            } else if (highlight && !(highlight->flags & GSMENU_POPUP)) {
                Choose();
            } else if (highlight) {
                Down();
            } else if (!(owner->state & GSMENU_OVER_POPUP)) {
                AltKey();
            }
            break;
        case kAlt: AltKey(); break;
        case kEscape:
            if (!active) break;
            if (!parent) {
                if (highlight) {
                    highlight = nullptr;
                    redrawCount = 1;
                }
                owner->state = 0;
            } else if (parent == owner->bar) {
                // Esc on a drop-down closes the menu, the bar's item too: a
                // bar left lit in keyboard mode would take the next key, and
                // the key the player meant for the game would be lost.
                owner->CloseSubmenus();
                ClearLatchedKey();
            } else {
                Unhook();
                owner->state = (owner->state | GSMENU_KEYBOARD) & ~GSMENU_STICKY;
            }
            break;
        case kLeft:
            if (active) Move(false);
            break;
        case kRight:
            if (active) Move(true);
            break;
        case kUp:
            if (active) Back();
            break;
        case kDown:
            if (active) Down();
            break;
        default:
            if (active) Mnemonic(key);
            break;
    }
    if (owner->TakesKeys()) ClearLatchedKey();
}
