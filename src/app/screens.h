// Screens, dialogs and pop-up interfaces: the game's interface class, the
// full-screen interface, modal dialogs that run their own frames, modeless
// pop-up windows, and the palette and window upkeep they share.
#pragma once

#include "applib/hotspot.h"
#include "applib/interface.h"
#include "platform/basetypes.h"
#include "platform/win/user.h"
#include "app/dialogstate.h"
#include "app/gamehooks.h"

class GSPalette;
class ProgramLoop;
class ProgInterface;

// LoadInterface flags.
inline constexpr u32 kInterfaceOwnBuffer = 1;  // a buffer of its own (implies kInterfaceAtOrigin)
inline constexpr u32 kInterfaceAtOrigin = 2;   // the controls move so the interface starts at 0, 0

// The name RunDialogInterface takes for the generic message box.
inline constexpr char kGenericDialogName[] = "Generic.";

// The events of every control of an interface: (control id, argument); the
// id 0xFFFFFFFF with argument 0 when the interface is closing. It is the
// controls' notify callback.
using InterfaceHandler = GSHotspotNotify;
// Runs once after an interface is loaded and set up: (interface, the name it
// was opened with). Null: none.
using InterfaceInit = void (*)(ProgInterface* iface, const char* name);

// The closing event a handler receives.
inline constexpr u32 kInterfaceClosingId = 0xFFFFFFFFu;

// An open interface by a number of its own that is never handed out again,
// 0 for none: closing by handle reaches that interface or, once it has gone,
// nothing (a control id two interfaces share cannot pick the wrong one).
using InterfaceHandle = u32;

class ProgInterface : public GSInterface {
public:
    // Takes the next handle.
    ProgInterface();
    // Deletes the buffer when ownsBuffer is set, then unloads.
    ~ProgInterface() override;

    // ---- virtual operations, in slot order -------------------------------------------
    // 0: types 0-6 the library's, 7 a toggle button, 65 MyStringListBox, 66
    // MyScrollBar, 67 MyEditButton; any other: last error 11 and null.
    GSIButton* CreateButton(u32 type, GSFile* file) override;
    // 1, 2: null for every type.
    const char* ButtonTypeName(u32 type) override;
    const char* ButtonTypeHelp(u32 type) override;
    // 3: with flag bit 0 an 8 x bytes-per-pixel GS3DBuffer of the interface's
    // size (its surface made on the palette window, a dirty list), else (or
    // when that fails) the current buffer; it is given to every control and
    // cleared to 0. A non-null handler becomes every control's callback.
    virtual void AttachBuffer(u32 flags, InterfaceHandler handler);

    // The bounding box of the controls.
    void GetBounds(i32* x, i32* y, i32* width, i32* height) const;

    u8 ownsBuffer = 0;
    const InterfaceHandle handle;
};

// ---- program-wide state ------------------------------------------------------------------
// The full-screen interface (owned), or null.
extern ProgInterface* CurrentInterface;
// The current screen's focus control (0: no full-screen interface is up).
extern u32 CurrentScreenId;
// The running dialog's name while one runs, else null.
const char* RunningDialogName();

// Where the game's 640 x 480 screen starts in the main window's client area:
// below the program menu bar when the bar lies above it (a window taller
// than the screen), else at the top (the bar, when shown, lies over it).
i32 ScreenAreaTop();
// The window of the innermost running modal dialog (null when none). A
// dialog is centred on the whole client area, so below a program menu bar
// that lies above the screen it stands half the bar's height higher on the
// screen than where no bar lies above it.
win::HWND TopDialogWindow();

// ---- interfaces ----------------------------------------------------------------------------
// Loads the interface file (its own directory current while it loads) and
// attaches its buffer (kInterface* flags); the new interface (the caller's),
// or null when the file is missing or unreadable.
ProgInterface* LoadInterface(const char* name, u32 flags, InterfaceHandler handler);
// Closes the current screen and, with a name, shows that interface in the
// main 3D buffer as the new one; a given loop becomes CurrentLoop.
void ShowInterface(const char* name, InterfaceHandler handler, InterfaceInit init, ProgramLoop* loop);
// Runs the interface as a modal dialog centred on the main window until
// EndDialogInterface or Esc; the result is left in DialogResult.
void RunDialogInterface(const char* name, InterfaceHandler handler, InterfaceInit init, ProgramLoop* loop);
// One frame while the game waits for an answer it cannot go on without (the
// online service's database): the modal-dialog loop's frame over the
// current screen (drawn, music and sound, the network pumped) with nothing
// for the controls: no control takes the mouse, and the frame's keys and
// buttons are dropped.
void RunWaitingFrame();
// Opens the interface as a modeless pop-up window; it lives until it is
// closed or its window is destroyed. Its handle, 0 when it did not open.
InterfaceHandle OpenPopupInterface(const char* name, InterfaceHandler handler, InterfaceInit init,
                                   ProgramLoop* loop);
// The same, its placement kept under the key `placement` (null: the name's)
// and, with a key of its own, its centred x rounded down to a multiple of 4:
// pop-ups that replace each other open where the last one stood.
InterfaceHandle OpenPopupInterfaceAs(const char* name, const char* placement, InterfaceHandler handler,
                                     InterfaceInit init, ProgramLoop* loop);
// Sets DialogResult; when not full screen also ends the Windows dialog of
// the window (null: the library's current dialog window).
void EndDialogInterface(win::HWND window, i32 result);
// Closes the pop-up (or windowless interface) that owns the control.
void ClosePopupInterface(u32 id);
// Closes the interface by its handle: its handler gets the closing event,
// then its window goes and only then is it freed. A close asked for again
// meanwhile (by its handler, or its window destroyed) adds nothing; a handle
// whose interface has gone does nothing.
void CloseInterface(InterfaceHandle handle);
// The live interface of the handle, else null.
ProgInterface* InterfaceByHandle(InterfaceHandle handle);
// Hides (0) or shows (another show command) the interface windows over the
// 3D view and draws them on it again; a nested call returns at once.
void ShowInterfaceWindows(i32 show);
// The screen palette through the gamma to the display buffer and the loop.
void ReapplyScreenPalette();
// The library's copy of the screen palette, taken from each new screen.
GSPalette& ScreenPalette();
// Puts the mouse on the first control of the interface's group with the
// Enter flag (GSHS_ENTER), activating it; nothing without one.
void MoveCursorToDefaultButton(GSInterface* iface);
// Brings the window of the control's buffer to the top, when it has one.
void BringControlWindowToTop(u32 id);
// Hides the tool tip and brings the window to the top.
void BringPopupToTop(win::HWND window);

// The window procedures of pop-ups and dialogs.
win::LRESULT PopupInterfaceWindowProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
win::LRESULT DialogInterfaceWindowProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
// The hidden "PalHolder" window, made on first need and kept; null without a
// main window.
win::HWND PaletteHolderWindow();

// Whether a control (interface button) of that id is registered now.
bool ControlExists(u32 id);
// Gives a control its own drawing and event routines (null: the control's
// class's); what it notices (an event answered with GSEV_NOTIFY) still goes
// to the handler its interface gave it. The control, or null when none has
// the id.
GSHotspot* HookControl(u32 id, GSHotspotDraw draw, GSHotspotEvent event);

// Back to the state at program start (tests): the current interface deleted,
// the counters and names cleared; windows are not destroyed.
void ResetScreensForTesting();
