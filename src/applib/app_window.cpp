// Making, sizing and scrolling the main window and its child windows, and
// the window buffers' painting and palette handling that the window and
// dialog procedures share.
#include "applib/app.h"

#include <algorithm>
#include <cstdio>

#include "base/strings.h"
#include "applib/app_internal.h"
#include "applib/failreport.h"
#include "applib/input.h"
#include "applib/winbuffer.h"

using namespace win;

namespace {

// x or y of the main window: the client position less the frame on that side.
void Shift(i32* v, i32 amount) {
    // The centring mark must stay unchanged, because CreateParent compares against it after the
    // shifts.
    if (*v != GSWINDOW_CENTRE) *v -= amount;
}

// The class name made for a procedure: the same procedure, the same class.
void ProcedureClassName(char* name, std::size_t size, WNDPROC procedure) {
    std::snprintf(name, size, "Palmek%p", reinterpret_cast<void*>(procedure));
}

// A library window class of that name for the procedure, with the icon
// resource, the library's style, background and current cursor.
WNDCLASSA LibraryClass(const char* className, WNDPROC procedure, const char* icon) {
    WNDCLASSA wc{};
    wc.style = gApp.classStyle;
    wc.lpfnWndProc = procedure;
    wc.hInstance = gApp.instance;
    wc.hIcon = LoadIconA(gApp.instance, icon);
    wc.hCursor = gCursor.applied ? gCursor.applied : LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = gApp.background;
    wc.lpszClassName = className;
    return wc;
}

void InvalidateWithChildren(HWND window) {
    // This only marks the areas; the painting follows with the windows' WM_PAINT messages.
    if (window) RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

}  // namespace

namespace gsapp {

// Every window buffer bound to the window lets it go.
void DetachBuffers(HWND window) {
    if (!window) return;
    GSBuffer* const start = GSBuffer::GetCurrent();
    GSBuffer* b = start;
    // The walk ends back at the start or at a null link. The body runs before the test, so a
    // current buffer must exist.
    do {
        // The type is tested first because only a window buffer may be cast to GSWinBuffer.
        if (b->type == GSBuffer::kWindow && b->GetWindow() == window) static_cast<GSWinBuffer*>(b)->SetWindow(nullptr);
        b = b->next;
    } while (b && b != start);
}

// Every buffer in the list gets the call, with the window to compare against. BeginPaint also
// validates the update area; without it Windows would keep sending WM_PAINT.
void PaintBuffers(HWND window) {
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(window, &ps);
    GSBuffer* const start = GSBuffer::GetCurrent();
    GSBuffer* b = start;
    do {
        b->Paint(window, dc);
        b = b->next;
    } while (b && b != start);
    EndPaint(window, &ps);
}

// Selects the library palette into the window's DC; when realising it changes
// entries, the window (and, for dialogs, the main window) is invalidated
// with its children.
LRESULT RealizeOnPaletteMessage(HWND window, bool alsoMain) {
    HDC dc = GetDC(window);
    if (!dc) return 1;
    HPALETTE old = SelectPalette(dc, gApp.palette, FALSE);
    const UINT changed = RealizePalette(dc);
    // GDI_ERROR is a very large unsigned number, so a test for more than 0 alone would take a
    // failure for a change.
    if (changed != GDI_ERROR && changed > 0) {
        InvalidateWithChildren(window);
        if (alsoMain) InvalidateWithChildren(gApp.mainWindow);
    }
    // The former palette goes back before the DC is released.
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

}  // namespace gsapp

using namespace gsapp;

// Makes the single main window and stores it in gApp. Width and height mean the client area, with
// 0 for the screen's size; frame and caption are added around it, and x and y are moved so that
// the client area lands on the given point. Returns null if a main window exists or a step fails.
HWND GSWindow::CreateParent(const char* title, WNDPROC procedure, DWORD style, i32 x, i32 y, i32 width,
                            i32 height) {
    if (gApp.mainWindow) {
        FailureReport("GSWindow::CreateParent : the main window exists already");
        return nullptr;
    }
    if (!procedure) procedure = &GSWindow::ParentWindowProc;
    // These bits are taken off so that a style holding nothing else counts as no style and gets
    // the default; they are put back for every window. A style of 0x06001000 thus becomes 0, then
    // 0x10FF0000, then 0x16FF1000.
    style &= ~0x06001000u;
    if (style == 0) style = 0x10FF0000u;
    if (style & WS_MAXIMIZE) gApp.showMode = SW_SHOWMAXIMIZED;
    // Tested last, so minimised wins when a style asks for both.
    if (style & WS_MINIMIZE) gApp.showMode = SW_MINIMIZE;
    style |= 0x06001000u;

    i32 w = width ? width : GetSystemMetrics(SM_CXSCREEN);
    i32 h = height ? height : GetSystemMetrics(SM_CYSCREEN);
    // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME. Comparing the whole value keeps a
    // window with only one of them from being given a caption's height.
    if ((style & WS_CAPTION) == WS_CAPTION) {
        const i32 caption = GetSystemMetrics(SM_CYCAPTION);
        h += caption;
        // With y at 100, a caption of 20 and a frame of 4, the window starts at 76 and is 28
        // taller than its client area.
        Shift(&y, caption);
    }
    i32 fx = 0;
    i32 fy = 0;
    // The order matters: a sizable window with a caption has all three style bits, and its thick
    // frame is the one to measure.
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
    // Centring uses the outer size, so it has to follow the additions above. On a screen 768 high,
    // a window of 628 starts at 70.
    if (y == GSWINDOW_CENTRE) y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;

    char className[GSAPP_PATH_SIZE];
    // The name from CheckPreviousInstance serves one window and is then emptied; a later main
    // window is named after its procedure.
    if (gApp.classNameOverride[0]) {
        StrCopy(className, gApp.classNameOverride);
        gApp.classNameOverride[0] = '\0';
    } else {
        ProcedureClassName(className, sizeof className, procedure);
    }
    WNDCLASSA wc = LibraryClass(className, procedure, gApp.mainIcon);
    wc.lpszMenuName = gApp.menuName;
    // A failure counts only for the first registration. When a main window is made again with the
    // same procedure, its class is still registered and the call fails harmlessly.
    if (!RegisterClassA(&wc) && gApp.firstRegistration) {
        FailureReport("GSWindow::CreateParent : unable to register the class %s", className);
        return nullptr;
    }
    gApp.firstRegistration = false;

    HWND window = CreateWindowExA(0, className, title ? title : "", style, x, y, w, h, nullptr, nullptr,
                                  gApp.instance, nullptr);
    if (!window) return nullptr;
    // Set before ShowWindow, so the messages sent while showing already find the main window.
    // Those sent during creation still see null.
    gApp.mainWindow = window;
    gApp.accelerators = gApp.acceleratorName ? LoadAcceleratorsA(gApp.instance, gApp.acceleratorName) : nullptr;
    // An empty range from 0 to 0 hides the scroll bar; OnSize sets real ranges once the window has
    // a buffer.
    SetScrollRange(window, SB_HORZ, 0, 0, FALSE);
    SetScrollRange(window, SB_VERT, 0, 0, FALSE);
    ShowWindow(window, gApp.showMode);
    return window;
}

// Makes a child or pop-up of the main window, which must exist. The position and size describe the
// client area, as in CreateParent. Returns null on failure.
HWND GSWindow::CreateChild(const char* title, WNDPROC procedure, DWORD style, i32 x, i32 y, i32 width,
                           i32 height) {
    if (!gApp.mainWindow) {
        FailureReport("GSWindow::CreateChild : there is no main window");
        return nullptr;
    }
    if (!procedure) procedure = &GSWindow::ChildWindowProc;
    // WS_POPUP is the top bit of the style, so a pop-up style is negative as a signed number.
    const bool popup = static_cast<i32>(style) < 0;
    // The mask removes the bits that both variants below set, so leftovers cannot mix child and
    // pop-up. A style of 0 becomes 0x10C80000 and, for a child, 0x56C81000.
    DWORD s = style & 0x39FFEFFFu;
    if (s == 0) s = 0x10C80000u;
    s |= popup ? 0x86001000u : 0x46001000u;

    RECT rc{0, 0, width, height};
    // The rectangle grows outwards from the client area, so left and top turn negative. With -4
    // and -24, a client area wanted at 100, 100 needs its window at 96, 76. The final style must
    // be known by now.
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
        // The outer size is centred in the main window's client area. For a child the origin stays
        // 0, 0, since its coordinates already count from there.
        if (x == GSWINDOW_CENTRE) ox = origin.x + (client.right - outerW) / 2;
        if (y == GSWINDOW_CENTRE) oy = origin.y + (client.bottom - outerH) / 2;
    }

    char className[64];
    ProcedureClassName(className, sizeof className, procedure);
    const WNDCLASSA wc = LibraryClass(className, procedure, gApp.childIcon);
    RegisterClassA(&wc);  // a class registered before stays

    HWND window = CreateWindowExA(0, className, title ? title : "", s, ox, oy, outerW, outerH, gApp.mainWindow,
                                  nullptr, gApp.instance, nullptr);
    if (!window) return nullptr;
    SetScrollRange(window, SB_HORZ, 0, 0, FALSE);
    SetScrollRange(window, SB_VERT, 0, 0, FALSE);
    // Windows does not activate child windows as it does top-level ones, so the caption is told to
    // draw itself as active.
    SendMessageA(window, WM_NCACTIVATE, 1, 0);
    BringWindowToTop(window);
    if (s & WS_VISIBLE) ShowWindow(window, SW_SHOWNORMAL);
    return window;
}

// Buffers are released first, whatever procedure the window has, so none keeps a destroyed window.
// A null window is accepted.
i32 GSWindow::Destroy(HWND window) {
    DetachBuffers(window);
    if (window) DestroyWindow(window);
    return 0;
}

// Moves the buffer's visible part and brings scroll bars, child windows and picture along. The
// mode bits choose relative or absolute movement per axis; absolute wins if both are set. With a
// buffer 1000 wide and a client area of 600 the limit is 400, so a step of 16 from 390 stops at
// 400 and the children move by 10.
void GSWindow::ScrollView(HWND window, u32 mode, i32 x, i32 y) {
    GSBuffer* b = FindWinBuffer(window);
    if (!b) return;
    i32 cw = 0;
    i32 ch = 0;
    ClientSize(window, &cw, &ch);
    i32 limitX = b->width - cw;
    i32 limitY = b->height - ch;
    // Takes the limits from the scroll bars instead of the client size; OnSize asks for this after
    // it has settled the ranges.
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
    if (mode & GSSCROLL_ABS_X) dx = x - b->originX;
    if (mode & GSSCROLL_REL_Y) dy = y;
    if (mode & GSSCROLL_ABS_Y) dy = y - b->originY;

    // A client area larger than the buffer gives a negative limit. It must become 0, because
    // std::clamp needs an upper bound that is not below the lower one.
    limitX = std::max(limitX, 0);
    limitY = std::max(limitY, 0);
    SetScrollRange(window, SB_HORZ, 0, limitX, FALSE);
    const i32 nx = std::clamp(b->originX + dx, 0, limitX);
    SetScrollRange(window, SB_VERT, 0, limitY, FALSE);
    const i32 ny = std::clamp(b->originY + dy, 0, limitY);
    // From here on the steps are those really made after clamping, not the ones asked for.
    dx = nx - b->originX;
    dy = ny - b->originY;
    b->SetOrigin(nx, ny);
    SetScrollPos(window, SB_HORZ, nx, dx != 0);
    SetScrollPos(window, SB_VERT, ny, dy != 0);
    if (dx == 0 && dy == 0) return;
    for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        RECT r{};
        GetWindowRect(c, &r);
        // GetWindowRect answers in screen coordinates, while SetWindowPos expects a child's
        // position in its parent's client area.
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
        // SWP_NOZORDER keeps the order of the siblings, which this loop is walking through.
        SetWindowPos(c, nullptr, r.left - dx, r.top - dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Painted at once and without erasing, so the picture follows the children that have already
    // moved.
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
}

// Fits the scroll ranges to a new client size and keeps the view inside the buffer. True means the
// message is dealt with; false leaves it to the default handling, as for a minimised window or one
// without a buffer.
bool GSWindow::OnSize(HWND window, WPARAM wParam, LPARAM lParam) {
    if (wParam != SIZE_RESTORED && wParam != SIZE_MAXIMIZED) return false;
    GSBuffer* b = FindWinBuffer(window);
    if (!b) return false;
    // A scaled buffer always fits, so it needs a full update rather than scroll ranges.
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
        // This is the nested call: a scroll range set further down showed or hid a bar, which sent
        // WM_SIZE again. It only sets ranges for the new size and leaves the rest to the outer
        // call.
        SetScrollRange(window, SB_HORZ, 0, std::max(b->width - gApp.clientWidth, 0), FALSE);
        SetScrollRange(window, SB_VERT, 0, std::max(b->height - gApp.clientHeight, 0), FALSE);
        return true;
    }
    i32 cw = gApp.clientWidth;
    i32 ch = gApp.clientHeight;
    // Two passes at most, so bars that switch each other on and off cannot keep the loop running.
    for (int pass = 0; pass < 2; ++pass) {
        i32 w = cw;
        i32 h = ch;
        const LONG_PTR style = GetWindowLongA(window, GWL_STYLE);
        // A visible bar takes room itself. If the buffer would fit without it, the full size is
        // assumed so that the range becomes 0: with a buffer of 640, a client width of 624 and a
        // bar of 17, 641 is enough.
        if ((style & WS_VSCROLL) && w + GetSystemMetrics(SM_CXVSCROLL) >= b->width) w = b->width;
        if ((style & WS_HSCROLL) && h + GetSystemMetrics(SM_CYHSCROLL) >= b->height) h = b->height;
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
    // Asks for the present origin again, which clamps it to the new ranges; after the window has
    // grown, the view may have to move back.
    ScrollView(window, GSSCROLL_ABS_X | GSSCROLL_ABS_Y | GSSCROLL_RANGES, b->originX, b->originY);
    if (wParam == SIZE_MAXIMIZED && gApp.mainWindow && GetParent(window) == gApp.mainWindow) {
        WINDOWPLACEMENT wp{};
        wp.length = sizeof wp;
        GetWindowPlacement(window, &wp);
        RECT r{};
        GetWindowRect(window, &r);
        // A maximised child goes back to the normal state but keeps the maximised size as its
        // normal one.
        wp.showCmd = SW_SHOWNORMAL;
        wp.rcNormalPosition.right = wp.rcNormalPosition.left + (r.right - r.left);
        wp.rcNormalPosition.bottom = wp.rcNormalPosition.top + (r.bottom - r.top);
        SetWindowPlacement(window, &wp);
    }
    return true;
}

// Limits the window to the size of its buffer plus frame and caption. False leaves the system's
// limits in place, as for scaled buffers, which can take any size.
bool GSWindow::OnGetMinMaxInfo(HWND window, MINMAXINFO* info) {
    GSBuffer* b = FindWinBuffer(window);
    if (!b || !info || (b->drawFlags & GSBUF_SCALE)) return false;
    const LONG_PTR style = GetWindowLongA(window, GWL_STYLE);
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
        // Maximising a child keeps its top left corner where it is in the normal state.
        info->ptMaxPosition.x = wp.rcNormalPosition.left;
        info->ptMaxPosition.y = wp.rcNormalPosition.top;
    }
    return true;
}

// Gives the client area's size and its place within the parent's client area, converted by way of
// screen coordinates. Without a parent the position is 0, 0; for an owned pop-up, GetParent
// returns the owner.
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
