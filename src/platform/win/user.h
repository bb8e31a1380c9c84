// The user interface part of the platform layer: window classes, windows and
// their z-order, the message queue, painting, activation and keyboard focus,
// mouse and keyboard input, cursors, system metrics and dialog boxes. Same
// names, arguments and values as the originals, over an in-process window
// manager: every window is an object of the layer, and the host shows the
// composed picture (platform/host/host.h).
//
// Everything here runs on the program's one window thread.
//
// Values that the original stores in 32 bits but that hold pointers (window
// procedures, user data, dialog procedures) are pointer-sized here, as the
// "Ptr" forms of the original's calls are on 64-bit systems:
// GetWindowLongA/SetWindowLongA take and return LONG_PTR and accept
// GWL_WNDPROC and GWL_USERDATA; DWL_* offsets are those of that layout.
//
// Frames. A window's non-client area is, from the outside in: a sizing frame
// of SM_CXFRAME x SM_CYFRAME (WS_THICKFRAME), else a dialog frame of
// SM_CXDLGFRAME (WS_DLGFRAME or WS_EX_DLGMODALFRAME), else a border of
// SM_CXBORDER (WS_BORDER); then a caption of SM_CYCAPTION when both bits of
// WS_CAPTION are set; then a menu bar of SM_CYMENU for a window given a menu
// (there are no Windows menus in this layer, so only AdjustWindowRect's menu
// argument counts); then the standard scroll bars, SM_CXVSCROLL wide at the
// right (WS_VSCROLL) and SM_CYHSCROLL high at the bottom (WS_HSCROLL).
// AdjustWindowRect(Ex) adds exactly the frame, caption and menu, as window
// creation and sizing take them off; scroll bars are not included (as in the
// original). Top-level windows that are neither WS_POPUP nor WS_CHILD always
// get WS_CAPTION and WS_CLIPSIBLINGS.
//
// Caption layout (hit testing): inside the frame, the top SM_CYCAPTION rows
// are the caption; with WS_SYSMENU its leftmost SM_CXSIZE pixels are the
// system menu box and its rightmost SM_CXSIZE pixels the close box; left of
// the close box come the maximise box and then the minimise box, SM_CXSIZE
// each, when either WS_MAXIMIZEBOX or WS_MINIMIZEBOX is set (top-level
// windows only). Without WS_SYSMENU there are no boxes.
//
// Queue. Messages come out of PeekMessageA/GetMessageA in this order: posted
// messages, then WM_QUIT (once PostQuitMessage was called and nothing posted
// is left; whatever the window filter), then input (mouse and keyboard), then
// WM_PAINT for the first visible window in z-order (parents before their
// children) with something to paint, then WM_TIMER for the timer due first.
// A blocking wait asks the host to wait for input until the next timer is due
// (platform/host/host.h); the headless host moves its virtual clock there
// instead of sleeping. A GetMessageA that could only wait forever (no timer,
// nothing scripted in a headless run) ends the wait with WM_QUIT (return 0)
// instead of hanging, and says so on stderr.
//
// Input. Input enters through win::layer::Inject* (platform/win/user_layer.h),
// as from a real mouse and keyboard: the layer hit-tests the windows in
// z-order at that moment (WM_NCHITTEST, windows answering HTTRANSPARENT are
// passed over), or takes the capture window, synthesises double clicks (within
// GetDoubleClickTime() and a SM_CXDOUBLECLK x SM_CYDOUBLECLK box; client
// double clicks only for CS_DBLCLKS classes), builds the lParam bits of key
// messages (repeat count 1, scan code, extended, Alt context, previous state,
// transition) and queues the message. Successive mouse moves to one window
// are merged while unread. When a mouse message is taken out of the queue,
// button presses first notify the parents (WM_PARENTNOTIFY) and send
// WM_MOUSEACTIVATE when the window is not the active one, and every mouse
// message not under capture is preceded by WM_SETCURSOR. Key messages go to
// the focus window; with no focus they go to the active window as
// WM_SYSKEYDOWN/WM_SYSKEYUP (the Alt-context bit set only while Alt is down).
// GetKeyState follows the key messages as they are taken out of the queue,
// GetAsyncKeyState the input as it is injected.
//
// Painting. A window's update area is one rectangle (the bounding box of what
// was invalidated). Showing, sizing or re-framing a window (SetWindowPos)
// sends WM_NCPAINT (wParam 1: the whole frame) and WM_ERASEBKGND at once,
// before WM_WINDOWPOSCHANGED; the client area is painted later by WM_PAINT.
// BeginPaint hands out a DC on the window's client area (platform/win/gdi.h);
// DefWindowProcA erases with the class brush and paints a plain frame and
// caption bar.
#pragma once

#include "platform/win/user_constants.h"
#include "platform/win/user_messages.h"
#include "platform/win/user_structs.h"
#include "platform/win/user_types.h"

namespace win {

// ---- window classes ---------------------------------------------------------
// Class names are matched without regard to letter case; the module plays no
// part. The system classes "STATIC", "Edit", "Button" and "#32770" (dialogs)
// exist from the start. A class menu name is kept but makes no menu bar.
ATOM RegisterClassA(const WNDCLASSA* wc);
BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance);
BOOL GetClassInfoA(HINSTANCE instance, LPCSTR className, WNDCLASSA* wc);
int GetClassNameA(HWND window, LPSTR buffer, int size);

// ---- windows ----------------------------------------------------------------
// CW_USEDEFAULT in x places a top-level window at (0, 0); in cx it makes it
// three quarters of the screen.
inline constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
inline HWND CreateWindowA(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width, int height,
                          HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    return CreateWindowExA(0, className, windowName, style, x, y, width, height, parent, menu, instance, param);
}
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
BOOL IsWindowVisible(HWND window);
BOOL IsWindowEnabled(HWND window);
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsIconic(HWND window);
BOOL IsZoomed(HWND window);
BOOL IsChild(HWND parent, HWND window);
HWND GetParent(HWND window);
HWND GetAncestor(HWND window, UINT flags);
HWND GetWindow(HWND window, UINT command);
inline HWND GetNextWindow(HWND window, UINT command) { return GetWindow(window, command); }
HWND GetTopWindow(HWND window);
HWND GetDesktopWindow();
HWND GetLastActivePopup(HWND owner);
BOOL BringWindowToTop(HWND window);
BOOL ShowWindow(HWND window, int command);
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
HDWP BeginDeferWindowPos(int count);
HDWP DeferWindowPos(HDWP batch, HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL EndDeferWindowPos(HDWP batch);
BOOL GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement);
BOOL SetWindowPlacement(HWND window, const WINDOWPLACEMENT* placement);

// Pointer-sized, see the top of this file. A non-negative index reads or
// writes the class's cbWndExtra bytes (it must leave room for a LONG_PTR).
LONG_PTR GetWindowLongA(HWND window, int index);
LONG_PTR SetWindowLongA(HWND window, int index, LONG_PTR value);
inline LONG_PTR GetWindowLongPtrA(HWND window, int index) { return GetWindowLongA(window, index); }
inline LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value) {
    return SetWindowLongA(window, index, value);
}
LRESULT CallWindowProcA(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The default handling: WM_NCCREATE keeps the window text (and gives standard
// scroll bars the range 0..100); WM_NCHITTEST by the frame layout above;
// WM_PAINT validates; WM_ERASEBKGND answers 1 when the class has a brush;
// WM_SETTEXT/WM_GETTEXT/WM_GETTEXTLENGTH; WM_CLOSE destroys the window;
// WM_SYSCOMMAND: SC_CLOSE sends WM_CLOSE (not for CS_NOCLOSE classes),
// SC_MINIMIZE/SC_MAXIMIZE/SC_RESTORE show the window so (the low four bits
// are ignored), SC_MOVE and SC_SIZE do nothing (there is no interactive move
// or size loop), others nothing; WM_NCLBUTTONDOWN on the close, minimise or
// maximise box sends the matching system command, on the caption SC_MOVE +
// HTCAPTION, on a sizing border SC_SIZE + the side, on a scroll bar's arrows
// or track WM_VSCROLL/WM_HSCROLL (SB_LINE*, SB_PAGE*, then SB_ENDSCROLL);
// WM_NCLBUTTONDBLCLK on the caption maximises or restores; WM_MOUSEACTIVATE
// asks a child's parent first, else MA_ACTIVATE; WM_ACTIVATE focuses the
// window unless minimised; WM_SETCURSOR asks a child's parent first, then sets
// the class cursor in the client area (FALSE without one), sizing arrows on
// the borders, the arrow elsewhere; WM_WINDOWPOSCHANGING keeps sizing and
// overlapped windows within WM_GETMINMAXINFO's tracking sizes;
// WM_WINDOWPOSCHANGED sends WM_MOVE and then WM_SIZE when the client area
// moved or changed size; Alt+F4 (WM_SYSKEYDOWN) sends SC_CLOSE to the
// top-level window; WM_CANCELMODE releases the window's capture;
// WM_QUERYOPEN and WM_QUERYENDSESSION answer TRUE; everything else 0.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Window properties: a name (matched without regard to case) or an atom.
BOOL SetPropA(HWND window, LPCSTR name, HANDLE data);
HANDLE GetPropA(HWND window, LPCSTR name);
HANDLE RemovePropA(HWND window, LPCSTR name);

BOOL SetWindowTextA(HWND window, LPCSTR text);
int GetWindowTextA(HWND window, LPSTR buffer, int size);
int GetWindowTextLengthA(HWND window);

BOOL GetClientRect(HWND window, RECT* rect);
BOOL GetWindowRect(HWND window, RECT* rect);
BOOL ClientToScreen(HWND window, POINT* point);
BOOL ScreenToClient(HWND window, POINT* point);
// A null window stands for the screen. Returns the horizontal offset in the
// low word and the vertical one in the high word.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu);
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle);
HWND ChildWindowFromPoint(HWND parent, POINT point);
HWND ChildWindowFromPointEx(HWND parent, POINT point, UINT flags);
HWND WindowFromPoint(POINT point);
// Top-level windows of the program, hidden ones too, from the top of the
// z-order; a null class or name matches any.
HWND FindWindowA(LPCSTR className, LPCSTR windowName);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND window);

// ---- atoms ------------------------------------------------------------------
ATOM GlobalAddAtomA(LPCSTR name);
ATOM GlobalFindAtomA(LPCSTR name);
ATOM GlobalDeleteAtom(ATOM atom);
UINT GlobalGetAtomNameA(ATOM atom, LPSTR buffer, int size);

// ---- scroll bars ------------------------------------------------------------
// The standard bars of a window (SB_HORZ, SB_VERT). A range with min == max
// hides the bar, another range shows it; showing or hiding changes the
// client area (WM_SIZE follows).
BOOL SetScrollRange(HWND window, int bar, int minimum, int maximum, BOOL redraw);
BOOL GetScrollRange(HWND window, int bar, int* minimum, int* maximum);
int SetScrollPos(HWND window, int bar, int position, BOOL redraw);
int GetScrollPos(HWND window, int bar);
BOOL ShowScrollBar(HWND window, int bar, BOOL show);

// ---- painting ---------------------------------------------------------------
// A null window: every window (InvalidateRect also their frames).
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND window, const RECT* rect);
BOOL GetUpdateRect(HWND window, RECT* rect, BOOL erase);
BOOL UpdateWindow(HWND window);
// The region argument is not supported (a non-null one fails).
BOOL RedrawWindow(HWND window, const RECT* rect, HRGN region, UINT flags);
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);

// ---- metrics and monitors ---------------------------------------------------
int GetSystemMetrics(int index);
UINT GetDoubleClickTime();  // 500 ms unless set
BOOL SetDoubleClickTime(UINT ms);
// One monitor, the primary screen. "USER32" is a loadable module offering
// GetSystemMetrics, MonitorFromWindow and GetMonitorInfoA by name.
HMONITOR MonitorFromWindow(HWND window, DWORD flags);
HMONITOR MonitorFromPoint(POINT point, DWORD flags);
BOOL GetMonitorInfoA(HMONITOR monitor, MONITORINFO* info);

// ---- activation and keyboard focus ------------------------------------------
// SetActiveWindow(B) while A is active sends, in this order: B's
// WM_WINDOWPOSCHANGING/CHANGED (brought to the top), A: WM_NCACTIVATE(FALSE),
// WM_ACTIVATE(WA_INACTIVE, B); when no window was active before,
// WM_ACTIVATEAPP(TRUE) to every top-level window (z-order); B:
// WM_NCACTIVATE(TRUE), WM_ACTIVATE(WA_ACTIVE, A); then DefWindowProcA's
// WM_ACTIVATE focuses B (WM_KILLFOCUS to the old focus, WM_SETFOCUS to B).
// When the focus is still outside B afterwards (a procedure that does not
// pass WM_ACTIVATE on), B takes it, unless the procedure called
// SetFocus(nullptr) meanwhile. An activation by SetWindowPos or ShowWindow
// comes between its WM_WINDOWPOSCHANGING and WM_WINDOWPOSCHANGED; one by a
// mouse press is WA_CLICKACTIVE. A window that goes away (hidden, destroyed,
// minimised) while active passes the activation to its owner when it is a
// pop-up, else to the top-most visible enabled window, else to none
// (WM_ACTIVATEAPP(FALSE) to every top-level window). While the application is
// not active (win::layer::SetApplicationActive) nothing is activated: the
// window is remembered and activated when the application is.
HWND SetActiveWindow(HWND window);
HWND GetActiveWindow();
BOOL SetForegroundWindow(HWND window);
HWND GetForegroundWindow();
HWND SetFocus(HWND window);
HWND GetFocus();

// ---- the message queue ------------------------------------------------------
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT remove);
// 1 for a message, 0 for WM_QUIT, -1 for a bad window filter.
BOOL GetMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax);
// Waits until a message is there; FALSE when none can ever come.
BOOL WaitMessage();
// Only count 0 (no handles): waits up to ms (or INFINITE) for a message;
// WAIT_OBJECT_0 when one is there, WAIT_TIMEOUT when the time is up,
// WAIT_FAILED when nothing can ever come or handles are given.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms, DWORD wakeMask);
void PostQuitMessage(int exitCode);
// WM_CHAR / WM_SYSCHAR after key-down messages by the US keyboard layout:
// letters (Shift and Caps Lock), digits and punctuation (Shift), the numeric
// keypad, Space, Enter (13; Ctrl+Enter 10), Esc (27), Backspace (8;
// Ctrl+Backspace 127), Tab (9), Ctrl+letter (1..26), Ctrl+[ \ ] (27..29).
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);
LONG GetMessageTime();
DWORD GetMessagePos();
ULONG_PTR SetTimer(HWND window, ULONG_PTR id, UINT ms, TIMERPROC procedure);
BOOL KillTimer(HWND window, ULONG_PTR id);

// ---- dialog boxes -----------------------------------------------------------
// Templates are registered with the layer by name or number
// (win::layer::RegisterDialogTemplate); the instance plays no part.
// The modal loop sends WM_ENTERIDLE(MSGF_DIALOGBOX, dialog) to the owner each
// time its queue runs empty (unless DS_NOIDLEMSG); when the owner answers by
// posting messages, the loop goes on after waiting up to 1 ms for input (the
// headless host advances its clock by that much) instead of spinning.
LONG_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC procedure, LPARAM param);
HWND CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC procedure, LPARAM param);
BOOL EndDialog(HWND dialog, LONG_PTR result);
LRESULT DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL IsDialogMessageA(HWND dialog, MSG* msg);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);

// ---- keyboard and mouse state, cursors --------------------------------------
SHORT GetAsyncKeyState(int key);
SHORT GetKeyState(int key);
BOOL GetCursorPos(POINT* point);
// Moves the cursor (kept inside the ClipCursor rectangle and the screen) and
// produces a mouse move there, as the original does.
BOOL SetCursorPos(int x, int y);
BOOL ClipCursor(const RECT* rect);
BOOL GetClipCursor(RECT* rect);
HWND SetCapture(HWND window);
BOOL ReleaseCapture();
HWND GetCapture();
// The same handle each time for one cursor (a loaded resource is never freed).
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
HICON LoadIconA(HINSTANCE instance, LPCSTR name);
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
int ShowCursor(BOOL show);

// ---- button controls --------------------------------------------------------
// The system class "Button": push buttons, check boxes, radio buttons and
// group boxes. A click (left button pressed and released over it, Space, or
// BM_CLICK) checks an automatic check box or radio button (an automatic radio
// button unchecks the automatic radio buttons of its group: the siblings from
// the nearest one with WS_GROUP up to the next one) and sends the parent
// WM_COMMAND with BN_CLICKED; a double click sends BN_DOUBLECLICKED instead
// for radio buttons, owner-drawn buttons and BS_NOTIFY buttons (a click for
// the others). The controls draw nothing.
inline constexpr DWORD BS_PUSHBUTTON = 0x0000;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;
inline constexpr DWORD BS_CHECKBOX = 0x0002;
inline constexpr DWORD BS_AUTOCHECKBOX = 0x0003;
inline constexpr DWORD BS_RADIOBUTTON = 0x0004;
inline constexpr DWORD BS_GROUPBOX = 0x0007;
inline constexpr DWORD BS_AUTORADIOBUTTON = 0x0009;
inline constexpr DWORD BS_OWNERDRAW = 0x000B;
inline constexpr DWORD BS_TYPEMASK = 0x000F;
inline constexpr DWORD BS_NOTIFY = 0x4000;
inline constexpr UINT BM_GETCHECK = 0x00F0;
inline constexpr UINT BM_SETCHECK = 0x00F1;
inline constexpr UINT BM_CLICK = 0x00F5;
inline constexpr WPARAM BST_UNCHECKED = 0;
inline constexpr WPARAM BST_CHECKED = 1;
inline constexpr WORD BN_CLICKED = 0;
inline constexpr WORD BN_DOUBLECLICKED = 5;

// ---- dialog items -----------------------------------------------------------
// FALSE (ERROR_CONTROL_ID_NOT_FOUND) when the dialog has no such item.
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
// The item's text cut to size - 1 characters; its length, 0 when none.
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size);
// SendMessageA to the item; 0 when there is none.
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
// BM_SETCHECK / BM_GETCHECK on the item.
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
// Checks `check` and unchecks the other items from first to last.
BOOL CheckRadioButton(HWND dialog, int first, int last, int check);

// ---- keyboard accelerators --------------------------------------------------
struct HACCEL__;
using HACCEL = HACCEL__*;
inline constexpr DWORD ERROR_INVALID_ACCEL_HANDLE = 1403;

// fVirt flags of an accelerator entry.
inline constexpr BYTE FVIRTKEY = 0x01;  // key is a virtual key, else a character
inline constexpr BYTE FNOINVERT = 0x02;
inline constexpr BYTE FSHIFT = 0x04;
inline constexpr BYTE FCONTROL = 0x08;
inline constexpr BYTE FALT = 0x10;
struct ACCEL {
    BYTE fVirt;
    WORD key;
    WORD cmd;
};

// The accelerator table of a module (null: the program's own) registered
// under a name (any letter case) or a number (MAKEINTRESOURCEA) with
// win::layer::RegisterAcceleratorResource; the same handle each time. Null
// with ERROR_RESOURCE_NAME_NOT_FOUND when there is none.
HACCEL LoadAcceleratorsA(HINSTANCE instance, LPCSTR name);
// A key message that matches an entry of the table becomes WM_COMMAND with
// the entry's command in the low word of wParam and 1 in the high word (lParam
// 0), sent to the window; returns 1 then, else 0. WM_KEYDOWN and
// WM_SYSKEYDOWN match FVIRTKEY entries with that virtual key when Shift, Ctrl
// and Alt (GetKeyState) are down exactly as FSHIFT, FCONTROL and FALT say;
// WM_CHAR and WM_SYSCHAR match the other entries with that character when Alt
// is down exactly as FALT says (Shift and Ctrl play no part). The first
// matching entry wins. 0 with ERROR_INVALID_ACCEL_HANDLE for a table that is
// not one, with ERROR_INVALID_WINDOW_HANDLE for a window that is not one.
int TranslateAcceleratorA(HWND window, HACCEL table, MSG* msg);
inline int TranslateAccelerator(HWND window, HACCEL table, MSG* msg) {
    return TranslateAcceleratorA(window, table, msg);
}

// ---- display settings -------------------------------------------------------
// The display is the host's (platform/host/host.h). The desktop mode is the
// host's mode before the first change made here; ChangeDisplaySettingsA with
// no mode goes back to it.
inline constexpr DWORD DM_BITSPERPEL = 0x00040000;
inline constexpr DWORD DM_PELSWIDTH = 0x00080000;
inline constexpr DWORD DM_PELSHEIGHT = 0x00100000;
inline constexpr DWORD DM_DISPLAYFLAGS = 0x00200000;
inline constexpr DWORD DM_DISPLAYFREQUENCY = 0x00400000;

inline constexpr DWORD CDS_UPDATEREGISTRY = 0x1;
inline constexpr DWORD CDS_TEST = 0x2;
inline constexpr DWORD CDS_FULLSCREEN = 0x4;

inline constexpr LONG DISP_CHANGE_SUCCESSFUL = 0;
inline constexpr LONG DISP_CHANGE_RESTART = 1;
inline constexpr LONG DISP_CHANGE_FAILED = -1;
inline constexpr LONG DISP_CHANGE_BADMODE = -2;
inline constexpr LONG DISP_CHANGE_BADFLAGS = -4;
inline constexpr LONG DISP_CHANGE_BADPARAM = -5;

inline constexpr DWORD ENUM_CURRENT_SETTINGS = 0xFFFFFFFFu;
inline constexpr DWORD ENUM_REGISTRY_SETTINGS = 0xFFFFFFFEu;

// The display part of a device mode. dmSize is sizeof(DEVMODEA); dmFields
// says which of the mode's fields are meant.
struct DEVMODEA {
    char dmDeviceName[32];
    WORD dmSpecVersion;
    WORD dmDriverVersion;
    WORD dmSize;
    WORD dmDriverExtra;
    DWORD dmFields;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    DWORD dmDisplayFlags;
    DWORD dmDisplayFrequency;
};
using DEVMODE = DEVMODEA;

// Mode number n (from 0) of the host's list, or ENUM_CURRENT_SETTINGS /
// ENUM_REGISTRY_SETTINGS for the current and the desktop mode; fills width,
// height, bits and a frequency of 60 with those fields set. FALSE past the
// end of the list, for a device name other than null, and for a null mode.
BOOL EnumDisplaySettingsA(LPCSTR device, DWORD modeNumber, DEVMODEA* mode);
// Switches the host's display to the mode's width, height and bits (fields
// not named in dmFields keep the current value). Null mode with flags 0:
// back to the desktop mode. CDS_TEST only checks. DISP_CHANGE_BADMODE for
// a mode the host does not offer, DISP_CHANGE_BADPARAM for a wrong dmSize,
// DISP_CHANGE_BADFLAGS for flags other than CDS_TEST, CDS_FULLSCREEN and
// CDS_UPDATEREGISTRY.
LONG ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags);
inline BOOL EnumDisplaySettings(LPCSTR device, DWORD modeNumber, DEVMODEA* mode) {
    return EnumDisplaySettingsA(device, modeNumber, mode);
}
inline LONG ChangeDisplaySettings(DEVMODEA* mode, DWORD flags) { return ChangeDisplaySettingsA(mode, flags); }

// ---- help ------------------------------------------------------------------------
inline constexpr UINT HELP_CONTEXT = 0x0001;
inline constexpr UINT HELP_QUIT = 0x0002;
inline constexpr UINT HELP_CONTENTS = 0x0003;
// The help viewer is the desktop's: HELP_CONTEXT (data: the topic's context
// number) and HELP_CONTENTS (the first topic) read the help file (a text of
// topics, platform/win/help.h), write the topic as a page of its own
// ("kovra3d-help/topic-N.html" in the temporary folder) and hand that page
// to the desktop's opener (shell.h); FALSE when the file, the topic or the
// opener fails. HELP_QUIT succeeds: the desktop's viewer is not ours to close.
BOOL WinHelpA(HWND window, LPCSTR helpFile, UINT command, ULONG_PTR data);

}  // namespace win
