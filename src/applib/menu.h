// The library's own, custom-drawn menu: a menu bar across the top of the main
// window with drop-down and cascading pop-up lists, all drawn by the library.
// GSMenu keeps its own tree of items and offers the item operations of the
// Windows menu functions (check, enable, append, insert, delete, query) with
// the same MF_ flag values. A tree is built from a Windows menu handle or a
// menu resource.
//
// Item texts live in the library name table under the menu's text domain
// (999999), keyed by item id; an item's text leaves the table with the item,
// and the whole domain is emptied when the whole tree goes.
//
// Opening, closing and driving the pop-ups is in applib/menupopup.h;
// measuring and drawing, and the bitmap menu bar, in applib/menudraw.h.
#pragma once

#include "applib/buffer.h"
#include "platform/basetypes.h"
#include "platform/win/user_menu.h"
#include "platform/win/user.h"

class GSMenuPopup;
class GSPalette;
class GSTextControl;

// Item flags: the Windows MF_ values, and one of the library's own.
inline constexpr u32 GSMENU_GRAYED = win::MF_GRAYED;          // drawn grey; cannot be highlighted or chosen
inline constexpr u32 GSMENU_DISABLED = win::MF_DISABLED;      // cannot be highlighted or chosen
inline constexpr u32 GSMENU_BITMAP = win::MF_BITMAP;          // no text is stored for the item
inline constexpr u32 GSMENU_CHECKED = win::MF_CHECKED;        // check shape drawn in the check column
inline constexpr u32 GSMENU_POPUP = win::MF_POPUP;            // opens a sub-list; its id is a sub-menu id
inline constexpr u32 GSMENU_HILITE = win::MF_HILITE;          // set while the highlighted item is drawn
inline constexpr u32 GSMENU_BYPOSITION = win::MF_BYPOSITION;  // lookups: the key is a position
inline constexpr u32 GSMENU_SEPARATOR = win::MF_SEPARATOR;    // separator line (id 0)
inline constexpr u32 GSMENU_HIDDEN = 0x1000;                  // left out of measuring, drawing and keys
// The bits the enable operation copies into an item.
inline constexpr u32 GSMENU_ENABLE_BITS = GSMENU_GRAYED | GSMENU_DISABLED | GSMENU_HIDDEN;

// Check styles.
inline constexpr u32 GSMENU_CHECK_MARK = 1;
inline constexpr u32 GSMENU_CHECK_BULLET = 2;

inline constexpr u32 GSMENU_GROUP = 999998;             // hotspot group of every pop-up
inline constexpr u32 GSMENU_TEXT_DOMAIN = 999999;       // name-table domain of the item texts
inline constexpr u32 GSMENU_FIRST_SUBMENU_ID = 10000000;  // sub-menu ids count up from here
inline constexpr u32 GSMENU_MAX_TEXT = 1024;            // text read per item when building

// Menu state bits.
inline constexpr u32 GSMENU_STICKY = 1;      // a drop-down stays open after the button is released
inline constexpr u32 GSMENU_OVER_POPUP = 2;  // the mouse is over an open pop-up
inline constexpr u32 GSMENU_KEYBOARD = 4;    // keyboard mode

// Pop-up orientations.
inline constexpr i32 GSMENU_VERTICAL = 0;
inline constexpr i32 GSMENU_HORIZONTAL = 8;  // the bar

// Parts measured and drawn (orientation + part for the bar's forms).
inline constexpr i32 GSMENU_PART_BACKGROUND = 1;  // DrawItem: the cell's background
inline constexpr i32 GSMENU_PART_BORDER = 1;      // Measure: border of a vertical list
inline constexpr i32 GSMENU_PART_SEPARATOR = 2;
inline constexpr i32 GSMENU_PART_TEXT = 3;
inline constexpr i32 GSMENU_PART_CHECK = 4;
inline constexpr i32 GSMENU_PART_ARROW = 5;
inline constexpr i32 GSMENU_PART_BAR = 8;          // the whole bar
inline constexpr i32 GSMENU_PART_BAR_BORDER = 9;
inline constexpr i32 GSMENU_PART_BAR_TEXT = 11;

// One menu entry; owned by its menu, allocated and freed one by one.
struct GSMenuItem {
    u32 id;          // command id; 0 for a separator; a sub-menu id for a pop-up item
    u32 checkStyle;  // GSMENU_CHECK_MARK or GSMENU_CHECK_BULLET; 1 when made
    u32 flags;       // MF_ bits and GSMENU_HIDDEN
    GSMenuItem* next;        // next item of the same list
    GSMenuItem* firstChild;  // first item of its sub-list (pop-up items)
};

// Called before a drop-down of the bar opens; the program sets item states
// there and may close pop-ups.
using GSMenuUpdateCallback = void (*)();

class GSMenu {
public:
    // Everything cleared; overlap 4, group 999998, text domain 999999, the
    // next sub-menu id 10000000; the
    // text control is made (slot 5) and, with a menu handle, the tree is
    // built from it (slot 3 with no parent).
    explicit GSMenu(win::HMENU menu = nullptr);
    GSMenu(const GSMenu&) = delete;
    GSMenu& operator=(const GSMenu&) = delete;
    // Deletes all items (slot 4), closes the open pop-ups (slot 8; pop-ups
    // waiting to close as well), releases the text control (slot 6) and
    // deletes it and the palette copy.
    virtual ~GSMenu();

    // ---- virtual operations, in slot order --------------------------------------------
    // A sub-menu argument is a sub-menu id; an id below 10000000 there means
    // the top-level list.
    // 0: collapses the menu to the bar (applib/menupopup.h).
    virtual void CloseSubmenus();
    // 1: keeps menu windows above the other child windows of the menu window.
    virtual void OrderWindow(win::HWND window, win::WINDOWPOS* position, i32 flag);
    // 2: LoadMenu from the program instance, slot 3 with no parent, DestroyMenu;
    // the result of DestroyMenu.
    virtual i32 LoadMenuResource(const char* name);
    // 3: builds the items of a Windows menu into the list of the parent (the
    // top-level list when null; sub-menu ids then start again at 10000000).
    // Items built into a list that had items go before them.
    virtual void BuildFromMenu(win::HMENU menu, GSMenuItem* parent);
    // 4: deletes the item and all after it in its list, each with its
    // sub-list; null: the whole top-level list, leaving the menu empty.
    virtual void DeleteItems(GSMenuItem* first);
    // 5: a font text control (no text, flags 7) with the font "MenuBar.gsf"
    // and mnemonic marks when the font loads.
    virtual void CreateTextControl();
    // 6: releases the text control's font.
    virtual void ReleaseTextControl();
    // 7, 8: applib/menupopup.h.
    virtual GSMenuPopup* OpenPopup(const GSRect* rect, i32 orientation, GSMenuItem* first, GSMenuPopup* parent);
    virtual void ClosePopup(GSMenuPopup* popup);
    // 9, 10: a menu has either a window or a buffer; setting one clears the
    // other. The previous value.
    virtual win::HWND SetWindow(win::HWND window);
    virtual GSBuffer* SetBuffer(GSBuffer* buffer);
    // 11: a new palette copy, handed to the buffer of every open pop-up; the
    // copy (null when it cannot be made).
    virtual GSPalette* SetPalette(const GSPalette* palette);
    // 12: applib/menupopup.h.
    virtual void RedrawUnder(GSMenuPopup* popup);
    // 13: flag set: draws the frame (slot 15) of every open pop-up now; flag
    // clear: marks every open pop-up for redraw.
    virtual void Redraw(i32 flag);
    // 14-16: applib/menudraw.h.
    virtual i32 DrawItem(GSMenuItem* item, const GSRect* rect, i32 part);
    virtual void DrawFrame(const GSRect* rect, i32 orientation);
    virtual i32 Measure(GSMenuItem* item, GSRect* size, i32 part);
    // 17: the item whose next or first-child link is the given item, searched
    // through the whole tree below the list (top when null); null when none.
    virtual GSMenuItem* FindPrevious(GSMenuItem* item, GSMenuItem* list);
    // 18: by id (depth-first; 0 finds nothing) or with MF_BYPOSITION by
    // position in the list the sub-menu id selects.
    virtual GSMenuItem* FindItem(u32 key, GSMenuItem* list, u32 flags, u32 subMenu);
    // 19: the sub-menu id of the pop-up item at the position, else 0.
    virtual u32 GetSubMenu(i32 position, u32 subMenu);
    // 20: a new, unlinked item; null for id 0 (unless a pop-up or separator).
    virtual GSMenuItem* CreateItem(u32 id, const char* text, u32 flags);
    // 21: copies the check bit; the previous flags, -1 when not found.
    virtual i32 CheckMenuItem(u32 id, u32 flags, u32 subMenu);
    // 22: 1, or 0 when not found.
    virtual i32 DeleteMenu(u32 id, u32 flags, u32 subMenu);
    // 23: copies bits 0x1003 (a flag of 1 greys); the previous flags, -1
    // when not found.
    virtual i32 EnableMenuItem(u32 id, u32 flags, u32 subMenu);
    // 24: items in the list; -1 when it is empty or no pop-up item has the id.
    virtual i32 GetMenuItemCount(u32 subMenu);
    // 25: -1 when there is no item there, or a separator, or a pop-up item.
    virtual i32 GetMenuItemID(i32 position, u32 subMenu);
    // 26: the low 8 flag bits, a pop-up item's item count (slot 24) in the
    // high half; -1 when not found.
    virtual i32 GetMenuState(u32 id, u32 flags, u32 subMenu);
    // 27: the item's text, or null.
    virtual const char* GetMenuString(u32 id, u32 flags, u32 subMenu);
    // 28: new flags and text for the item; 1, or 0 when not found. An item
    // found by position keeps its id.
    virtual i32 ModifyMenu(u32 id, const char* text, u32 flags, u32 subMenu);
    // 29: a new item at the end of the list; 0 when it cannot be made or the
    // sub-menu id is no pop-up item's.
    virtual i32 AppendMenu(u32 id, const char* text, u32 flags, u32 subMenu);
    // 30: a new item before the one found; 1, or 0.
    virtual i32 InsertMenu(u32 key, u32 newId, const char* text, u32 flags, u32 subMenu);
    // 31: slot 2.
    virtual i32 LoadMenu(const char* name);
    // 32, 33: applib/menupopup.h.
    virtual void ShowMenuBar(i32 flag);
    virtual void ShowPopupMenu(i32 flag, i32 x, i32 y);

    // True while the state has any of bits 1, 2, 4 or the bar has an open child.
    bool IsActive() const;
    // The keys are the menu's: a list is open, it is sticky or in keyboard
    // mode, or the bar has a title lit. A pointer merely resting on the bar
    // (active all the same) leaves them to the screens.
    bool TakesKeys() const;

    // ---- fields, in order ---------------------------------------------------------------
    u32 group;                   // hotspot group of all its pop-ups
    GSMenuPopup* bar;            // the first open pop-up; the chain hangs from it
    GSMenuItem* items;           // first item of the top-level list
    GSTextControl* textControl;  // measures and draws item texts; owned
    GSBuffer* buffer;            // pop-ups draw here when the menu has no window
    GSPalette* palette;          // own palette copy; owned
    win::HWND window;            // parent window of the pop-up windows
    i32 itemCount;               // items in the tree
    u32 nextSubMenuId;           // next id given to a pop-up item
    u32 textDomain;              // name-table domain of the item texts
    u32 state;                   // GSMENU_STICKY, GSMENU_OVER_POPUP, GSMENU_KEYBOARD
    i32 subMenuOverlap;          // how far a cascade is pulled back over its parent
    GSMenuUpdateCallback updateCallback;

private:
    // The list a sub-menu id selects: its pop-up item's sub-list (null when
    // empty), the top-level list below 10000000. False when no pop-up item
    // has the id.
    bool SelectList(u32 subMenu, GSMenuItem*** head);
    // Frees an unlinked item (not its sub-list) and takes its text out of the
    // name table unless another item of the tree has the same id.
    void FreeItem(GSMenuItem* item);
    // Open pop-ups that show or highlight items about to be deleted (the
    // item with its sub-list, or with chain the items from it to the end of
    // its list) let go of them: a highlight is cleared, a pop-up showing them
    // is closed, and the bar's first item is cleared for the caller to set.
    void ForgetItems(GSMenuItem* first, bool chain);
};

// The program's menu bar (the program sets it when it makes the menu).
extern GSMenu* gProgramMenu;

// The program menu bar's height (its slot 16 with no item and part 8); 0
// without a program menu.
i32 GetMenuBarHeight();
