// Windows menus of the platform layer: menu objects built in code or loaded
// from menu resources compiled into a module, with the query calls the
// program reads them back through. Same names, arguments, flag values and odd
// results as the originals:
//   - GetMenuItemCount gives -1 for a handle that is not a menu;
//   - GetMenuItemID gives -1 (0xFFFFFFFF) for an item that opens a pop-up and
//     for a position past the end; a separator gives its id (0 from a
//     template);
//   - GetMenuState gives, for a pop-up item, the item's low 8 flag bits with
//     the pop-up's item count in bits 8-15, and for any other item its flags;
//     -1 when there is no such item;
//   - lookups by command (no MF_BYPOSITION) search the pop-ups depth-first,
//     a pop-up's items before the items after it;
//   - a string item given no text is a separator.
// There is no menu bar drawn by the layer: the program draws its own menus.
//
// Everything here runs on the program's one window thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win/kernel.h"
#include "platform/win/modules.h"
#include "platform/win/types.h"
#include "platform/win/user.h"
#include "platform/win/userdirs.h"

namespace win {

using UINT_PTR = std::uintptr_t;

inline constexpr DWORD ERROR_INVALID_MENU_HANDLE = 1401;

// ---- item flags ----------------------------------------------------------------
inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_ENABLED = 0x0000;
inline constexpr UINT MF_UNCHECKED = 0x0000;
inline constexpr UINT MF_UNHILITE = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;
inline constexpr UINT MF_BITMAP = 0x0004;
inline constexpr UINT MF_CHECKED = 0x0008;
inline constexpr UINT MF_POPUP = 0x0010;
inline constexpr UINT MF_MENUBARBREAK = 0x0020;
inline constexpr UINT MF_MENUBREAK = 0x0040;
inline constexpr UINT MF_HILITE = 0x0080;
inline constexpr UINT MF_END = 0x0080;  // template only: the last item of its level
inline constexpr UINT MF_OWNERDRAW = 0x0100;
inline constexpr UINT MF_BYPOSITION = 0x0400;
inline constexpr UINT MF_SEPARATOR = 0x0800;
inline constexpr UINT MF_DEFAULT = 0x1000;

// ---- menus ---------------------------------------------------------------------
// An empty menu (a bar) or an empty pop-up; null when memory runs out.
HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu and every pop-up reached from it. FALSE
// (ERROR_INVALID_MENU_HANDLE) when the handle is not a menu.
BOOL DestroyMenu(HMENU menu);

// Adds an item at the end. With MF_POPUP, idNewItem is the pop-up's handle
// (which the menu then owns); with MF_SEPARATOR, or MF_STRING with no text,
// the item is a separator; with MF_BITMAP or MF_OWNERDRAW, newItem is not
// text and is not kept. FALSE when the menu (or the pop-up) is not a menu.
BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR idNewItem, LPCSTR newItem);
// Replaces the item found by command or by position (MF_BYPOSITION) with the
// new flags, id (or pop-up) and text, as AppendMenuA makes an item. A pop-up
// that the old item opened is destroyed unless the new item opens it again.
// FALSE when there is no such item or a handle is not a menu.
BOOL ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR idNewItem, LPCSTR newItem);

// Items in the menu, or -1 (ERROR_INVALID_MENU_HANDLE).
int GetMenuItemCount(HMENU menu);
// The id of the item at the position, or -1 for a pop-up item, a position
// past the end or a handle that is not a menu.
UINT GetMenuItemID(HMENU menu, int position);
// The item's state as described at the top, or -1 (0xFFFFFFFF).
UINT GetMenuState(HMENU menu, UINT id, UINT flags);
// Copies the item's text, cut to maxCount - 1 characters, and returns the
// number of characters copied; with no buffer or a maxCount of 0 returns the
// text's length. 0 (and an empty buffer) for an item without text or no item.
int GetMenuStringA(HMENU menu, UINT id, LPSTR text, int maxCount, UINT flags);
// The pop-up the item at the position opens, or null.
HMENU GetSubMenu(HMENU menu, int position);

// Loads a menu resource of the module (null: the program's own) named by a
// string (any letter case) or by number (MAKEINTRESOURCEA). Null with
// ERROR_RESOURCE_NAME_NOT_FOUND when the module has no such menu.
HMENU LoadMenuA(HINSTANCE instance, LPCSTR name);

namespace layer {

// One item of a compiled-in menu template, in the order of a Windows menu
// template: a pop-up item (MF_POPUP) is followed by its own items, and the
// last item of each level carries MF_END. A string item with no text is a
// separator. Ids are 16 bits, as in a template.
struct MenuTemplateItem {
    WORD flags;
    WORD id;  // not used for pop-up items
    const char* text;
};

// Registers a menu resource for a module (null: the program's own) under a
// name or a number (MAKEINTRESOURCEA), for LoadMenuA. The items are copied.
// Registering a name again replaces it. False when the table is not well
// formed: empty, a level without MF_END, a pop-up without items, or items
// after the last level ended.
bool RegisterMenuResource(HMODULE module, LPCSTR name, const MenuTemplateItem* items, std::size_t count);
// Forgets a registered menu resource; false when unknown.
bool UnregisterMenuResource(HMODULE module, LPCSTR name);

// Menus alive now (not destroyed), for tests that look for leaks.
std::size_t LiveMenuCount();

}  // namespace layer

}  // namespace win
