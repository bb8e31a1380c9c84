// Program entry, windows and the message pump.
#include "applib/app.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "base/paths.h"
#include "base/strings.h"
#include "applib/dirty.h"
#include "applib/failreport.h"
#include "applib/hotspot.h"
#include "applib/input.h"
#include "applib/settings.h"
#include "applib/soundhooks.h"
#include "applib/winbuffer.h"
#include "platform/win/kernel.h"
#include "platform/win/compose.h"
#include "platform/win/win_layer.h"

using namespace win;

// State shared by the entry code, the pump and the window procedures, which find each other's
// windows through it.
GSAppGlobals gApp;

namespace {

// The callbacks of the game; a member may be null and is tested before it is called.
GSGameHooks g_hooks;
GSEditMessageHook g_editHook = nullptr;
GSLastInterfaceIdHook g_lastInterfaceId = nullptr;

// Window property names: the first keeps the procedure that Subclass replaced, the second the
// small child that takes the focus in a dialog without controls.
constexpr const char* kDialogProcProp = "GearsetDefaultDialogProc";
constexpr const char* kStubProp = "StubWnd";

// Without a hook the result is 0, which ParentWindowProc takes as unanswered for WM_CTLCOLOREDIT.
LRESULT EditHook(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return g_editHook ? g_editHook(window, message, wParam, lParam) : 0;
}

void StopAllMovies() {
    if (g_hooks.stopAllMovies) g_hooks.stopAllMovies();
}

// Every window buffer bound to the window lets it go.
void DetachBuffers(HWND window) {
    // A null window would match the buffers that are bound to no window.
    if (!window) return;
    GSBuffer* const start = GSBuffer::GetCurrent();
    GSBuffer* b = start;
    // The buffers form a ring, so the loop tests at its end and stops when it is back at the
    // start. The type is checked before the cast to GSWinBuffer.
    do {
        if (b->type == GSBuffer::kWindow && b->GetWindow() == window) static_cast<GSWinBuffer*>(b)->SetWindow(nullptr);
        b = b->next;
    } while (b && b != start);
}

void PaintBuffers(HWND window) {
    PAINTSTRUCT ps{};
    // BeginPaint also marks the window's update region as painted; without it Windows would keep
    // sending WM_PAINT.
    HDC dc = BeginPaint(window, &ps);
    GSBuffer* const start = GSBuffer::GetCurrent();
    GSBuffer* b = start;
    do {
        b->Paint(window, dc);
        b = b->next;
    } while (b && b != start);
    EndPaint(window, &ps);
}

void InvalidateWithChildren(HWND window) {
    if (window) RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// Selects the library palette into the window's DC; when realising it changes
// entries, the window (and, for dialogs, the main window) is invalidated
// with its children.
LRESULT RealizeOnPaletteMessage(HWND window, bool alsoMain) {
    HDC dc = GetDC(window);
    if (!dc) return 1;
    HPALETTE old = SelectPalette(dc, gApp.palette, FALSE);
    const UINT changed = RealizePalette(dc);
    // RealizePalette returns the number of changed entries. Repainting just when it is above 0
    // avoids needless redraws each time another window changes the palette.
    if (changed != GDI_ERROR && changed > 0) {
        InvalidateWithChildren(window);
        if (alsoMain) InvalidateWithChildren(gApp.mainWindow);
    }
    // The library palette must be out of the DC before the DC is given back.
    if (old) SelectPalette(dc, old, FALSE);
    ReleaseDC(window, dc);
    return 1;
}

void ClientSize(HWND window, i32* w, i32* h) {
    RECT rc{};
    GetClientRect(window, &rc);
    *w = rc.right - rc.left;
    *h = rc.bottom - rc.top;
}

// The dialog is asked first, so its keys are not taken by the main window's accelerators. A
// message used by either of them must not be dispatched again.
void DispatchOne(MSG* msg) {
    if (gApp.dialogWindow && IsDialogMessageA(gApp.dialogWindow, msg)) return;
    if (gApp.accelerators && gApp.mainWindow && TranslateAccelerator(gApp.mainWindow, gApp.accelerators, msg)) return;
    TranslateMessage(msg);
    DispatchMessageA(msg);
}

// WM_DEADCHAR lies inside the range and is left out; WM_SYSDEADCHAR lies just past its end.
bool IsKeyMessage(UINT m) { return m >= WM_KEYDOWN && m <= WM_SYSCHAR && m != WM_DEADCHAR; }

// ---- the previous instance ------------------------------------------------------------
// Lock files held by this process, by name; they stay held for the life of
// the process and mark it as the running instance.
std::vector<std::pair<std::string, int>>& HeldLocks() {
    // A local static is built on first use, so it does not depend on the order in which global
    // objects are initialised.
    static std::vector<std::pair<std::string, int>> locks;
    return locks;
}

// False when another process holds the lock file of that name.
bool TakeInstanceLock(const char* name) {
    // Must be looked up first: flock belongs to the opened file, so opening it a second time would
    // clash with the lock this process already holds.
    for (const auto& [held, fd] : HeldLocks())
        if (held == name) return true;
    char dir[MAX_PATH] = {};
    // Where no lock file can be made, here and at the checks below, the answer is true: the
    // program then starts rather than being refused for lack of a temporary directory.
    if (GetTempPathA(MAX_PATH, dir) == 0) return true;
    std::string file = name;
    // Keeps the lock a single file in the temporary directory: "a/b" becomes "a_b".
    for (char& c : file)
        if (c == '/' || c == '\\') c = '_';
    const std::string path = layer::HostPath((std::string(dir) + file + ".lock").c_str());
    if (path.empty()) return true;
    // O_CLOEXEC keeps a program started from here from inheriting the descriptor and holding the
    // lock after this process has ended.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return true;
    // LOCK_NB makes the call fail at once instead of waiting for the other process. The system
    // drops the lock when its holder ends, so a lock file left behind blocks nobody.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    // The descriptor stays open on purpose, since closing it would release the lock.
    HeldLocks().emplace_back(name, fd);
    return true;
}

// x or y of the main window: the client position less the frame on that side.
void Shift(i32* v, i32 amount) {
    // GSWINDOW_CENTRE is a marker, not a coordinate; it has to stay intact until CreateParent
    // knows the outer size.
    if (*v != GSWINDOW_CENTRE) *v -= amount;
}

}  // namespace

// Replaces the whole set, so a hook missing from the new one is switched off. The returned set
// lets the caller restore the earlier hooks.
GSGameHooks SetGameHooks(const GSGameHooks& hooks) {
    const GSGameHooks previous = g_hooks;
    g_hooks = hooks;
    return previous;
}

const GSGameHooks& GameHooks() { return g_hooks; }

GSEditMessageHook SetEditMessageHook(GSEditMessageHook hook) {
    const GSEditMessageHook previous = g_editHook;
    g_editHook = hook;
    return previous;
}

GSLastInterfaceIdHook SetLastInterfaceIdHook(GSLastInterfaceIdHook hook) {
    const GSLastInterfaceIdHook previous = g_lastInterfaceId;
    g_lastInterfaceId = hook;
    return previous;
}

// Resets gApp alone: the hooks and held instance locks remain, and no window is destroyed.
void ResetAppGlobals() { gApp = GSAppGlobals{}; }

// ---- entry -------------------------------------------------------------------------------

int WinMain(HINSTANCE instance, HINSTANCE, const char* commandLine, int) {
    if (instance == nullptr) {
        if (g_hooks.fatalErrorBox) g_hooks.fatalErrorBox();
        return gApp.exitCode;
    }
    gApp.instance = instance;
    // The layer keeps no start-up information: a program is started normally.
    gApp.showMode = SW_SHOWNORMAL;
    GetModuleFileNameA(nullptr, gApp.programPath, GSAPP_PATH_SIZE);
    // A path that fills the buffer may be cut off without a terminator, so one is forced.
    gApp.programPath[GSAPP_PATH_SIZE - 1] = '\0';
    // Cuts the file name off, so programPath holds the directory from here on: C:\game\play.exe
    // becomes C:\game. This has to happen before the path is made the current directory.
    if (char* slash = StrFindLastChar(gApp.programPath, '\\')) StrCopy(slash, "");
    SetCurrentDir(gApp.programPath);
    SplitCommandLine(commandLine);
    if (g_hooks.gameMain) g_hooks.gameMain();
    // The window may be gone already, in which case WM_DESTROY has cleared mainWindow. It is
    // destroyed before the game's shutdown hook runs.
    if (gApp.mainWindow) DestroyWindow(gApp.mainWindow);
    if (g_hooks.shutdownGame) g_hooks.shutdownGame();
    // PumpMessages stores the code of WM_QUIT here.
    return gApp.exitCode;
}

// ---- the pump ------------------------------------------------------------------------------

bool PumpMessages(i32 ms, bool pauseWhenInactive) {
    // The frame drawn since the previous call goes to the host.
    layer::PresentToHost();
    const u32 start = timeGetTime();
    u32 deadline;
    if (ms >= 0) {
        // Zero or more counts from the start of this call.
        deadline = start + static_cast<u32>(ms);
    } else {
        // A negative ms counts from the end of the previous call, so the time spent drawing is
        // part of the interval: with -40 and a previous end at 1000 the deadline is 1040, however
        // long the frame took. Negating as unsigned also works for the lowest i32.
        const u32 wait = 0u - static_cast<u32>(ms);
        deadline = gApp.pumpDeadlineSet ? gApp.pumpDeadline + wait : start + wait;
    }

    MSG msg{};
    bool quit = false;
    for (;;) {
        // Waiting messages are handled before the pause and the clock are looked at, so a call
        // with ms 0 still empties the queue.
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                quit = true;
                break;
            }
            DispatchOne(&msg);
            continue;
        }
        // GetActiveWindow gives null when none of this thread's windows is active, that is, when
        // the user works in another program.
        if (pauseWhenInactive && gApp.mainWindow && (GetActiveWindow() == nullptr || IsIconic(gApp.mainWindow))) {
            StopAllMovies();
            SoundStop(-1);
            SoundPause(-1, 1);
            gApp.paused = true;
            // Blocks until a message arrives, so an inactive program uses no processor time and
            // the deadline does not count meanwhile. It returns 0 for WM_QUIT.
            if (GetMessageA(&msg, nullptr, 0, 0) == 0) {
                quit = true;
                break;
            }
            DispatchOne(&msg);
            continue;
        }
        // Reached on the first pass after the program is active again. The wait cursor shows while
        // the sound resumes, then the cursor from before is set again.
        if (gApp.paused) {
            const i32 cursor = SetMouseCursor(GSCURSOR_QUERY, GSCURSOR_APPLY);
            SetMouseCursor(GSCURSOR_WAIT, GSCURSOR_APPLY);
            SoundPause(-1, 0);
            gApp.paused = false;
            SetMouseCursor(cursor, GSCURSOR_APPLY);
        }
        const u32 now = timeGetTime();
        // The signed difference keeps working when the clock wraps.
        const i32 left = static_cast<i32>(deadline - now);
        // Example: with the deadline at 5 and the clock at 0xFFFFFFFB, 10 ms are left.
        if (left <= 0) break;
        // Sleeps until input arrives or the rest of the time is over; the loop then checks both
        // again.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left), QS_ALLINPUT);
    }
    // Both ways of leaving with quit set break at once, so msg still holds WM_QUIT.
    if (quit) gApp.exitCode = static_cast<i32>(msg.wParam);
    if (gCursor.requested) {
        SetMouseCursor(gCursor.pendingCode, GSCURSOR_APPLY);
        gCursor.pendingCode = 0;
    }
    // Despite its name this holds the end of this call, the base from which the next negative ms
    // counts.
    gApp.pumpDeadline = timeGetTime();
    gApp.pumpDeadlineSet = true;
    // False as well when the main window is gone although WM_QUIT has not been seen yet, so a loop
    // on this result ends in both cases.
    return gApp.mainWindow != nullptr && !quit;
}

i32 CheckPreviousInstance(const char* name) {
    if (name) {
        // The name also becomes the class name of the next main window, which is how FindWindowA
        // below can find it from a later start.
        StrNCopy(gApp.classNameOverride, name, GSAPP_PATH_SIZE - 1);
        gApp.classNameOverride[GSAPP_PATH_SIZE - 1] = '\0';
    } else {
        name = "Gearset";
    }
    // The lock comes first because it works even when the other instance has no window to find.
    if (!TakeInstanceLock(name)) return 1;
    HWND found = FindWindowA(name, nullptr);
    if (!found) return 0;
    // When the instance has a dialog open, that pop-up has to come forward and not the window it
    // blocks; without one GetLastActivePopup returns the window itself.
    HWND popup = GetLastActivePopup(found);
    BringWindowToTop(found);
    if (popup && IsIconic(popup))
        ShowWindow(popup, SW_RESTORE);
    else
        SetForegroundWindow(popup ? popup : found);
    return 1;
}

// ---- windows -------------------------------------------------------------------------------

HWND GSWindow::CreateParent(const char* title, WNDPROC procedure, DWORD style, i32 x, i32 y, i32 width,
                            i32 height) {
    // gApp.mainWindow is the parent of the child windows and decides when the program ends, so a
    // second one is refused.
    if (gApp.mainWindow) {
        FailureReport("GSWindow::CreateParent : the main window exists already");
        return nullptr;
    }
    if (!procedure) procedure = &GSWindow::ParentWindowProc;
    // The bits that are forced further down are taken out first, so a caller who passes 0 or
    // nothing but those bits still gets the default style.
    style &= ~0x06001000u;
    if (style == 0) style = 0x10FF0000u;
    // A maximise or minimise bit in the style replaces the show mode that ShowWindow uses at the
    // end.
    if (style & WS_MAXIMIZE) gApp.showMode = SW_SHOWMAXIMIZED;
    if (style & WS_MINIMIZE) gApp.showMode = SW_MINIMIZE;
    style |= 0x06001000u;

    // width and height mean the client area, 0 standing for the screen's size; caption and frame
    // are added around it. With a caption of 20 and a frame of 4, 640 x 480 at (100, 100) becomes
    // 648 x 508 at (96, 76).
    i32 w = width ? width : GetSystemMetrics(SM_CXSCREEN);
    i32 h = height ? height : GetSystemMetrics(SM_CYSCREEN);
    // WS_CAPTION consists of two bits, the border and the dialog frame, so it is compared as a
    // whole; a plain bit test would also accept a window with just a border.
    if ((style & WS_CAPTION) == WS_CAPTION) {
        const i32 caption = GetSystemMetrics(SM_CYCAPTION);
        h += caption;
        Shift(&y, caption);
    }
    i32 fx = 0;
    i32 fy = 0;
    // The order matters: a window with a caption has the bits of the later cases too, and the
    // first match decides the frame's thickness.
    if (style & WS_THICKFRAME) {
        fx = GetSystemMetrics(SM_CXFRAME);
        fy = GetSystemMetrics(SM_CYFRAME);
    } else if (style & WS_DLGFRAME) {
        fx = GetSystemMetrics(SM_CXDLGFRAME);
        fy = GetSystemMetrics(SM_CYDLGFRAME);
    } else if (style & WS_BORDER) {
        fx = GetSystemMetrics(SM_CXBORDER);
        fy = GetSystemMetrics(SM_CYBORDER);
    }
    w += 2 * fx;
    h += 2 * fy;
    Shift(&x, fx);
    Shift(&y, fy);
    // A menu resource would add the height of its menu bar here; windows of
    // the platform never show a Windows menu bar (the program draws its own
    // menus), so there is none to measure.

    if (x == GSWINDOW_CENTRE) x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2;
    // Done after the frame is added so that the outer window is centred: a height of 508 on a
    // screen of 1080 gives y 286.
    if (y == GSWINDOW_CENTRE) y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;

    char className[GSAPP_PATH_SIZE];
    // The override serves one window and is then cleared, so a later main window gets a name of
    // its own.
    if (gApp.classNameOverride[0]) {
        StrCopy(className, gApp.classNameOverride);
        gApp.classNameOverride[0] = '\0';
    } else {
        // Built from the procedure's address, so windows with the same procedure share a class and
        // different procedures cannot collide.
        std::snprintf(className, sizeof className, "Palmek%p", reinterpret_cast<void*>(procedure));
    }
    WNDCLASSA wc{};
    wc.style = gApp.classStyle;
    wc.lpfnWndProc = procedure;
    wc.hInstance = gApp.instance;
    wc.hIcon = LoadIconA(gApp.instance, gApp.mainIcon);
    wc.hCursor = gCursor.applied ? gCursor.applied : LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = gApp.background;
    wc.lpszMenuName = gApp.menuName;
    wc.lpszClassName = className;
    // Registration also fails when the class exists already. That is expected for later windows,
    // so a failure is reported just for the first one; otherwise CreateWindowExA decides.
    if (!RegisterClassA(&wc) && gApp.firstRegistration) {
        FailureReport("GSWindow::CreateParent : unable to register the class %s", className);
        return nullptr;
    }
    gApp.firstRegistration = false;

    HWND window = CreateWindowExA(0, className, title ? title : "", style, x, y, w, h, nullptr, nullptr,
                                  gApp.instance, nullptr);
    if (!window) return nullptr;
    // Set after creation, so messages sent during CreateWindowExA still find no main window.
    gApp.mainWindow = window;
    gApp.accelerators = gApp.acceleratorName ? LoadAcceleratorsA(gApp.instance, gApp.acceleratorName) : nullptr;
    // An empty range hides the scroll bar; OnSize sets real ranges once a buffer is bound.
    SetScrollRange(window, SB_HORZ, 0, 0, FALSE);
    SetScrollRange(window, SB_VERT, 0, 0, FALSE);
    ShowWindow(window, gApp.showMode);
    return window;
}

HWND GSWindow::CreateChild(const char* title, WNDPROC procedure, DWORD style, i32 x, i32 y, i32 width,
                           i32 height) {
    if (!gApp.mainWindow) {
        FailureReport("GSWindow::CreateChild : there is no main window");
        return nullptr;
    }
    if (!procedure) procedure = &GSWindow::ChildWindowProc;
    // WS_POPUP is the top bit, so a style that has it is negative as a signed number.
    const bool popup = static_cast<i32>(style) < 0;
    // The mask clears exactly the bits that the two forced values below can set, so popup alone
    // decides between them.
    DWORD s = style & 0x39FFEFFFu;
    if (s == 0) s = 0x10C80000u;
    s |= popup ? 0x86001000u : 0x46001000u;

    RECT rc{0, 0, width, height};
    // Turns the wanted client area into the outer rectangle. left and top come out negative or 0,
    // so adding them moves the window outwards: client x 50 with left -4 puts the frame at 46.
    AdjustWindowRect(&rc, s, FALSE);
    const i32 outerW = rc.right - rc.left;
    const i32 outerH = rc.bottom - rc.top;
    i32 ox = x + rc.left;
    i32 oy = y + rc.top;
    if (x == GSWINDOW_CENTRE || y == GSWINDOW_CENTRE) {
        RECT client{};
        GetClientRect(gApp.mainWindow, &client);
        POINT origin{0, 0};
        // A pop-up is placed in screen coordinates.
        if (popup) ClientToScreen(gApp.mainWindow, &origin);
        // The client rectangle starts at 0, so right is its width: an outer width of 300 in a
        // client of 800 gives an offset of 250.
        if (x == GSWINDOW_CENTRE) ox = origin.x + (client.right - outerW) / 2;
        if (y == GSWINDOW_CENTRE) oy = origin.y + (client.bottom - outerH) / 2;
    }

    char className[64];
    std::snprintf(className, sizeof className, "Palmek%p", reinterpret_cast<void*>(procedure));
    WNDCLASSA wc{};
    wc.style = gApp.classStyle;
    wc.lpfnWndProc = procedure;
    wc.hInstance = gApp.instance;
    wc.hIcon = LoadIconA(gApp.instance, gApp.childIcon);
    wc.hCursor = gCursor.applied ? gCursor.applied : LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = gApp.background;
    wc.lpszClassName = className;
    RegisterClassA(&wc);  // a class registered before stays

    HWND window = CreateWindowExA(0, className, title ? title : "", s, ox, oy, outerW, outerH, gApp.mainWindow,
                                  nullptr, gApp.instance, nullptr);
    if (!window) return nullptr;
    SetScrollRange(window, SB_HORZ, 0, 0, FALSE);
    SetScrollRange(window, SB_VERT, 0, 0, FALSE);
    // Windows does not activate child windows by itself, so the frame is told to draw itself as
    // active.
    SendMessageA(window, WM_NCACTIVATE, 1, 0);
    BringWindowToTop(window);
    if (s & WS_VISIBLE) ShowWindow(window, SW_SHOWNORMAL);
    return window;
}

// The buffers are detached here as well as in WM_DESTROY, because a window with its own procedure
// might not do it, and a buffer must not keep the handle of a destroyed window.
i32 GSWindow::Destroy(HWND window) {
    DetachBuffers(window);
    if (window) DestroyWindow(window);
    return 0;
}

// Messages that return are finished here; those that break go on to DefWindowProcA. Painting goes
// to the buffers and input to ProcessInputMessage, and child windows come through ChildWindowProc
// with the same rules.
LRESULT GSWindow::ParentWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_DESTROY: {
            DetachBuffers(window);
            // Losing the main window ends the program: the quit message makes PumpMessages return
            // false, and mainWindow is cleared so that nobody uses the dead handle.
            if (window == gApp.mainWindow) {
                PostQuitMessage(0);
                gApp.mainWindow = nullptr;
                return 0;
            }
            if (gApp.dialogWindow == window) gApp.dialogWindow = nullptr;
            // When another window goes, the next one in the window order comes forward with its
            // palette.
            if (HWND next = GetWindow(window, GW_HWNDNEXT)) {
                BringWindowToTop(next);
                if (GSBuffer* b = FindWinBuffer(next)) b->RealizePalette(0);
            }
            return 0;
        }
        case WM_SIZE:
            if (OnSize(window, wParam, lParam)) return 0;
            break;
        case WM_PAINT: PaintBuffers(window); return 0;
        case WM_ACTIVATEAPP:
            // Windows sends WM_ACTIVATEAPP to top-level windows, so the children are told with
            // WM_ACTIVATE, which ChildWindowProc uses to redraw their frames.
            for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
                SendMessageA(c, WM_ACTIVATE, wParam, lParam);
            // Leaving stops movies and sounds and pauses the sound system. Coming back lifts just
            // the pause; what was stopped is not started again here.
            if (!wParam) {
                StopAllMovies();
                SoundStop(-1);
                SoundPause(-1, 1);
            } else {
                SoundPause(-1, 0);
            }
            break;
        case WM_SETCURSOR:
            // While a dialog is open it handles the cursor even when the mouse is over this
            // window.
            if (gApp.openDialog) return DialogProc(gApp.openDialog, message, wParam, lParam);
            return ProcessInputMessage(window, message, wParam, lParam);
        case WM_GETMINMAXINFO:
            if (OnGetMinMaxInfo(window, reinterpret_cast<MINMAXINFO*>(lParam))) return 0;
            break;
        case WM_NCHITTEST: {
            const LRESULT hit = DefWindowProcA(window, message, wParam, lParam);
            // Without a system menu there is no close box to press, so that spot is reported as
            // empty.
            if (hit == HTCLOSE && !(GetWindowLongA(window, GWL_STYLE) & WS_SYSMENU)) return HTNOWHERE;
            return hit;
        }
        case WM_NCMOUSEMOVE:
        case WM_NCLBUTTONUP:
        case WM_NCRBUTTONUP:
        case WM_NCMBUTTONUP:
            ProcessInputMessage(window, message, wParam, lParam);
            break;  // the frame keeps its default handling
        case WM_NCLBUTTONDOWN:
        case WM_NCLBUTTONDBLCLK:
        case WM_NCRBUTTONDOWN:
        case WM_NCRBUTTONDBLCLK:
        case WM_NCMBUTTONDOWN:
        case WM_NCMBUTTONDBLCLK:
            BringWindowToTop(window);
            if (GSBuffer* b = FindWinBuffer(window)) b->RealizePalette(0);
            ProcessInputMessage(window, message, wParam, lParam);
            break;  // the frame keeps its default handling (close box, caption)
        case WM_MOUSEMOVE:
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_CHAR:
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
        case WM_SYSCHAR: return ProcessInputMessage(window, message, wParam, lParam);
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK:
            // The window comes forward and realises its palette before the press is passed on.
            BringWindowToTop(window);
            if (GSBuffer* b = FindWinBuffer(window)) b->RealizePalette(0);
            return ProcessInputMessage(window, message, wParam, lParam);
        case WM_COMMAND:
            // The hook's answer is ignored for commands. The game gets the whole wParam, so the
            // notification code in its high word is included.
            EditHook(window, message, wParam, lParam);
            if (g_hooks.executeCommand) g_hooks.executeCommand(wParam);
            return 0;
        case WM_CTLCOLOREDIT:
            // A nonzero answer is the brush for the edit field's background; 0 leaves the colours
            // to Windows.
            if (const LRESULT r = EditHook(window, message, wParam, lParam)) return r;
            break;
        case WM_SYSCOMMAND:
            // Windows uses the low four bits of the command itself, so they are masked off before
            // comparing.
            if ((wParam & 0xFFF0) == SC_MAXIMIZE) {
                if (GSBuffer* b = FindWinBuffer(window); b && !(b->drawFlags & GSBUF_SCALE)) {
                    i32 cw = 0;
                    i32 ch = 0;
                    ClientSize(window, &cw, &ch);
                    // Maximising is ignored when the client area already shows the whole buffer. A
                    // scaled buffer does not get here, since it can fill any size.
                    if (cw >= b->width && ch >= b->height) return 0;
                }
            }
            break;
        case WM_HSCROLL:
        case WM_VSCROLL: {
            const bool horizontal = message == WM_HSCROLL;
            i32 cw = 0;
            i32 ch = 0;
            ClientSize(window, &cw, &ch);
            const i32 page = horizontal ? cw : ch;
            const u32 rel = horizontal ? GSSCROLL_REL_X : GSSCROLL_REL_Y;
            const u32 abs = horizontal ? GSSCROLL_ABS_X : GSSCROLL_ABS_Y;
            i32 amount = 0;
            u32 mode = 0;
            // The codes for left and right have the same values as those for up and down, so one
            // switch serves both bars.
            switch (LOWORD(wParam)) {
                case SB_LINEUP: mode = rel; amount = -16; break;
                case SB_LINEDOWN: mode = rel; amount = 16; break;
                case SB_PAGEUP: mode = rel; amount = -page; break;
                case SB_PAGEDOWN: mode = rel; amount = page; break;
                case SB_THUMBPOSITION:
                case SB_THUMBTRACK: mode = abs; amount = HIWORD(wParam); break;
                case SB_TOP: mode = abs; amount = 0; break;
                // Far beyond the usual limit on purpose; ScrollView clamps it to the end of the
                // range.
                case SB_BOTTOM: mode = abs; amount = 777777; break;
                default: break;
            }
            // mode stays 0 for the end-of-scroll notice, which then moves nothing.
            if (mode) ScrollView(window, mode, horizontal ? amount : 0, horizontal ? 0 : amount);
            return 0;
        }
        case WM_ENTERIDLE:
            // wParam 0 means that a dialog is idle, and lParam is that dialog. The message is
            // posted on to it so that DialogProc can run its next frame.
            if (wParam == 0 && reinterpret_cast<HWND>(lParam) != window)
                PostMessageA(reinterpret_cast<HWND>(lParam), WM_ENTERIDLE, wParam, lParam);
            return 0;
        case WM_QUERYNEWPALETTE: return RealizeOnPaletteMessage(window, false);
        case WM_PALETTECHANGED:
            // The window's own palette change must be ignored: realising again in answer to it
            // could set off the same message without end.
            if (reinterpret_cast<HWND>(wParam) != window) return RealizeOnPaletteMessage(window, false);
            return 0;
        case GSWM_HOTSPOT: return lParam;
        case GSWM_SCROLLVIEW:
            // lParam packs x and y as signed 16-bit values, with the mode bits in wParam.
            ScrollView(window, static_cast<u32>(wParam), GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            return 0;
        case GSWM_DIALOG:
            return gApp.dialogWindow ? SendMessageA(gApp.dialogWindow, GSWM_DIALOG, wParam, lParam) : 0;
        default: break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT GSWindow::ChildWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ACTIVATE) {
        // Draws the frame as active or inactive, since Windows does not do this for a child
        // window.
        SendMessageA(window, WM_NCACTIVATE, wParam == 1 ? 1 : 0, 0);
        return DefWindowProcA(window, message, wParam, lParam);
    }
    return ParentWindowProc(window, message, wParam, lParam);
}

// Works out the new origin from mode and x, y, clamps it, updates both bars and then moves the
// child windows and repaints. Without a window buffer nothing happens.
void GSWindow::ScrollView(HWND window, u32 mode, i32 x, i32 y) {
    GSBuffer* b = FindWinBuffer(window);
    if (!b) return;
    i32 cw = 0;
    i32 ch = 0;
    ClientSize(window, &cw, &ch);
    // The furthest origin is the part of the buffer that does not fit: 800 in a client of 640
    // gives 160.
    i32 limitX = b->width - cw;
    i32 limitY = b->height - ch;
    // OnSize has just set the ranges with its own allowance for the bars; computing them again
    // from the client size could give other limits.
    if (mode & GSSCROLL_RANGES) {
        int lo = 0;
        int hi = 0;
        GetScrollRange(window, SB_HORZ, &lo, &hi);
        limitX = hi;
        GetScrollRange(window, SB_VERT, &lo, &hi);
        limitY = hi;
    }
    i32 dx = 0;
    i32 dy = 0;
    if (mode & GSSCROLL_REL_X) dx = x;
    // An absolute position is turned into a distance and, when both bits are set, wins over the
    // relative one.
    if (mode & GSSCROLL_ABS_X) dx = x - b->originX;
    if (mode & GSSCROLL_REL_Y) dy = y;
    if (mode & GSSCROLL_ABS_Y) dy = y - b->originY;

    // A client area larger than the buffer gives a negative limit, which std::clamp must not
    // receive.
    limitX = std::max(limitX, 0);
    limitY = std::max(limitY, 0);
    SetScrollRange(window, SB_HORZ, 0, limitX, FALSE);
    const i32 nx = std::clamp(b->originX + dx, 0, limitX);
    SetScrollRange(window, SB_VERT, 0, limitY, FALSE);
    const i32 ny = std::clamp(b->originY + dy, 0, limitY);
    // Takes the distance really moved: from 150 a step of 16 ends at the limit of 160, so the
    // children must move by 10.
    dx = nx - b->originX;
    dy = ny - b->originY;
    b->SetOrigin(nx, ny);
    SetScrollPos(window, SB_HORZ, nx, dx != 0);
    SetScrollPos(window, SB_VERT, ny, dy != 0);
    if (dx == 0 && dy == 0) return;
    // Child windows do not follow the buffer's origin, so they are moved the opposite way to stay
    // over the same part of the picture.
    for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        RECT r{};
        GetWindowRect(c, &r);
        // GetWindowRect gives screen coordinates, but a child is placed relative to its parent's
        // client area.
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
        SetWindowPos(c, nullptr, r.left - dx, r.top - dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    InvalidateRect(window, nullptr, FALSE);
    // Paints at once instead of waiting for the queue to run empty, so the picture keeps up with
    // the dragged bar.
    UpdateWindow(window);
}

bool GSWindow::OnSize(HWND window, WPARAM wParam, LPARAM lParam) {
    if (wParam != SIZE_RESTORED && wParam != SIZE_MAXIMIZED) return false;
    GSBuffer* b = FindWinBuffer(window);
    if (!b) return false;
    // A scaled buffer has no bars to set; its whole area is redrawn, and false leaves the rest to
    // the default handling.
    if (b->drawFlags & GSBUF_SCALE) {
        const GSRect whole{0, 0, b->width, b->height};
        b->Update(&whole);
        return false;
    }
    gApp.clientWidth = LOWORD(static_cast<ULONG_PTR>(lParam));
    gApp.clientHeight = HIWORD(static_cast<ULONG_PTR>(lParam));
    // Ranges never go below 0: a negative range would show a bar that the
    // next clamp hides again, sizing the window back and forth.
    if (gApp.sizeReentry) {
        // Reached when SetScrollRange below shows or hides a bar and Windows sends WM_SIZE from
        // inside that call. Setting the ranges and returning keeps the nested call from starting
        // the whole calculation again.
        SetScrollRange(window, SB_HORZ, 0, std::max(b->width - gApp.clientWidth, 0), FALSE);
        SetScrollRange(window, SB_VERT, 0, std::max(b->height - gApp.clientHeight, 0), FALSE);
        return true;
    }
    i32 cw = gApp.clientWidth;
    i32 ch = gApp.clientHeight;
    // At most two passes: the second works with the client size that the first one's bars left,
    // and a stable size ends the loop early.
    for (int pass = 0; pass < 2; ++pass) {
        i32 w = cw;
        i32 h = ch;
        const LONG_PTR style = GetWindowLongA(window, GWL_STYLE);
        // Each bar takes room that can make the other seem necessary. With a buffer 640 wide, a
        // client of 624 and a vertical bar of 17, 641 is enough without that bar, so the
        // horizontal range becomes 0 instead of 16.
        if ((style & WS_VSCROLL) && w + GetSystemMetrics(SM_CXVSCROLL) >= b->width) w = b->width;
        if ((style & WS_HSCROLL) && h + GetSystemMetrics(SM_CYHSCROLL) >= b->height) h = b->height;
        // Marks the call so that a WM_SIZE sent from within it takes the short way above.
        ++gApp.sizeReentry;
        SetScrollRange(window, SB_HORZ, 0, std::max(b->width - w, 0), FALSE);
        --gApp.sizeReentry;
        ++gApp.sizeReentry;
        SetScrollRange(window, SB_VERT, 0, std::max(b->height - h, 0), FALSE);
        --gApp.sizeReentry;
        // Showing or hiding a bar resizes the client area meanwhile; the range
        // set after that must not stay computed from the old size.
        i32 nw = 0;
        i32 nh = 0;
        ClientSize(window, &nw, &nh);
        if (nw == cw && nh == ch) break;
        cw = nw;
        ch = nh;
    }
    // Scrolling to the present origin clamps it to the new ranges, which matters when the window
    // has grown.
    ScrollView(window, GSSCROLL_ABS_X | GSSCROLL_ABS_Y | GSSCROLL_RANGES, b->originX, b->originY);
    // A maximised child is turned back into a normal window that keeps its maximised size, so it
    // can still be moved and resized.
    if (wParam == SIZE_MAXIMIZED && gApp.mainWindow && GetParent(window) == gApp.mainWindow) {
        WINDOWPLACEMENT wp{};
        wp.length = sizeof wp;
        GetWindowPlacement(window, &wp);
        RECT r{};
        GetWindowRect(window, &r);
        wp.showCmd = SW_SHOWNORMAL;
        wp.rcNormalPosition.right = wp.rcNormalPosition.left + (r.right - r.left);
        wp.rcNormalPosition.bottom = wp.rcNormalPosition.top + (r.bottom - r.top);
        SetWindowPlacement(window, &wp);
    }
    return true;
}

bool GSWindow::OnGetMinMaxInfo(HWND window, MINMAXINFO* info) {
    GSBuffer* b = FindWinBuffer(window);
    if (!b || !info || (b->drawFlags & GSBUF_SCALE)) return false;
    const LONG_PTR style = GetWindowLongA(window, GWL_STYLE);
    // A window may not be pulled larger than its buffer plus the frame, as there would be nothing
    // to show beyond it.
    i32 w = b->width + 2 * GetSystemMetrics(SM_CXFRAME);
    i32 h = b->height + 2 * GetSystemMetrics(SM_CYFRAME);
    if ((style & WS_CAPTION) == WS_CAPTION) h += GetSystemMetrics(SM_CYCAPTION);
    // A top-level window with a Windows menu bar would add it and a border;
    // windows of the platform have none.
    info->ptMaxTrackSize.x = w;
    info->ptMaxTrackSize.y = h - 1;
    if (gApp.mainWindow && GetParent(window) == gApp.mainWindow) {
        WINDOWPLACEMENT wp{};
        wp.length = sizeof wp;
        GetWindowPlacement(window, &wp);
        // A maximised child keeps its normal top left corner and so grows in place.
        info->ptMaxPosition.x = wp.rcNormalPosition.left;
        info->ptMaxPosition.y = wp.rcNormalPosition.top;
    }
    return true;
}

// Converts through screen coordinates, so the frame of the window is taken into account. A window
// without a parent is reported at (0, 0).
bool GSWindow::GetClientRectInParent(HWND window, GSRect* rect) {
    if (!window || !rect) return false;
    RECT rc{};
    if (!GetClientRect(window, &rc)) return false;
    POINT p{0, 0};
    if (HWND parent = GetParent(window)) {
        ClientToScreen(window, &p);
        ScreenToClient(parent, &p);
    }
    *rect = GSRect{p.x, p.y, rc.right - rc.left, rc.bottom - rc.top};
    return true;
}

// ---- library dialogs ---------------------------------------------------------------------

namespace {

// The old procedure is stored before the new one is set, so the first message can already find it.
// Call it once per window: a second call would store GearsetDefaultDialogProc as its own
// predecessor, and it would call itself without end.
void Subclass(HWND window) {
    SetPropA(window, kDialogProcProp, reinterpret_cast<HANDLE>(GetWindowLongA(window, GWL_WNDPROC)));
    SetWindowLongA(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&GearsetDefaultDialogProc));
}

// A dialog procedure returns whether it handled the message; the value for the sender has to be
// put in DWL_MSGRESULT.
LONG_PTR Answer(HWND dialog, LONG_PTR result) {
    SetWindowLongA(dialog, DWL_MSGRESULT, result);
    return TRUE;
}

// Covers two ranges, mouse messages in the client area and those on the frame.
bool IsMouseMessage(UINT m) {
    return (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK);
}

}  // namespace

LONG_PTR GSWindow::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            SetFocus(dialog);
            Subclass(dialog);
            // A dialog without controls has nothing that can hold the keyboard focus, so it gets a
            // child of one pixel. The child is subclassed too, so that its keys reach
            // ProcessInputMessage.
            if (!GetWindow(dialog, GW_CHILD)) {
                HWND stub = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 1, 1, dialog, nullptr,
                                            gApp.instance, nullptr);
                if (stub) {
                    Subclass(stub);
                    SetPropA(dialog, kStubProp, stub);
                }
                // Posted rather than sent, so it arrives after the set-up;
                // GearsetDefaultDialogProc then gives the focus to the small child.
                PostMessageA(dialog, WM_ACTIVATE, WA_ACTIVE, 0);
            }
            // openDialog runs from here to WM_DESTROY and receives the cursor messages of the
            // parent, while dialogWindow is set on activation and gets messages first in
            // DispatchOne.
            gApp.openDialog = dialog;
            return 1;
        }
        case WM_ENTERIDLE: {
            if (wParam != 0) return 0;
            HWND target = reinterpret_cast<HWND>(lParam);
            if (target == dialog) {
                const u32 now = timeGetTime();
                // Limits the dialog to one frame per 50 ms, about 20 a second, however often it is
                // idle. The signed difference keeps working when the clock wraps.
                if (static_cast<i32>(now - gApp.dialogFrameDeadline) >= 0) {
                    gApp.dialogFrameDeadline = now + 50;
                    // The input is latched before the frame message is sent, so the hotspots work
                    // with the current state.
                    LatchInput();
                    SendMessageA(dialog, GSWM_DIALOGFRAME, 0, 0);
                }
            } else if (target) {
                // The idle dialog is another one, so the message is passed on to it.
                PostMessageA(target, WM_ENTERIDLE, wParam, lParam);
            }
            return 0;
        }
        case GSWM_DIALOGFRAME: {
            GSBuffer* b = FindWinBuffer(dialog);
            if (b) {
                // Hotspots are processed even while the dialog is hidden; just the drawing waits
                // until it is visible.
                ProcessHotspots(g_lastInterfaceId ? g_lastInterfaceId() : 0);
                if (IsWindowVisible(dialog)) {
                    DrawHotspots(0, 0);
                    if (b->dirty) {
                        // Cleared after the flush, so the next frame does not draw the same areas
                        // again.
                        b->dirty->Flush(b);
                        b->dirty->Clear();
                    }
                }
            }
            // The modal loop does not pass through the pump: the frame goes to
            // the host from here.
            layer::PresentToHost();
            return Answer(dialog, 0);
        }
        case WM_SYSKEYDOWN:
            // Bit 29 is set while Alt is held. Without Alt this message comes when no window has
            // the focus, and then Return and Escape must still close the dialog, with the results
            // 1 and 2.
            if (!(lParam & (LPARAM{1} << 29)) && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
                SendMessageA(dialog, GSWM_HOTSPOT, wParam == VK_RETURN ? 1 : 2, 0);
                return 1;
            }
            ProcessInputMessage(dialog, message, wParam, lParam);
            return 0;
        // Asks for all keys, so that arrows, Tab and Return come to the dialog instead of moving
        // between controls.
        case WM_GETDLGCODE: return Answer(dialog, DLGC_WANTALLKEYS);
        case WM_SETCURSOR: {
            ProcessInputMessage(dialog, message, wParam, lParam);
            // lParam of WM_SETCURSOR holds the mouse message in its high word and the hit code in
            // its low word; the code can be negative and so is read as signed.
            const UINT mouse = HIWORD(static_cast<ULONG_PTR>(lParam));
            const i32 hit = static_cast<SHORT>(LOWORD(static_cast<ULONG_PTR>(lParam)));
            // The message carries no position, so the cursor is looked up, converted to client
            // coordinates and passed on as a mouse message.
            if (mouse == WM_MOUSEMOVE || hit < 1) {
                POINT p{};
                GetCursorPos(&p);
                ScreenToClient(dialog, &p);
                ProcessInputMessage(dialog, mouse, 0, MAKELPARAM(p.x, p.y));
            }
            return 0;
        }
        case WM_DESTROY: {
            DetachBuffers(dialog);
            if (gApp.dialogWindow == dialog) gApp.dialogWindow = nullptr;
            if (gApp.openDialog == dialog) gApp.openDialog = nullptr;
            HWND parent = GetParent(dialog);
            // Brings forward the topmost window under the same parent, or the parent itself when
            // there is none.
            HWND top = parent ? GetTopWindow(parent) : nullptr;
            if (!top) top = parent;
            if (top) BringWindowToTop(top);
            // The first window that has a palette of its own realises it, and the search ends
            // there.
            for (HWND w = top; w; w = GetWindow(w, GW_HWNDNEXT)) {
                GSBuffer* b = FindWinBuffer(w);
                if (b && b->palette) {
                    b->RealizePalette(0);
                    break;
                }
            }
            return 0;
        }
        case WM_ACTIVATE: gApp.dialogWindow = dialog; return 0;
        case WM_PAINT: PaintBuffers(dialog); return 1;
        case WM_CLOSE:
            // Without a system menu the dialog offers no close box, so it ignores the request.
            if (GetWindowLongA(dialog, GWL_STYLE) & WS_SYSMENU) {
                EndDialog(dialog, static_cast<LONG_PTR>(wParam));
                return 1;
            }
            return 0;
        // Reports the background as erased, so it is not wiped before the buffers paint over it.
        case WM_ERASEBKGND: return Answer(dialog, 1);
        case GSWM_HOTSPOT:
            // wParam becomes the result of the dialog and lParam goes back to the sender.
            EndDialog(dialog, static_cast<LONG_PTR>(wParam));
            return Answer(dialog, lParam);
        case WM_QUERYNEWPALETTE: return Answer(dialog, RealizeOnPaletteMessage(dialog, true));
        case WM_PALETTECHANGED:
            if (reinterpret_cast<HWND>(wParam) != dialog) return Answer(dialog, RealizeOnPaletteMessage(dialog, true));
            return 0;
        case WM_COMMAND:
        // Returned directly and not through Answer, because for the colour message Windows takes
        // the procedure's own return value as the brush.
        case WM_CTLCOLOREDIT: return EditHook(dialog, message, wParam, lParam);
        default: break;
    }
    if (IsKeyMessage(message) || IsMouseMessage(message)) {
        ProcessInputMessage(dialog, message, wParam, lParam);
        return 0;
    }
    return 0;
}

// Stands in front of the original procedure of a dialog and of its one-pixel child. It takes the
// keys for the game's input and hands on what it does not finish itself.
LRESULT GearsetDefaultDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ACTIVATE:
            // The property is missing in dialogs with controls and in the child itself, so their
            // focus is left alone.
            if (HWND stub = static_cast<HWND>(GetPropA(window, kStubProp))) SetFocus(stub);
            break;
        case WM_SETFOCUS:
            if (wParam == 0) return 0;
            break;
        case WM_ACTIVATEAPP: GSWindow::ParentWindowProc(window, message, wParam, lParam); break;
        // Returned directly: this is a window procedure, not a dialog procedure, so DWL_MSGRESULT
        // plays no part.
        case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_WANTALLKEYS;
        default:
            // The two ranges leave out WM_DEADCHAR, which lies between them. Keys taken here do
            // not reach the original procedure.
            if ((message >= WM_KEYDOWN && message <= WM_CHAR) || (message >= WM_SYSKEYDOWN && message <= WM_SYSCHAR))
                return ProcessInputMessage(window, message, wParam, lParam);
            break;
    }
    WNDPROC previous = reinterpret_cast<WNDPROC>(GetPropA(window, kDialogProcProp));
    if (!previous) return DefWindowProcA(window, message, wParam, lParam);
    // A procedure obtained from GetWindowLongA may be a handle rather than a plain address, so it
    // must be called through CallWindowProcA.
    return CallWindowProcA(previous, window, message, wParam, lParam);
}
