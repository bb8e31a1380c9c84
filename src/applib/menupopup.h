// The open lists of a GSMenu (applib/menu.h): the horizontal bar as well as
// each drop-down and cascading list is a GSMenuPopup, a hotspot of the menu's
// group (999998) that receives the frame's input events and draws itself.
//
// A menu works in one of two modes:
//   - buffer mode (the menu has a buffer): every pop-up draws into the menu's
//     buffer, and a closing pop-up has the hotspots beneath it redrawn;
//   - window mode (the menu has a window): each pop-up is a child window of
//     the menu window with an off-screen menu buffer of its own. That buffer
//     is a buffer of the 3D layer, and the first drawing of a pop-up is
//     composed onto the lake view; both are reached through the hooks below,
//     which the layers above install.
//
// The open pop-ups form one chain: the menu's bar -> its child -> the child's
// child. Closing in response to input is deferred: the pop-up gets a close
// time (and is hidden at once in window mode) and frees itself at its next
// event after that time. Cascades from a vertical list open 250 ms after the
// mouse rests on their item and close 250 ms after it moves to another one;
// drop-downs of the bar open and close at once. Keys go to the deepest pop-up
// of the chain.
//
// The GSMenu operations that open, close and drive the pop-ups (slots 0, 1,
// 7, 8, 12, 32 and 33) live in menupopup.cpp; drawing in menudraw.cpp.
#pragma once

#include "applib/buffer.h"
#include "applib/hotspot.h"
#include "platform/basetypes.h"
#include "platform/win/user.h"

class GSMenu;
struct GSMenuItem;

inline constexpr u32 GSMENU_POPUP_TYPE = 99;            // hotspot type of a pop-up
inline constexpr u32 GSMENU_POPUP_FIRST_ID = 10000000;  // hotspot id of a pop-up when free

inline constexpr u32 GSMENU_CASCADE_DELAY = 250;  // ms before a cascade opens or closes

// Sounds played through the program's sound-effect hook.
inline constexpr i32 GSMENU_SOUND_OPEN = 3005;    // a list opens
inline constexpr i32 GSMENU_SOUND_MOVE = 3006;    // the highlight moves
inline constexpr i32 GSMENU_SOUND_CHOOSE = 3001;  // an item is chosen

// Choosing an item posts WM_COMMAND with its id or'ed with this; Alt+Enter
// posts the full-screen command as it is.
inline constexpr u32 GSMENU_COMMAND_FLAG = 0x80000000u;

// The window property of a pop-up window that names its menu.
inline constexpr const char* GSMENU_WINDOW_PROPERTY = "GSMenuClass";

class GSMenuPopup : public GSHotspot {
public:
    GSMenuPopup() = default;

    // Slot 0: draws the pop-up into its buffer (menudraw.cpp). Slot 1: the
    // mouse and keyboard (menupopup.cpp); GSEV_CONSUMED when this is the bar
    // and has an open child. Slot 2 is the hotspot's own Notify.
    void Draw() override;
    u32 HandleEvent(u32 flags) override;

    // The layout of the items, as drawing lays them out: the item whose cell
    // holds the point (null when none; the cell in *cell), and the cell of an
    // item (false when the item is not shown by this pop-up).
    GSMenuItem* ItemAt(i32 x, i32 y, GSRect* cell);
    bool ItemRect(const GSMenuItem* item, GSRect* cell);

    // Fields, in order.
    i32 orientation = 0;              // GSMENU_HORIZONTAL (the bar) or GSMENU_VERTICAL
    GSMenuItem* firstItem = nullptr;  // the list shown
    GSMenu* menu = nullptr;           // owner
    GSMenuPopup* child = nullptr;     // the pop-up opened from one of its items
    GSMenuPopup* parent = nullptr;    // the pop-up it was opened from
    GSMenuItem* highlight = nullptr;  // highlighted item
    u32 lastLeftButton = 0;           // the latched left-button word at its previous event
    i32 lastMouseX = 0;               // mouse position at its previous event
    i32 lastMouseY = 0;
    u32 closeTime = 0;                // it closes itself at or after this time; 0 = none
    u32 openTime = 0;                 // a delayed pop-up becomes visible then; 0 = shown
    i32 checkColumn = 0;              // column widths of a vertical list
    i32 textColumn = 0;
    i32 arrowColumn = 0;
    // Window mode: the pop-up's own child window (kept here as well as in its
    // buffer, so that a pop-up whose buffer could not be made still has its
    // window destroyed). Null in buffer mode.
    win::HWND window = nullptr;

private:
    // Steps of HandleEvent.
    // The item under the mouse: -1 to go on, else the result to return.
    i32 Track(u32 flags);
    void HandleKey(u32 key);
    // Key handler pieces, in bar terms.
    bool Active() const;
    void Move(bool forward);
    void OpenHighlight();
    void BarNextAndOpen(bool forward);
    void Choose();
    void AltKey();
    void Down();
    void Back();
    void Mnemonic(u32 key);
    // Unhooks the pop-up from its parent and gives it a close time of now
    // (hidden at once in window mode).
    void Unhook();
};

// Set by every ClosePopup.
extern u8 gMenuPopupClosed;

// What the pop-ups read of the program built on the library. The program
// installs these at start-up; tests install fakes. An unset hook reads as 0
// or does nothing.
struct GSMenuGameHooks {
    i32 (*modalDialogDepth)() = nullptr;        // running modal dialogs; input is ignored while not 0
    i32 (*casterAction)() = nullptr;            // the angler's current action; input is ignored while not 0
    void (*playSoundEffect)(i32 id) = nullptr;  // 3005 list opens, 3006 highlight moves, 3001 item chosen
    bool (*isHardwareFullScreen)() = nullptr;   // full screen on a hardware 3D device
    // Composes a pop-up window's buffer onto the 3D view after its first
    // drawing (called with 64, 64).
    void (*drawInterfaceOn3DView)(GSBuffer* buffer, i32 x, i32 y) = nullptr;
    void (*joystickMoveCursor)() = nullptr;     // the joystick's cursor step
    // Window mode: makes the menu buffer of a pop-up window (a 3D buffer on
    // the window, 8 bits per pixel, its pixels made at once, whose GetDC
    // gives null). Null result or no hook: the pop-up draws nothing.
    GSBuffer* (*createMenuBuffer)(win::HWND window) = nullptr;
};
// Installs the hooks (copied); returns the previous ones.
GSMenuGameHooks SetMenuGameHooks(const GSMenuGameHooks& hooks);
const GSMenuGameHooks& MenuGameHooks();

// The window procedure of pop-up windows.
win::LRESULT MenuPopupWindowProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
