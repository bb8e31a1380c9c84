// Controls of the window manager itself (platform/win/user.h): the machine's
// mouse and keyboard as hosts and tests feed them in, the application's
// activation, display changes, dialog templates (there are no resource files),
// and what a host needs to show the windows. The program's own code never
// needs these.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/win/user.h"

namespace win::layer {

// ---- input ------------------------------------------------------------------
// Mouse input in screen coordinates (kept inside the screen and the
// ClipCursor rectangle). A button event at another place than the cursor's
// first moves the cursor there (a move message of its own).
enum class MouseButton { Left, Right, Middle };
void InjectMouseMove(int x, int y);
void InjectMouseButton(MouseButton button, bool down, int x, int y);

// A key going down (again while held: an auto-repeat) or up. Left and right
// forms (VK_LSHIFT, VK_RCONTROL, VK_RMENU, ...) reach the program as the
// common key (VK_SHIFT, ...) with the scan code and extended bit of that side;
// GetKeyState answers for both forms. The scan code and extended bit come from
// the US keyboard's table (the cursor and editing block, the right-hand Ctrl
// and Alt and the keypad's divide key are extended); InjectKeyEx gives them
// explicitly (the keypad's Enter is VK_RETURN, extended).
void InjectKey(UINT vk, bool down);
void InjectKeyEx(UINT vk, bool down, UINT scanCode, bool extended);
// A typed character that comes without a key of its own (text input of a
// host): WM_CHAR to the focus window (WM_SYSCHAR to the active window without
// one).
void InjectChar(unsigned char character);

// ---- the application's activation -------------------------------------------
// Whether the program is the one the user works with (the host window has
// the input focus). On by default; the headless host never changes it.
// Turning it off deactivates the active window (WM_NCACTIVATE, WM_ACTIVATE
// with WA_INACTIVE, WM_ACTIVATEAPP(FALSE) to every top-level window, the focus
// is lost); turning it on activates that window again.
void SetApplicationActive(bool active);
bool ApplicationActive();

// ---- display ----------------------------------------------------------------
// Tells every top-level window that the display mode changed
// (WM_DISPLAYCHANGE with the host's new depth and size). Shown windows (not
// minimised or maximised) that reach past the new screen's right or bottom
// edge are first moved back onto it, no further than its top-left corner.
void NotifyDisplayChange();

// ---- dialog templates -------------------------------------------------------
// Positions and sizes are in pixels (dialog units play no part), relative to
// the owner's client area for a DS_CENTER-less dialog with an owner, else to
// the screen; DS_CENTER centres the dialog on its owner (or the screen).
struct DialogItem {
    std::string className;  // "Edit", "STATIC" or a registered class
    std::string text;
    DWORD style = WS_CHILD | WS_VISIBLE;
    DWORD exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    int id = 0;
};
struct DialogTemplate {
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE;
    DWORD exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    std::string title;
    std::string className;  // empty: the dialog class "#32770"
    std::vector<DialogItem> items;
};
// Registers a template under a name (matched without regard to case) or a
// number (MAKEINTRESOURCEA); registering again replaces it.
void RegisterDialogTemplate(LPCSTR name, const DialogTemplate& dialogTemplate);

// ---- compiled-in resources --------------------------------------------------
// Registers an accelerator table for a module (null: the program's own)
// under a name (matched without regard to case) or a number
// (MAKEINTRESOURCEA), for LoadAcceleratorsA; the entries are copied. Loading
// registers nothing; registering again replaces the entries (a handle loaded
// before sees the new ones). False for no name or no entries.
bool RegisterAcceleratorResource(HMODULE module, LPCSTR name, const std::vector<ACCEL>& entries);

// A cursor of the program's own: its picture as 0xAARRGGBB pixels, rows top
// down (alpha 0 lets what is beneath show, any other alpha is opaque), and
// the hot spot (the pixel that points), inside the picture. The hosts' frames
// carry the same record.
using CursorImage = host::CursorPicture;
// Registers a cursor for a module (null: the program's own) under a name or
// a number, for LoadCursorA; the picture is copied and replaces one
// registered before (the handle stays). False for no name, a size outside
// 1..256, a pixel count that is not width * height or a hot spot outside.
bool RegisterCursorResource(HMODULE module, LPCSTR name, const CursorImage& image);
// Cursors of the program's own as the hosts' frames carry them
// (platform/host/host.h): numbers from kProgramCursorFirst up, apart from the
// system cursors' IDC_ numbers. ProgramCursorId gives 0 for any other handle;
// ProgramCursorImage copies the picture of such a number (false for any other).
inline constexpr int kProgramCursorFirst = 0x10000;
int ProgramCursorId(HCURSOR cursor);
bool ProgramCursorImage(int id, CursorImage* image);

// ---- what a host shows ------------------------------------------------------
// The visible windows in painting order: top-level windows from the bottom
// of the z-order up, each followed by its visible children the same way.
std::vector<HWND> WindowsBackToFront();
// The cursor shape in use (null: none) and whether it is shown (ShowCursor
// count not below 0).
HCURSOR CurrentCursor();
bool CursorShown();
// The IDC_ number of a system cursor handle, 0 for anything else.
int SystemCursorId(HCURSOR cursor);

// ---- tests ------------------------------------------------------------------
// Forgets every window (without messages), class registered by the program,
// dialog template, queued message, quit request, timer, key and button state,
// capture, focus, activation and cursor setting; the cursor goes to (0, 0) and
// the double-click time back to 500 ms; the application is active.
void ResetWindowManager();

// A routine the message pump calls each time it looks for messages
// (PeekMessageA, GetMessageA, WaitMessage, MsgWaitForMultipleObjects), so that
// network sockets stay serviced while modal loops run; null removes it.
using PollHook = void (*)();
void SetPollHook(PollHook hook);

}  // namespace win::layer
