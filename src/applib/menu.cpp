// The menu object, its item tree, building from Windows menus and the item
// operations.
#include "applib/menu.h"

#include <new>
#include <vector>

#include "applib/app.h"
#include "base/memory.h"
#include "base/names.h"
#include "applib/font.h"
#include "applib/hotspot.h"
#include "applib/menudraw.h"
#include "applib/menupopup.h"
#include "applib/palette.h"
#include "applib/textcontrol.h"

GSMenu* gProgramMenu = nullptr;

namespace {

constexpr u32 kTextControlFlags = GSTEXT_WRAP | GSTEXT_CENTER | GSTEXT_VCENTER;  // 7

// The item with the id anywhere in the list or below it.
bool IdInTree(const GSMenuItem* list, u32 id) {
    // Goes down into a sub-list before moving on to the next sibling, and stops at the first
    // match.
    for (const GSMenuItem* item = list; item; item = item->next) {
        if (item->id == id) return true;
        if (item->firstChild && IdInTree(item->firstChild, id)) return true;
    }
    return false;
}

// Every item of the chain from first, with their sub-lists.
void Collect(GSMenuItem* first, std::vector<GSMenuItem*>& out) {
    // Siblings after first are taken too, so a caller that wants a single item must add that item
    // itself and pass its firstChild here.
    for (GSMenuItem* item = first; item; item = item->next) {
        out.push_back(item);
        if (item->firstChild) Collect(item->firstChild, out);
    }
}

template <typename T>
bool Contains(const std::vector<T*>& list, const T* value) {
    for (const T* candidate : list)
        if (candidate == value) return true;
    return false;
}

// The registered pop-ups of the menu. A pop-up whose parent is no longer
// among them (a list waiting for its close time outlives the list it came
// from) forgets that parent, so that closing it touches nothing freed.
std::vector<GSMenuPopup*> PopupsOf(const GSMenu* menu) {
    std::vector<GSMenuPopup*> popups;
    for (GSHotspot* hotspot = gHotspots.head; hotspot; hotspot = hotspot->next) {
        // Menus are constructed with the same hotspot group, so the group and the cast only narrow
        // the search; the menu pointer decides whose pop-up it is.
        auto* popup = hotspot->group == menu->group ? dynamic_cast<GSMenuPopup*>(hotspot) : nullptr;
        if (popup && popup->menu == menu) popups.push_back(popup);
    }
    for (GSMenuPopup* popup : popups)
        if (!Contains(popups, popup->parent)) popup->parent = nullptr;
    return popups;
}

}  // namespace

GSMenu::GSMenu(win::HMENU menu)
    : group(GSMENU_GROUP),
      bar(nullptr),
      items(nullptr),
      textControl(nullptr),
      buffer(nullptr),
      palette(nullptr),
      window(nullptr),
      itemCount(0),
      nextSubMenuId(GSMENU_FIRST_SUBMENU_ID),
      textDomain(GSMENU_TEXT_DOMAIN),
      state(0),
      subMenuOverlap(4),
      updateCallback(nullptr) {
    // Virtual calls made from a constructor run GSMenu's own versions, so an override in a derived
    // class takes no part in this setup.
    CreateTextControl();
    if (menu) BuildFromMenu(menu, nullptr);
}

GSMenu::~GSMenu() {
    // The items go while the bar still exists, which lets DeleteItems clear the bar's highlight
    // and first item before the memory behind them is freed.
    DeleteItems(nullptr);
    if (bar) ClosePopup(bar);
    bar = nullptr;
    // Pop-ups that were unhooked from the chain and wait for their close time
    // would otherwise outlive their menu.
    for (std::vector<GSMenuPopup*> popups = PopupsOf(this); !popups.empty();) {
        GSMenuPopup* const closing = popups.front();
        ClosePopup(closing);
        // Gathered afresh after each close, so the loop does not carry on with pointers collected
        // before it.
        popups = PopupsOf(this);
        if (!popups.empty() && popups.front() == closing) break;  // it did not go: do not spin
    }
    // The font has to be released while the control that holds it still exists.
    ReleaseTextControl();
    delete textControl;
    textControl = nullptr;
    delete palette;
    palette = nullptr;
    // GetMenuBarHeight then reports 0 instead of measuring a deleted menu.
    if (gProgramMenu == this) gProgramMenu = nullptr;
}

// ---- building and deleting ------------------------------------------------------------------

i32 GSMenu::LoadMenuResource(const char* name) {
    win::HMENU menu = win::LoadMenuA(gApp.instance, name);
    // The Windows menu is only a source: items and texts are copied out of it, so it can be
    // destroyed straight afterwards. If the resource does not load, the null handle yields an item
    // count of -1, nothing is built, and DestroyMenu returns 0.
    BuildFromMenu(menu, nullptr);
    return win::DestroyMenu(menu);
}

void GSMenu::BuildFromMenu(win::HMENU menu, GSMenuItem* parent) {
    if (!parent) nextSubMenuId = GSMENU_FIRST_SUBMENU_ID;
    GSMenuItem** head = parent ? &parent->firstChild : &items;
    // Remembered because the first new item overwrites the head. If no item gets made, the head is
    // never written and the old list stays as it was.
    GSMenuItem* const oldList = *head;
    GSMenuItem* previous = nullptr;
    const int count = win::GetMenuItemCount(menu);
    for (int position = 0; position < count; ++position) {
        const u32 id = win::GetMenuItemID(menu, position);
        const u32 flags = win::GetMenuState(menu, static_cast<u32>(position), win::MF_BYPOSITION);
        char text[GSMENU_MAX_TEXT];
        text[0] = '\0';
        win::GetMenuStringA(menu, static_cast<u32>(position), text, static_cast<int>(sizeof text), win::MF_BYPOSITION);

        auto* item = static_cast<GSMenuItem*>(MemAlloc(sizeof(GSMenuItem), MEM_ZERO));
        // When memory runs out, the entry is left out together with its whole sub-menu, and the
        // loop goes on with the next position.
        if (!item) continue;
        item->id = id;
        item->checkStyle = GSMENU_CHECK_MARK;
        item->flags = flags;
        ++itemCount;
        if (previous)
            previous->next = item;
        else
            *head = item;
        previous = item;

        if (flags & GSMENU_POPUP) {
            // Windows gives no usable command id for a pop-up entry, so one is assigned here. It
            // is taken before the recursion, so parents are numbered before their children: a
            // first pop-up holding another, followed by a second one, get 10000000, 10000001 and
            // 10000002 in that order.
            item->id = nextSubMenuId++;
            BuildFromMenu(win::GetSubMenu(menu, position), item);
        }
        // Must follow the pop-up branch, which may have replaced the id that serves as the text's
        // key. Entries without text, such as separators, get no table entry.
        if (text[0]) NameTableAdd(textDomain, item->id, text);
    }
    // A list that had items keeps them, after the new ones.
    if (previous && oldList) previous->next = oldList;
}

void GSMenu::ForgetItems(GSMenuItem* first, bool chain) {
    // Pop-ups are matched against these items by address, so this has to run before any of them is
    // freed and while their sub-lists are still attached.
    std::vector<GSMenuItem*> doomed;
    if (chain) {
        Collect(first, doomed);
    } else if (first) {
        doomed.push_back(first);
        Collect(first->firstChild, doomed);
    }
    if (doomed.empty()) return;
    // Every registered pop-up of the menu, those waiting for their close time
    // included. The bar shows the top-level list whatever its head is.
    GSMenuPopup* closed = nullptr;
    // Each close restarts the scan with a new list of pop-ups, because the one being walked may
    // hold pointers that are no longer valid. The scan ends after a full pass that closes nothing.
    for (bool again = true; again;) {
        again = false;
        for (GSMenuPopup* popup : PopupsOf(this)) {
            if (popup == closed) return;  // it did not go: do not spin
            if (Contains(doomed, popup->highlight)) {
                // The pop-up itself stays open when only its highlighted item goes; it is marked
                // for redraw so that the lit entry disappears.
                popup->highlight = nullptr;
                popup->redrawCount = 1;
            }
            if (Contains(doomed, popup->firstItem)) {
                if (popup == bar) {
                    popup->firstItem = nullptr;  // set again by the caller once the list is relinked
                } else {
                    ClosePopup(popup);
                    closed = popup;
                    again = true;
                    break;
                }
            }
        }
    }
}

void GSMenu::FreeItem(GSMenuItem* item) {
    // Copied out first, as the id is still needed once the item's memory is gone.
    const u32 id = item->id;
    MemFree(item);
    --itemCount;
    // Texts are keyed by id, so items with equal ids share an entry. The search covers linked
    // items only, which is why callers unlink an item before freeing it.
    if (!IdInTree(items, id)) NameTableRemove(textDomain, id, nullptr);
}

void GSMenu::DeleteItems(GSMenuItem* first) {
    const bool whole = first == nullptr;
    if (whole) {
        // For an empty menu this is null as well: nothing is closed or freed, but the text domain
        // is still cleared at the end.
        first = items;
    } else if (GSMenuItem* previous = FindPrevious(first, nullptr)) {
        // The list ends before the deleted items.
        if (previous->next == first)
            previous->next = nullptr;
        else
            previous->firstChild = nullptr;
    } else if (items == first) {
        items = nullptr;
    }
    // The run is already cut off from the tree, yet still linked within itself, so its items can
    // be collected and the pop-ups showing them closed before the freeing starts.
    ForgetItems(first, true);
    if (whole) items = nullptr;
    // ForgetItems clears the bar's first item when it was among the deleted ones; the bar takes up
    // the relinked top-level list again, or null if that is now empty.
    if (bar && !bar->firstItem) bar->firstItem = items;
    while (first) {
        // Read before FreeItem releases the item that holds the link.
        GSMenuItem* next = first->next;
        // The sub-list's parent is no longer reachable from items, so the nested call finds no
        // previous item and goes straight to closing pop-ups and freeing.
        if (first->firstChild) DeleteItems(first->firstChild);
        FreeItem(first);
        first = next;
    }
    if (whole) NameTableClear(textDomain);
}

// ---- the text control and the palette -------------------------------------------------------

void GSMenu::CreateTextControl() {
    auto* control = new (std::nothrow) GSFontTextControl(nullptr, kTextControlFlags);
    // Null when the allocation fails; the menu is then left without a text control.
    textControl = control;
    GSFont* font = LoadFont("MenuBar.gsf");
    if (control && font) {
        control->font = font;
        control->flags |= GSTEXT_MNEMONIC;
    } else if (font) {
        // Without a control there is nobody to hold the font, so it is given back at once.
        font->Remove();
    }
}

void GSMenu::ReleaseTextControl() {
    auto* control = dynamic_cast<GSFontTextControl*>(textControl);
    if (control && control->font) {
        control->font->Remove();
        control->font = nullptr;
    }
}

win::HWND GSMenu::SetWindow(win::HWND newWindow) {
    const win::HWND previous = window;
    window = newWindow;
    buffer = nullptr;
    return previous;
}

GSBuffer* GSMenu::SetBuffer(GSBuffer* newBuffer) {
    GSBuffer* const previous = buffer;
    buffer = newBuffer;
    window = nullptr;
    return previous;
}

GSPalette* GSMenu::SetPalette(const GSPalette* newPalette) {
    if (!newPalette) return nullptr;
    // The copy is made before the old palette is deleted. A failed allocation therefore leaves the
    // menu with its old palette, and the menu's own palette may be passed in.
    auto* copy = new (std::nothrow) GSPalette(*newPalette);
    if (!copy) return nullptr;
    delete palette;
    palette = copy;
    for (GSMenuPopup* popup = bar; popup; popup = popup->child)
        if (popup->buffer) popup->buffer->SetPalette(palette);
    return palette;
}

void GSMenu::Redraw(i32 flag) {
    for (GSMenuPopup* popup = bar; popup; popup = popup->child) {
        if (flag) {
            // Drawing goes to the current buffer, so the pop-up's own buffer is selected around
            // the call and the previous one is put back.
            GSBuffer* const previous = popup->buffer ? GSBuffer::SetCurrent(popup->buffer) : nullptr;
            const GSRect rect{popup->x, popup->y, popup->width, popup->height};
            DrawFrame(&rect, popup->orientation);
            if (previous) GSBuffer::SetCurrent(previous);
        } else {
            popup->redrawCount = 1;
        }
    }
}

bool GSMenu::IsActive() const {
    return (state & (GSMENU_STICKY | GSMENU_OVER_POPUP | GSMENU_KEYBOARD)) != 0 || (bar && bar->child);
}

bool GSMenu::TakesKeys() const {
    return (state & (GSMENU_STICKY | GSMENU_KEYBOARD)) != 0 || (bar && (bar->child || bar->highlight));
}

// ---- finding --------------------------------------------------------------------------------

GSMenuItem* GSMenu::FindPrevious(GSMenuItem* item, GSMenuItem* list) {
    if (!item) return nullptr;
    for (GSMenuItem* candidate = list ? list : items; candidate; candidate = candidate->next) {
        // Both kinds of link count as a match, so callers compare next with the item to learn
        // which one to change. The first top-level item has no predecessor, so a null result makes
        // them look at items instead.
        if (candidate->next == item || candidate->firstChild == item) return candidate;
        if (candidate->firstChild)
            if (GSMenuItem* found = FindPrevious(item, candidate->firstChild)) return found;
    }
    return nullptr;
}

GSMenuItem* GSMenu::FindItem(u32 key, GSMenuItem* list, u32 flags, u32 subMenu) {
    if (!(flags & GSMENU_BYPOSITION)) {
        // Separators carry id 0, so a search for 0 would otherwise return the first separator.
        if (key == 0) return nullptr;
        // A search by id ignores subMenu and covers the whole tree below the list; with duplicate
        // ids the first one met depth-first wins.
        for (GSMenuItem* item = list ? list : items; item; item = item->next) {
            if (item->id == key) return item;
            if (item->firstChild)
                if (GSMenuItem* found = FindItem(key, item->firstChild, flags, subMenu)) return found;
        }
        return nullptr;
    }
    GSMenuItem* walk = items;
    if (subMenu >= GSMENU_FIRST_SUBMENU_ID) {
        GSMenuItem* popup = FindItem(subMenu, nullptr, 0, 0);
        // An id that matches nothing falls back to the given list or the top level, whereas
        // SelectList reports failure. A pop-up item with an empty sub-list gives null.
        walk = popup ? popup->firstChild : (list ? list : items);
    }
    // Positions count from 0 and include separators and hidden items. One past the end gives null,
    // and so does a negative position, since -1 arrives here as 4294967295.
    for (u32 step = 0; walk && step < key; ++step) walk = walk->next;
    return walk;
}

// Hands out the address of the head link rather than the first item, so AppendMenu can also write
// into an empty list.
bool GSMenu::SelectList(u32 subMenu, GSMenuItem*** head) {
    if (subMenu < GSMENU_FIRST_SUBMENU_ID) {
        *head = &items;
        return true;
    }
    GSMenuItem* popup = FindItem(subMenu, nullptr, 0, 0);
    if (!popup || !(popup->flags & GSMENU_POPUP)) return false;
    *head = &popup->firstChild;
    return true;
}

u32 GSMenu::GetSubMenu(i32 position, u32 subMenu) {
    const GSMenuItem* item = FindItem(static_cast<u32>(position), nullptr, GSMENU_BYPOSITION, subMenu);
    return item && (item->flags & GSMENU_POPUP) ? item->id : 0;
}

// ---- item operations ------------------------------------------------------------------------

GSMenuItem* GSMenu::CreateItem(u32 id, const char* text, u32 flags) {
    // The pop-up bit is tested first: the id passed in is ignored and the next sub-menu id is used
    // up, even if the allocation below fails.
    if (flags & GSMENU_POPUP) {
        id = nextSubMenuId++;
    } else if (flags & GSMENU_SEPARATOR) {
        id = 0;
        text = nullptr;
    } else if (id == 0) {
        return nullptr;
    }
    auto* item = static_cast<GSMenuItem*>(MemAlloc(sizeof(GSMenuItem), MEM_ZERO));
    if (!item) return nullptr;
    item->id = id;
    item->checkStyle = GSMENU_CHECK_MARK;
    item->flags = flags;
    ++itemCount;
    if (!(flags & GSMENU_BITMAP) && text) NameTableAdd(textDomain, id, text);
    return item;
}

i32 GSMenu::CheckMenuItem(u32 id, u32 flags, u32 subMenu) {
    // The same flags choose the lookup and carry the new state. MF_BYPOSITION with MF_CHECKED
    // (0x408) finds by position and sets the check: an item with flags 3 ends up with 0xB, and 3
    // is returned.
    GSMenuItem* item = FindItem(id, nullptr, flags, subMenu);
    if (!item) return -1;
    const u32 previous = item->flags;
    item->flags = (previous & ~GSMENU_CHECKED) | (flags & GSMENU_CHECKED);
    Redraw(0);
    return static_cast<i32>(previous);
}

i32 GSMenu::DeleteMenu(u32 id, u32 flags, u32 subMenu) {
    GSMenuItem* item = FindItem(id, nullptr, flags, subMenu);
    if (!item) return 0;
    // Comes before the unlinking, while the item still leads to its sub-list, so that pop-ups
    // showing anything below it are closed too.
    ForgetItems(item, false);
    if (GSMenuItem* previous = FindPrevious(item, nullptr)) {
        // Deleting the only item of a sub-list leaves the parent in place with a null firstChild.
        if (previous->next == item)
            previous->next = item->next;
        else
            previous->firstChild = item->next;
    } else if (items == item) {
        items = item->next;
    }
    if (bar && !bar->firstItem) bar->firstItem = items;
    // The item is out of the tree by now, so its children no longer count as users of their ids
    // and their texts can go.
    if (item->firstChild) DeleteItems(item->firstChild);
    item->firstChild = nullptr;
    FreeItem(item);
    return 1;
}

i32 GSMenu::EnableMenuItem(u32 id, u32 flags, u32 subMenu) {
    GSMenuItem* item = FindItem(id, nullptr, flags, subMenu);
    if (!item) return -1;
    const u32 previous = item->flags;
    // All three bits are replaced together, so flags of 0 both enable an item and bring a hidden
    // one back: 0x1001 becomes 0.
    item->flags = (previous & ~GSMENU_ENABLE_BITS) | (flags & GSMENU_ENABLE_BITS);
    Redraw(0);
    return static_cast<i32>(previous);
}

i32 GSMenu::GetMenuItemCount(u32 subMenu) {
    GSMenuItem** head = nullptr;
    if (!SelectList(subMenu, &head)) return -1;
    i32 count = 0;
    for (const GSMenuItem* item = *head; item; item = item->next) ++count;
    // An existing but empty list gives the same -1 as an unknown sub-menu id.
    return count ? count : -1;
}

i32 GSMenu::GetMenuItemID(i32 position, u32 subMenu) {
    const GSMenuItem* item = FindItem(static_cast<u32>(position), nullptr, GSMENU_BYPOSITION, subMenu);
    if (!item || (item->flags & (GSMENU_SEPARATOR | GSMENU_POPUP))) return -1;
    return static_cast<i32>(item->id);
}

i32 GSMenu::GetMenuState(u32 id, u32 flags, u32 subMenu) {
    GSMenuItem* item = FindItem(id, nullptr, flags, subMenu);
    if (!item) return -1;
    u32 result = item->flags & 0xFF;
    // An empty sub-list counts as -1, so the upper half of the result then reads 0xFFFF.
    if (item->flags & GSMENU_POPUP) result |= static_cast<u32>(GetMenuItemCount(item->id)) << 16;
    return static_cast<i32>(result);
}

const char* GSMenu::GetMenuString(u32 id, u32 flags, u32 subMenu) {
    const GSMenuItem* item = FindItem(id, nullptr, flags, subMenu);
    return item ? NameTableGet(textDomain, item->id) : nullptr;
}

i32 GSMenu::ModifyMenu(u32 id, const char* text, u32 flags, u32 subMenu) {
    GSMenuItem* item = FindItem(id, nullptr, flags, subMenu);
    if (!item) return 0;
    // The key of a by-position lookup is a position: the item keeps its id.
    if (!(flags & GSMENU_BYPOSITION)) item->id = id;
    // A null text leaves the stored one in place. With the bitmap flag, a given text still removes
    // the old one but is not stored itself.
    if (text) NameTableRemove(textDomain, item->id, nullptr);
    item->flags = flags;
    if (!(flags & GSMENU_BITMAP) && text) NameTableAdd(textDomain, item->id, text);
    return 1;
}

i32 GSMenu::AppendMenu(u32 id, const char* text, u32 flags, u32 subMenu) {
    GSMenuItem** head = nullptr;
    const bool known = SelectList(subMenu, &head);
    GSMenuItem* item = CreateItem(id, text, flags & ~GSMENU_BYPOSITION);
    if (!item) return 0;
    if (!known) {
        // The item was never linked, so freeing it undoes its creation: the memory, the item count
        // and, unless a tree item shares the id, the text. A sub-menu id it used is not given
        // back.
        FreeItem(item);
        return 0;
    }
    // Walking the links rather than the items makes the empty list no special case: link then
    // still points at the head.
    GSMenuItem** link = head;
    while (*link) link = &(*link)->next;
    *link = item;
    return 1;
}

i32 GSMenu::InsertMenu(u32 key, u32 newId, const char* text, u32 flags, u32 subMenu) {
    // The item found decides the place. When key is an id, subMenu plays no part, and the new item
    // lands in whichever list holds the match; a position past the end inserts nothing.
    GSMenuItem* found = FindItem(key, nullptr, flags, subMenu);
    if (!found) return 0;
    GSMenuItem* item = CreateItem(newId, text, flags & ~GSMENU_BYPOSITION);
    if (!item) return 0;
    item->next = found;
    // The new item already points at found but is not in the tree yet, so the search cannot return
    // it as the predecessor.
    if (GSMenuItem* previous = FindPrevious(found, nullptr)) {
        if (previous->next == found)
            previous->next = item;
        else
            previous->firstChild = item;
    } else {
        items = item;
        // The bar keeps its own pointer to the first item and would otherwise start at the second
        // one.
        if (bar) bar->firstItem = item;
    }
    return 1;
}

i32 GSMenu::LoadMenu(const char* name) { return LoadMenuResource(name); }

// ---- the program's menu bar -----------------------------------------------------------------

i32 GetMenuBarHeight() {
    if (!gProgramMenu) return 0;
    GSRect size{0, 0, 0, 0};
    gProgramMenu->Measure(nullptr, &size, GSMENU_PART_BAR);
    return size.height;
}
