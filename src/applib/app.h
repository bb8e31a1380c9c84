// The program's entry point, the main (parent) window, its child windows and
// the library's dialog windows, and the message pump that the frame loop
// calls once per frame. Everything runs on the one window thread. Mouse and
// keyboard messages of every library window go to the input handler
// (applib/input.h); painting, sizing and scrolling are resolved against the
// window buffer bound to the window.
#pragma once

#include "applib/buffer.h"
#include "platform/basetypes.h"
#include "platform/win/gdi.h"
#include "platform/win/user.h"

// ---- private window messages of the library ---------------------------------------------
// wParam hotspot id (1 Enter, 2 Esc in dialogs), lParam event flags: a hotspot
// notification. The parent window returns lParam; a library dialog ends with
// wParam as its result and returns lParam.
inline constexpr win::UINT GSWM_HOTSPOT = 0x2400;
// wParam scroll mode, lParam x (low word) and y (high word): scrolls the
// window's buffer view; returns 0.
inline constexpr win::UINT GSWM_SCROLLVIEW = 0x2401;
// Forwarded to the active library dialog, whose result is returned (0 without).
inline constexpr win::UINT GSWM_DIALOG = 0x2402;
// A library dialog's idle frame (sent by the dialog to itself).
inline constexpr win::UINT GSWM_DIALOGFRAME = 0x2403;

// Scroll modes of GSWindow::ScrollView.
inline constexpr u32 GSSCROLL_REL_X = 1;
inline constexpr u32 GSSCROLL_REL_Y = 2;
inline constexpr u32 GSSCROLL_ABS_X = 4;
inline constexpr u32 GSSCROLL_ABS_Y = 8;
inline constexpr u32 GSSCROLL_RANGES = 16;  // limits from the window's scroll ranges

// x or y of a window that centres it.
inline constexpr i32 GSWINDOW_CENTRE = -7777;

// ---- what the library calls of the program built on it --------------------------------
// The program installs these at start-up (before WinMain); tests install
// fakes. An unset hook does nothing.
struct GSGameHooks {
    // The program's main function: start-up and the main loop; returns when
    // the program is to end.
    void (*gameMain)() = nullptr;
    // Shutdown, after the main window was destroyed; ends the process.
    void (*shutdownGame)() = nullptr;
    // Sets the quit flag, closes sound, shows the fatal error box and ends the
    // process (a null instance handle at entry).
    void (*fatalErrorBox)() = nullptr;
    // The command dispatcher for menu, keyboard and joystick commands
    // (wParam of WM_COMMAND).
    void (*executeCommand)(win::WPARAM wParam) = nullptr;
    // Stops every movie (the program is deactivated).
    void (*stopAllMovies)() = nullptr;
    // The controls' mouse-cursor request: the game's cursor of the kind,
    // with the hotspot group as its priority.
    void (*setGameCursor)(i32 kind, u32 priority) = nullptr;
    // A mouse message the program keeps, to hand to the input handler in its
    // turn behind the keys it has still to replay (the pointer moved onto OK
    // and the click on it must not overtake the letters typed before them):
    // true when kept.
    bool (*holdMouseMessage)(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) = nullptr;
};
// Installs the hooks (copied); returns the previous ones.
GSGameHooks SetGameHooks(const GSGameHooks& hooks);
const GSGameHooks& GameHooks();

// ---- library globals --------------------------------------------------------------------
inline constexpr u32 GSAPP_PATH_SIZE = 300;

struct GSAppGlobals {
    win::HINSTANCE instance = nullptr;
    // How the main window is first shown (SW_*). A program started normally
    // is shown normally.
    int showMode = win::SW_SHOWNORMAL;
    char programPath[GSAPP_PATH_SIZE] = {};  // the program's directory
    i32 exitCode = 0;                        // wParam of the WM_QUIT the pump saw
    // A WM_QUIT the pump took that the program loop has not acted on yet: a
    // pump run by a movie or while a screen opens takes it too, and the
    // request must still reach the program loop.
    bool quitSeen = false;
    win::HWND mainWindow = nullptr;
    // Loaded with the main window (acceleratorName); the pump translates key
    // messages through it. Null: none.
    win::HACCEL accelerators = nullptr;
    win::HWND dialogWindow = nullptr;  // the active library dialog (IsDialogMessage target)
    win::HWND openDialog = nullptr;    // the initialised library dialog (gets the main window's WM_SETCURSOR)
    u32 dialogFrameDeadline = 0;       // next time a dialog's idle frame may run
    u32 pumpDeadline = 0;              // when the previous PumpMessages returned
    bool pumpDeadlineSet = false;
    bool paused = false;               // the pump blocked while the program was inactive
    char classNameOverride[GSAPP_PATH_SIZE] = {};  // used once as the main window's class name
    win::HBRUSH background = nullptr;
    // Selected into window DCs on palette messages: the program's GDI palette,
    // kept here by the window buffers when they make it.
    win::HPALETTE palette = nullptr;
    i32 clientWidth = 0;               // last client size seen by the size handler
    i32 clientHeight = 0;
    i32 sizeReentry = 0;               // non-zero while the size handler adjusts scroll ranges
    // Defaults used when the main window is made.
    const char* menuName = "ProgramMenu";
    const char* acceleratorName = "ProgramMenu";
    const char* mainIcon = "ApplicationIcon";
    const char* childIcon = "ChildIcon";
    win::UINT classStyle = win::CS_DBLCLKS | win::CS_BYTEALIGNCLIENT;
    bool firstRegistration = true;     // the first registration must succeed
};
extern GSAppGlobals gApp;

// Back to the state at program start (tests; windows are not destroyed).
void ResetAppGlobals();

// Sends a message to the library window (the main window, which hands
// GSWM_DIALOG on to the active library dialog) and returns its answer; 0
// without a main window.
win::LRESULT SendToLibraryWindow(win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

// ---- entry and pump ---------------------------------------------------------------------
// The program's entry: keeps the instance, makes the program's directory
// current, splits the command line, runs the program's main function,
// destroys the main window and runs the shutdown; returns the exit code.
int WinMain(win::HINSTANCE instance, win::HINSTANCE previous, const char* commandLine, int show);

// Handles messages until the deadline: ms >= 0 means now + ms; ms < 0 means
// |ms| after the previous call returned (now + |ms| on the first call). It
// blocks waiting for messages until then; with pause, while the program is
// inactive or minimised it stops movies and sounds and waits for a message.
// True while the program should go on.
bool PumpMessages(i32 ms, bool pauseWhenInactive);

// 1 when another instance of the program runs (it is brought forward when it
// is one of this process's windows), 0 otherwise. The name (null: "Gearset")
// is used once as the main window's class name; between processes a lock
// file of that name in the user's runtime directory marks the running
// instance.
i32 CheckPreviousInstance(const char* name);

// ---- windows ----------------------------------------------------------------------------
class GSWindow {
public:
    // The main window with a client area of width x height (0: the screen's)
    // at x, y (client position; -7777 centres); 0 when one exists already or
    // registration or creation fails.
    static win::HWND CreateParent(const char* title, win::WNDPROC procedure, win::DWORD style, i32 x, i32 y,
                                  i32 width, i32 height);
    // A child window of the main window (a pop-up owned by it when the style
    // is negative) with a client area of width x height at x, y (-7777 centres
    // in the main window's client area); 0 without a main window.
    static win::HWND CreateChild(const char* title, win::WNDPROC procedure, win::DWORD style, i32 x, i32 y,
                                 i32 width, i32 height);
    // Destroys a window after detaching every window buffer bound to it; 0.
    static i32 Destroy(win::HWND window);

    static win::LRESULT ParentWindowProc(win::HWND window, win::UINT message, win::WPARAM wParam,
                                         win::LPARAM lParam);
    static win::LRESULT ChildWindowProc(win::HWND window, win::UINT message, win::WPARAM wParam,
                                        win::LPARAM lParam);
    static win::LONG_PTR DialogProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

    // Scrolls the buffer view of the window (GSSCROLL_* modes).
    static void ScrollView(win::HWND window, u32 mode, i32 x, i32 y);
    static bool OnSize(win::HWND window, win::WPARAM wParam, win::LPARAM lParam);
    static bool OnGetMinMaxInfo(win::HWND window, win::MINMAXINFO* info);
    // The window's client origin in its parent's client coordinates (0, 0
    // without a parent) and its client size.
    static bool GetClientRectInParent(win::HWND window, GSRect* rect);
};

// The subclass procedure of library dialogs and their stub windows.
win::LRESULT GearsetDefaultDialogProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
