// Windows menus: menu objects in the layer's handle table (a destroyed menu's
// handle is refused and never names a newer menu) and the menu resources
// registered for modules.
#include "platform/win/user_menu.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <optional>
#include <utility>
#include <vector>

#include "platform/win/handle_table.h"
#include "platform/win/user_internal.h"

namespace win {
namespace {

// One entry of a menu. A pop-up linked here belongs to the item: it is destroyed with the menu, or
// when ModifyMenuA replaces the item with one that links elsewhere.
struct Item {
    UINT flags = 0;       // MF_ flags as given, without MF_BYPOSITION
    UINT id = 0;          // command id; 0 for pop-up items
    // Null for a command item. Kept as a handle and looked up at each use, since DestroyMenu can
    // end the pop-up while this item still names it.
    HMENU popup = nullptr;
    bool hasText = false;
    std::string text;
};

struct Menu {
    bool isPopup = false;
    std::vector<Item> items;
};

// A registered template, copied.
struct TemplateItem {
    // MF_END stays in these flags: it closes a level of the flat list, as BuildLevel reads it.
    WORD flags;
    WORD id;
    bool hasText;
    std::string text;
};

using MenuHandle = handles::Handle<handles::Kind::Menu>;

// Used only with Lock() held. The helpers taking a State& rely on their caller for that.
struct State {
    handles::HandleTable<std::unique_ptr<Menu>, handles::Kind::Menu> menus;
    std::map<std::pair<std::uintptr_t, std::string>, std::vector<TemplateItem>> resources;
};

// Not recursive: a function that holds it must not call another that takes it, so the public
// functions share work through the unlocked helpers.
std::mutex& Lock() {
    static std::mutex mutex;
    return mutex;
}

State& TheState() {
    static State state;
    return state;
}

Menu* Find(State& state, HMENU handle) {
    std::unique_ptr<Menu>* found = state.menus.Find(MenuHandle::Of(handle));
    return found ? found->get() : nullptr;
}

// For handles a caller passes in; lookups of linked pop-ups use Find, which leaves the last error
// alone.
Menu* FindOrFail(State& state, HMENU handle) {
    Menu* menu = Find(state, handle);
    if (!menu) SetLastError(ERROR_INVALID_MENU_HANDLE);
    return menu;
}

HMENU NewMenu(State& state, bool popup) {
    auto menu = std::make_unique<Menu>();
    menu->isPopup = popup;
    return state.menus.Add<handles::Kind::Menu>(std::move(menu)).As<HMENU__>();
}

// Destroys the menu and its pop-ups (each once, whatever links to it).
void Destroy(State& state, HMENU handle) {
    // Out of the table before its items are followed, so links that lead back end here: if A holds
    // B and B holds A, the second Destroy(A) finds nothing and returns.
    std::optional<std::unique_ptr<Menu>> removed = state.menus.Remove(MenuHandle::Of(handle));
    if (!removed) return;
    const std::unique_ptr<Menu> menu = std::move(*removed);
    for (const Item& item : menu->items)
        if (item.popup) Destroy(state, item.popup);
}

// The item found by position, or by command depth-first through the pop-ups
// (a pop-up's items before the pop-up item itself).
Item* FindItem(State& state, Menu* menu, UINT key, UINT flags, int depth = 0) {
    // A position counts in this menu only, without descending: with 3 items, key 3 gives null.
    if (flags & MF_BYPOSITION) return key < menu->items.size() ? &menu->items[key] : nullptr;
    if (depth > 64) return nullptr;  // a pop-up reached from itself
    for (Item& item : menu->items) {
        if (item.popup) {
            // A pop-up item never matches a command itself; only its contents are searched, and
            // one whose menu is gone is passed over. If a pop-up holding command 10 stands before
            // a plain item 10, the one inside wins.
            if (Menu* sub = Find(state, item.popup))
                if (Item* found = FindItem(state, sub, key, flags, depth + 1)) return found;
        } else if (item.id == key) {
            return &item;
        }
    }
    return nullptr;
}

// Makes an item as AppendMenuA does; false when a pop-up handle is not a menu.
bool MakeItem(State& state, UINT flags, UINT_PTR idNewItem, LPCSTR newItem, Item* item) {
    // Built apart and moved out at the end, so a failure leaves *item as it was.
    Item made;
    made.flags = flags & ~MF_BYPOSITION;
    if (flags & MF_POPUP) {
        made.popup = reinterpret_cast<HMENU>(idNewItem);
        if (!Find(state, made.popup)) {
            SetLastError(ERROR_INVALID_MENU_HANDLE);
            return false;
        }
    } else {
        made.id = static_cast<UINT>(idNewItem);
    }
    // With these flags newItem need not point to a string, so it is not read.
    const bool textual = (flags & (MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR)) == 0;
    // A command item without text turns into a separator but keeps its id; a pop-up without text
    // stays a pop-up.
    if (textual && !newItem && !(flags & MF_POPUP)) made.flags |= MF_SEPARATOR;
    if (textual && newItem) {
        made.hasText = true;
        made.text = newItem;
    }
    *item = std::move(made);
    return true;
}

// Checks one level of a template starting at `at`; on success `at` is past
// the level's last item.
bool CheckLevel(const layer::MenuTemplateItem* items, std::size_t count, std::size_t& at, int depth) {
    // Also bounds the recursion of BuildLevel and Destroy for menus made from templates.
    if (depth > 64) return false;
    for (;;) {
        if (at >= count) return false;
        const layer::MenuTemplateItem& item = items[at++];
        if (item.flags & MF_POPUP) {
            // A pop-up's entries follow it directly, and its own MF_END counts only after them.
            // For File (pop-up), Open, Exit (end), Help (end), the inner level takes entries 1 and
            // 2, then Help closes the outer one with `at` at 4.
            if (!CheckLevel(items, count, at, depth + 1)) return false;
        }
        if (item.flags & MF_END) return true;
    }
}

// Builds one level of a template into the menu.
void BuildLevel(State& state, HMENU handle, const std::vector<TemplateItem>& items, std::size_t& at) {
    // No bounds check here: RegisterMenuResource stores only lists that CheckLevel accepted, so
    // MF_END comes before the list runs out.
    for (;;) {
        const TemplateItem& item = items[at++];
        // MF_END only shapes the template; left in, GetMenuState would report it.
        const UINT flags = item.flags & ~MF_END;
        // Empty text counts as none, so MakeItem makes a command entry with "" a separator.
        const char* text = item.hasText && !item.text.empty() ? item.text.c_str() : nullptr;
        Item made;
        if (flags & MF_POPUP) {
            HMENU sub = NewMenu(state, true);
            // Filled before it is linked; MakeItem needs only a live handle, which `sub` is.
            BuildLevel(state, sub, items, at);
            MakeItem(state, flags, reinterpret_cast<UINT_PTR>(sub), text, &made);
        } else {
            MakeItem(state, flags, item.id, text, &made);
        }
        Find(state, handle)->items.push_back(std::move(made));
        if (item.flags & MF_END) return;
    }
}

}  // namespace

HMENU CreateMenu() {
    std::lock_guard<std::mutex> lock(Lock());
    return NewMenu(TheState(), false);
}

HMENU CreatePopupMenu() {
    std::lock_guard<std::mutex> lock(Lock());
    return NewMenu(TheState(), true);
}

BOOL DestroyMenu(HMENU menu) {
    std::lock_guard<std::mutex> lock(Lock());
    State& state = TheState();
    if (!FindOrFail(state, menu)) return FALSE;
    Destroy(state, menu);
    return TRUE;
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR idNewItem, LPCSTR newItem) {
    std::lock_guard<std::mutex> lock(Lock());
    State& state = TheState();
    // Stays valid through MakeItem, which neither adds nor removes menus.
    Menu* target = FindOrFail(state, menu);
    if (!target) return FALSE;
    Item item;
    if (!MakeItem(state, flags, idNewItem, newItem, &item)) return FALSE;
    target->items.push_back(std::move(item));
    return TRUE;
}

BOOL ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR idNewItem, LPCSTR newItem) {
    std::lock_guard<std::mutex> lock(Lock());
    State& state = TheState();
    Menu* target = FindOrFail(state, menu);
    if (!target) return FALSE;
    // The same flags choose how the old item is found and describe the new one.
    Item* item = FindItem(state, target, position, flags);
    if (!item) return FALSE;
    Item made;
    if (!MakeItem(state, flags, idNewItem, newItem, &made)) return FALSE;
    const HMENU old = item->popup;
    *item = std::move(made);
    // Only after the replacement is stored, and not when the same pop-up is given again, as when
    // only its title changes.
    if (old && old != item->popup) Destroy(state, old);
    return TRUE;
}

int GetMenuItemCount(HMENU menu) {
    std::lock_guard<std::mutex> lock(Lock());
    Menu* found = FindOrFail(TheState(), menu);
    return found ? static_cast<int>(found->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
    std::lock_guard<std::mutex> lock(Lock());
    Menu* found = FindOrFail(TheState(), menu);
    // The same value answers a bad menu, a position out of range and a pop-up item.
    if (!found || position < 0 || static_cast<std::size_t>(position) >= found->items.size()) return 0xFFFFFFFFu;
    const Item& item = found->items[static_cast<std::size_t>(position)];
    return item.popup ? 0xFFFFFFFFu : item.id;
}

UINT GetMenuState(HMENU menu, UINT id, UINT flags) {
    std::lock_guard<std::mutex> lock(Lock());
    State& state = TheState();
    Menu* found = FindOrFail(state, menu);
    if (!found) return 0xFFFFFFFFu;
    const Item* item = FindItem(state, found, id, flags);
    if (!item) return 0xFFFFFFFFu;
    if (item->popup) {
        const Menu* sub = Find(state, item->popup);
        if (!sub) return 0xFFFFFFFFu;
        // The item count takes the bits from 8 up, so only the low flag byte is kept: 3 items with
        // flags 0x10 give 0x310.
        return (static_cast<UINT>(sub->items.size()) << 8) | (item->flags & 0xFF);
    }
    return item->flags;
}

int GetMenuStringA(HMENU menu, UINT id, LPSTR text, int maxCount, UINT flags) {
    std::lock_guard<std::mutex> lock(Lock());
    State& state = TheState();
    Menu* found = FindOrFail(state, menu);
    const Item* item = found ? FindItem(state, found, id, flags) : nullptr;
    const std::string empty;
    const std::string& source = item && item->hasText ? item->text : empty;
    // Without a buffer the answer is the full length, terminator not counted.
    if (!text || maxCount <= 0) return static_cast<int>(source.size());
    // One place is kept for the terminator: "Open" with maxCount 4 gives "Ope" and returns 3.
    const std::size_t count = std::min(source.size(), static_cast<std::size_t>(maxCount - 1));
    std::memcpy(text, source.data(), count);
    text[count] = '\0';
    return static_cast<int>(count);
}

HMENU GetSubMenu(HMENU menu, int position) {
    std::lock_guard<std::mutex> lock(Lock());
    Menu* found = FindOrFail(TheState(), menu);
    if (!found || position < 0 || static_cast<std::size_t>(position) >= found->items.size()) return nullptr;
    return found->items[static_cast<std::size_t>(position)].popup;
}

HMENU LoadMenuA(HINSTANCE instance, LPCSTR name) {
    std::lock_guard<std::mutex> lock(Lock());
    State& state = TheState();
    if (!name) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    auto found = state.resources.find({user::ResourceModuleKey(instance), user::ResourceNameKey(name)});
    if (found == state.resources.end()) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // Each load builds a separate menu with its own pop-ups and texts, so replacing or
    // unregistering the resource later leaves it unchanged.
    HMENU menu = NewMenu(state, false);
    std::size_t at = 0;
    BuildLevel(state, menu, found->second, at);
    return menu;
}

namespace layer {

bool RegisterMenuResource(HMODULE module, LPCSTR name, const MenuTemplateItem* items, std::size_t count) {
    if (!name || !items || count == 0) return false;
    std::size_t at = 0;
    // Entries left over after the top level's MF_END are refused too.
    if (!CheckLevel(items, count, at, 0) || at != count) return false;
    std::vector<TemplateItem> copy;
    copy.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        copy.push_back({items[i].flags, items[i].id, items[i].text != nullptr, items[i].text ? items[i].text : ""});
    std::lock_guard<std::mutex> lock(Lock());
    // Replaces an earlier template of that module and name.
    TheState().resources[{user::ResourceModuleKey(module), user::ResourceNameKey(name)}] = std::move(copy);
    return true;
}

bool UnregisterMenuResource(HMODULE module, LPCSTR name) {
    if (!name) return false;
    std::lock_guard<std::mutex> lock(Lock());
    return TheState().resources.erase({user::ResourceModuleKey(module), user::ResourceNameKey(name)}) > 0;
}

// Pop-ups count as well: loading a template with one pop-up adds 2.
std::size_t LiveMenuCount() {
    std::lock_guard<std::mutex> lock(Lock());
    return TheState().menus.Size();
}

}  // namespace layer

}  // namespace win
