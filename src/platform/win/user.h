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

#include <cstdint>

#include "platform/win/gdi.h"
#include "platform/win/kernel.h"
#include "platform/win/types.h"

namespace win {

// ---- basic types ------------------------------------------------------------
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using SHORT = std::int16_t;
using ATOM = WORD;

struct HICON__;
using HICON = HICON__*;
using HCURSOR = HICON;
struct HBRUSH__;
using HBRUSH = HBRUSH__*;
struct HMENU__;
using HMENU = HMENU__*;
struct HRGN__;
using HRGN = HRGN__*;
struct HMONITOR__;
using HMONITOR = HMONITOR__*;
struct HDWP__;
using HDWP = HDWP__*;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using DLGPROC = LONG_PTR (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, ULONG_PTR, DWORD);

constexpr WORD LOWORD(ULONG_PTR v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(ULONG_PTR v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
constexpr int GET_X_LPARAM(LPARAM lp) { return static_cast<SHORT>(LOWORD(static_cast<ULONG_PTR>(lp))); }
constexpr int GET_Y_LPARAM(LPARAM lp) { return static_cast<SHORT>(HIWORD(static_cast<ULONG_PTR>(lp))); }
constexpr LPARAM MAKELPARAM(int low, int high) {
    return static_cast<LPARAM>(
        static_cast<LONG>((static_cast<DWORD>(low) & 0xFFFFu) | ((static_cast<DWORD>(high) & 0xFFFFu) << 16)));
}
constexpr WPARAM MAKEWPARAM(int low, int high) {
    return static_cast<WPARAM>((static_cast<DWORD>(low) & 0xFFFFu) | ((static_cast<DWORD>(high) & 0xFFFFu) << 16));
}
constexpr LRESULT MAKELRESULT(int low, int high) { return MAKELPARAM(low, high); }
// A resource or atom given by number instead of by name.
inline LPCSTR MAKEINTRESOURCEA(WORD id) { return reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(id)); }
inline LPCSTR MAKEINTATOM(WORD atom) { return MAKEINTRESOURCEA(atom); }
inline bool IS_INTRESOURCE(LPCSTR name) { return (reinterpret_cast<ULONG_PTR>(name) >> 16) == 0; }

// ---- errors -----------------------------------------------------------------
inline constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
inline constexpr DWORD ERROR_TLW_WITH_WSCHILD = 1406;
inline constexpr DWORD ERROR_CANNOT_FIND_WND_CLASS = 1407;
inline constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;
inline constexpr DWORD ERROR_CLASS_DOES_NOT_EXIST = 1411;
inline constexpr DWORD ERROR_CLASS_HAS_WINDOWS = 1412;
inline constexpr DWORD ERROR_INVALID_INDEX = 1413;
inline constexpr DWORD ERROR_NO_SCROLLBARS = 1447;
inline constexpr DWORD ERROR_WINDOW_NOT_DIALOG = 1420;
inline constexpr DWORD ERROR_CONTROL_ID_NOT_FOUND = 1421;
inline constexpr DWORD ERROR_INVALID_MONITOR_HANDLE = 1461;
inline constexpr DWORD ERROR_NOT_FOUND = 1168;

// ---- messages ---------------------------------------------------------------
inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_ENABLE = 0x000A;
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_GETTEXT = 0x000D;
inline constexpr UINT WM_GETTEXTLENGTH = 0x000E;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUERYENDSESSION = 0x0011;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_QUERYOPEN = 0x0013;
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_ACTIVATEAPP = 0x001C;
inline constexpr UINT WM_CANCELMODE = 0x001F;
inline constexpr UINT WM_SETCURSOR = 0x0020;
inline constexpr UINT WM_MOUSEACTIVATE = 0x0021;
inline constexpr UINT WM_CHILDACTIVATE = 0x0022;
inline constexpr UINT WM_GETMINMAXINFO = 0x0024;
inline constexpr UINT WM_NEXTDLGCTL = 0x0028;
inline constexpr UINT WM_WINDOWPOSCHANGING = 0x0046;
inline constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
inline constexpr UINT WM_STYLECHANGING = 0x007C;
inline constexpr UINT WM_STYLECHANGED = 0x007D;
inline constexpr UINT WM_DISPLAYCHANGE = 0x007E;
inline constexpr UINT WM_NCCREATE = 0x0081;
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_NCCALCSIZE = 0x0083;
inline constexpr UINT WM_NCHITTEST = 0x0084;
inline constexpr UINT WM_NCPAINT = 0x0085;
inline constexpr UINT WM_NCACTIVATE = 0x0086;
inline constexpr UINT WM_GETDLGCODE = 0x0087;
inline constexpr UINT WM_NCMOUSEMOVE = 0x00A0;
inline constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
inline constexpr UINT WM_NCLBUTTONUP = 0x00A2;
inline constexpr UINT WM_NCLBUTTONDBLCLK = 0x00A3;
inline constexpr UINT WM_NCRBUTTONDOWN = 0x00A4;
inline constexpr UINT WM_NCRBUTTONUP = 0x00A5;
inline constexpr UINT WM_NCRBUTTONDBLCLK = 0x00A6;
inline constexpr UINT WM_NCMBUTTONDOWN = 0x00A7;
inline constexpr UINT WM_NCMBUTTONUP = 0x00A8;
inline constexpr UINT WM_NCMBUTTONDBLCLK = 0x00A9;
inline constexpr UINT WM_KEYFIRST = 0x0100;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_DEADCHAR = 0x0103;
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_SYSCHAR = 0x0106;
inline constexpr UINT WM_SYSDEADCHAR = 0x0107;
inline constexpr UINT WM_KEYLAST = 0x0108;
inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_HSCROLL = 0x0114;
inline constexpr UINT WM_VSCROLL = 0x0115;
inline constexpr UINT WM_INITMENU = 0x0116;
inline constexpr UINT WM_INITMENUPOPUP = 0x0117;
inline constexpr UINT WM_ENTERIDLE = 0x0121;
inline constexpr UINT WM_CTLCOLOREDIT = 0x0133;
inline constexpr UINT WM_CTLCOLORDLG = 0x0136;
inline constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
// An owner-drawn control asks its parent to draw it: lParam is a
// DRAWITEMSTRUCT, wParam the control's id.
inline constexpr UINT WM_DRAWITEM = 0x002B;
inline constexpr UINT ODT_BUTTON = 4;
inline constexpr UINT ODA_DRAWENTIRE = 0x0001;
inline constexpr UINT ODS_SELECTED = 0x0001;
inline constexpr UINT ODS_DISABLED = 0x0004;
struct DRAWITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;
    HDC hDC;
    RECT rcItem;
    ULONG_PTR itemData;
};
inline constexpr UINT WM_MOUSEFIRST = 0x0200;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
inline constexpr UINT WM_MBUTTONDOWN = 0x0207;
inline constexpr UINT WM_MBUTTONUP = 0x0208;
inline constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
inline constexpr UINT WM_MOUSELAST = 0x0209;
inline constexpr UINT WM_PARENTNOTIFY = 0x0210;
inline constexpr UINT WM_CAPTURECHANGED = 0x0215;
inline constexpr UINT WM_QUERYNEWPALETTE = 0x030F;
inline constexpr UINT WM_PALETTEISCHANGING = 0x0310;
inline constexpr UINT WM_PALETTECHANGED = 0x0311;
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_APP = 0x8000;

// WM_ACTIVATE states.
inline constexpr WORD WA_INACTIVE = 0;
inline constexpr WORD WA_ACTIVE = 1;
inline constexpr WORD WA_CLICKACTIVE = 2;

// WM_SIZE kinds.
inline constexpr WPARAM SIZE_RESTORED = 0;
inline constexpr WPARAM SIZE_MINIMIZED = 1;
inline constexpr WPARAM SIZE_MAXIMIZED = 2;

// WM_MOUSEACTIVATE answers.
inline constexpr LRESULT MA_ACTIVATE = 1;
inline constexpr LRESULT MA_ACTIVATEANDEAT = 2;
inline constexpr LRESULT MA_NOACTIVATE = 3;
inline constexpr LRESULT MA_NOACTIVATEANDEAT = 4;

// Mouse key-state bits (wParam of client mouse messages).
inline constexpr WPARAM MK_LBUTTON = 0x0001;
inline constexpr WPARAM MK_RBUTTON = 0x0002;
inline constexpr WPARAM MK_SHIFT = 0x0004;
inline constexpr WPARAM MK_CONTROL = 0x0008;
inline constexpr WPARAM MK_MBUTTON = 0x0010;

// Hit-test codes (WM_NCHITTEST).
inline constexpr LRESULT HTERROR = -2;
inline constexpr LRESULT HTTRANSPARENT = -1;
inline constexpr LRESULT HTNOWHERE = 0;
inline constexpr LRESULT HTCLIENT = 1;
inline constexpr LRESULT HTCAPTION = 2;
inline constexpr LRESULT HTSYSMENU = 3;
inline constexpr LRESULT HTSIZE = 4;
inline constexpr LRESULT HTGROWBOX = 4;
inline constexpr LRESULT HTMENU = 5;
inline constexpr LRESULT HTHSCROLL = 6;
inline constexpr LRESULT HTVSCROLL = 7;
inline constexpr LRESULT HTMINBUTTON = 8;
inline constexpr LRESULT HTMAXBUTTON = 9;
inline constexpr LRESULT HTLEFT = 10;
inline constexpr LRESULT HTRIGHT = 11;
inline constexpr LRESULT HTTOP = 12;
inline constexpr LRESULT HTTOPLEFT = 13;
inline constexpr LRESULT HTTOPRIGHT = 14;
inline constexpr LRESULT HTBOTTOM = 15;
inline constexpr LRESULT HTBOTTOMLEFT = 16;
inline constexpr LRESULT HTBOTTOMRIGHT = 17;
inline constexpr LRESULT HTBORDER = 18;
inline constexpr LRESULT HTCLOSE = 20;

// System commands (WM_SYSCOMMAND; the low four bits are the system's own).
inline constexpr WPARAM SC_SIZE = 0xF000;
inline constexpr WPARAM SC_MOVE = 0xF010;
inline constexpr WPARAM SC_MINIMIZE = 0xF020;
inline constexpr WPARAM SC_MAXIMIZE = 0xF030;
inline constexpr WPARAM SC_NEXTWINDOW = 0xF040;
inline constexpr WPARAM SC_CLOSE = 0xF060;
inline constexpr WPARAM SC_KEYMENU = 0xF100;
inline constexpr WPARAM SC_RESTORE = 0xF120;
inline constexpr WPARAM SC_SCREENSAVE = 0xF140;
inline constexpr WPARAM SC_MONITORPOWER = 0xF170;

// Scroll bars and WM_HSCROLL/WM_VSCROLL requests.
inline constexpr int SB_HORZ = 0;
inline constexpr int SB_VERT = 1;
inline constexpr int SB_CTL = 2;
inline constexpr int SB_BOTH = 3;
inline constexpr WORD SB_LINEUP = 0;
inline constexpr WORD SB_LINELEFT = 0;
inline constexpr WORD SB_LINEDOWN = 1;
inline constexpr WORD SB_LINERIGHT = 1;
inline constexpr WORD SB_PAGEUP = 2;
inline constexpr WORD SB_PAGELEFT = 2;
inline constexpr WORD SB_PAGEDOWN = 3;
inline constexpr WORD SB_PAGERIGHT = 3;
inline constexpr WORD SB_THUMBPOSITION = 4;
inline constexpr WORD SB_THUMBTRACK = 5;
inline constexpr WORD SB_TOP = 6;
inline constexpr WORD SB_LEFT = 6;
inline constexpr WORD SB_BOTTOM = 7;
inline constexpr WORD SB_RIGHT = 7;
inline constexpr WORD SB_ENDSCROLL = 8;

// WM_GETDLGCODE answers.
inline constexpr LRESULT DLGC_WANTARROWS = 0x0001;
inline constexpr LRESULT DLGC_WANTTAB = 0x0002;
inline constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
inline constexpr LRESULT DLGC_WANTMESSAGE = 0x0004;
inline constexpr LRESULT DLGC_HASSETSEL = 0x0008;
inline constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
inline constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
inline constexpr LRESULT DLGC_RADIOBUTTON = 0x0040;
inline constexpr LRESULT DLGC_WANTCHARS = 0x0080;
inline constexpr LRESULT DLGC_STATIC = 0x0100;
inline constexpr LRESULT DLGC_BUTTON = 0x2000;

// WM_ENTERIDLE sources.
inline constexpr WPARAM MSGF_DIALOGBOX = 0;
inline constexpr WPARAM MSGF_MENU = 2;

// ---- window styles ----------------------------------------------------------
inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_MINIMIZE = 0x20000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
inline constexpr DWORD WS_MAXIMIZE = 0x01000000;
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_DLGFRAME = 0x00400000;
inline constexpr DWORD WS_VSCROLL = 0x00200000;
inline constexpr DWORD WS_HSCROLL = 0x00100000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_THICKFRAME = 0x00040000;
inline constexpr DWORD WS_GROUP = 0x00020000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
inline constexpr DWORD WS_OVERLAPPEDWINDOW = 0x00CF0000;
inline constexpr DWORD WS_POPUPWINDOW = 0x80880000;

inline constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
inline constexpr DWORD WS_EX_NOPARENTNOTIFY = 0x00000004;
inline constexpr DWORD WS_EX_TOPMOST = 0x00000008;
inline constexpr DWORD WS_EX_TRANSPARENT = 0x00000020;
inline constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
inline constexpr DWORD WS_EX_WINDOWEDGE = 0x00000100;
inline constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;

// Class styles.
inline constexpr UINT CS_VREDRAW = 0x0001;
inline constexpr UINT CS_HREDRAW = 0x0002;
inline constexpr UINT CS_DBLCLKS = 0x0008;
inline constexpr UINT CS_OWNDC = 0x0020;
inline constexpr UINT CS_CLASSDC = 0x0040;
inline constexpr UINT CS_PARENTDC = 0x0080;
inline constexpr UINT CS_NOCLOSE = 0x0200;
inline constexpr UINT CS_SAVEBITS = 0x0800;
inline constexpr UINT CS_BYTEALIGNCLIENT = 0x1000;
inline constexpr UINT CS_BYTEALIGNWINDOW = 0x2000;
inline constexpr UINT CS_GLOBALCLASS = 0x4000;

// Dialog styles.
inline constexpr DWORD DS_SETFONT = 0x40;
inline constexpr DWORD DS_MODALFRAME = 0x80;
inline constexpr DWORD DS_NOIDLEMSG = 0x100;
inline constexpr DWORD DS_SETFOREGROUND = 0x200;
inline constexpr DWORD DS_CENTER = 0x800;

// Edit control styles, messages and notifications.
inline constexpr DWORD ES_LEFT = 0x0000;
inline constexpr DWORD ES_CENTER = 0x0001;
inline constexpr DWORD ES_RIGHT = 0x0002;
inline constexpr DWORD ES_MULTILINE = 0x0004;
inline constexpr DWORD ES_UPPERCASE = 0x0008;
inline constexpr DWORD ES_LOWERCASE = 0x0010;
inline constexpr DWORD ES_PASSWORD = 0x0020;
inline constexpr DWORD ES_AUTOVSCROLL = 0x0040;
inline constexpr DWORD ES_AUTOHSCROLL = 0x0080;
inline constexpr DWORD ES_NOHIDESEL = 0x0100;
inline constexpr DWORD ES_READONLY = 0x0800;
inline constexpr DWORD ES_NUMBER = 0x2000;
inline constexpr UINT EM_GETSEL = 0x00B0;
inline constexpr UINT EM_SETSEL = 0x00B1;
inline constexpr UINT EM_GETRECT = 0x00B2;
inline constexpr UINT EM_REPLACESEL = 0x00C2;
inline constexpr UINT EM_LIMITTEXT = 0x00C5;
inline constexpr UINT EM_SETLIMITTEXT = 0x00C5;
inline constexpr UINT EM_SETREADONLY = 0x00CF;
inline constexpr UINT EM_GETLIMITTEXT = 0x00D5;
inline constexpr WORD EN_SETFOCUS = 0x0100;
inline constexpr WORD EN_KILLFOCUS = 0x0200;
inline constexpr WORD EN_CHANGE = 0x0300;
inline constexpr WORD EN_UPDATE = 0x0400;
inline constexpr WORD EN_MAXTEXT = 0x0501;

// Static control style: mouse messages reach the static control itself.
inline constexpr DWORD SS_NOTIFY = 0x0100;

// ---- ShowWindow -------------------------------------------------------------
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_NORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_MAXIMIZE = 3;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_SHOWMINNOACTIVE = 7;
inline constexpr int SW_SHOWNA = 8;
inline constexpr int SW_RESTORE = 9;
inline constexpr int SW_SHOWDEFAULT = 10;

// ---- GetWindowLong indexes --------------------------------------------------
inline constexpr int GWL_WNDPROC = -4;
inline constexpr int GWL_HINSTANCE = -6;
inline constexpr int GWL_HWNDPARENT = -8;
inline constexpr int GWL_ID = -12;
inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;
inline constexpr int GWL_USERDATA = -21;
inline constexpr int GWLP_WNDPROC = GWL_WNDPROC;
inline constexpr int GWLP_HINSTANCE = GWL_HINSTANCE;
inline constexpr int GWLP_HWNDPARENT = GWL_HWNDPARENT;
inline constexpr int GWLP_ID = GWL_ID;
inline constexpr int GWLP_USERDATA = GWL_USERDATA;
// Dialog window words (pointer-sized layout).
inline constexpr int DWL_MSGRESULT = 0;
inline constexpr int DWL_DLGPROC = 8;
inline constexpr int DWL_USER = 16;
inline constexpr int DLGWINDOWEXTRA = 48;

// ---- GetWindow --------------------------------------------------------------
inline constexpr UINT GW_HWNDFIRST = 0;
inline constexpr UINT GW_HWNDLAST = 1;
inline constexpr UINT GW_HWNDNEXT = 2;
inline constexpr UINT GW_HWNDPREV = 3;
inline constexpr UINT GW_OWNER = 4;
inline constexpr UINT GW_CHILD = 5;
inline constexpr UINT GW_ENABLEDPOPUP = 6;
// GetAncestor.
inline constexpr UINT GA_PARENT = 1;
inline constexpr UINT GA_ROOT = 2;
inline constexpr UINT GA_ROOTOWNER = 3;
// ChildWindowFromPointEx.
inline constexpr UINT CWP_ALL = 0x0000;
inline constexpr UINT CWP_SKIPINVISIBLE = 0x0001;
inline constexpr UINT CWP_SKIPDISABLED = 0x0002;
inline constexpr UINT CWP_SKIPTRANSPARENT = 0x0004;

// ---- SetWindowPos -----------------------------------------------------------
inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOREDRAW = 0x0008;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_FRAMECHANGED = 0x0020;
inline constexpr UINT SWP_DRAWFRAME = 0x0020;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080;
inline constexpr UINT SWP_NOCOPYBITS = 0x0100;
inline constexpr UINT SWP_NOOWNERZORDER = 0x0200;
inline constexpr UINT SWP_NOREPOSITION = 0x0200;
inline constexpr UINT SWP_NOSENDCHANGING = 0x0400;
inline constexpr UINT SWP_DEFERERASE = 0x2000;
inline constexpr UINT SWP_ASYNCWINDOWPOS = 0x4000;
// Set by the window manager in the WINDOWPOS of WM_WINDOWPOSCHANGED when the
// client area kept its size / its position (DefWindowProcA then sends no
// WM_SIZE / WM_MOVE).
inline constexpr UINT SWP_NOCLIENTSIZE = 0x0800;
inline constexpr UINT SWP_NOCLIENTMOVE = 0x1000;

inline HWND const HWND_TOP = nullptr;
inline HWND const HWND_BOTTOM = reinterpret_cast<HWND>(static_cast<LONG_PTR>(1));
inline HWND const HWND_TOPMOST = reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1));
inline HWND const HWND_NOTOPMOST = reinterpret_cast<HWND>(static_cast<LONG_PTR>(-2));

// ---- RedrawWindow -----------------------------------------------------------
inline constexpr UINT RDW_INVALIDATE = 0x0001;
inline constexpr UINT RDW_INTERNALPAINT = 0x0002;
inline constexpr UINT RDW_ERASE = 0x0004;
inline constexpr UINT RDW_VALIDATE = 0x0008;
inline constexpr UINT RDW_NOINTERNALPAINT = 0x0010;
inline constexpr UINT RDW_NOERASE = 0x0020;
inline constexpr UINT RDW_NOCHILDREN = 0x0040;
inline constexpr UINT RDW_ALLCHILDREN = 0x0080;
inline constexpr UINT RDW_UPDATENOW = 0x0100;
inline constexpr UINT RDW_ERASENOW = 0x0200;
inline constexpr UINT RDW_FRAME = 0x0400;
inline constexpr UINT RDW_NOFRAME = 0x0800;

// ---- PeekMessage and waits --------------------------------------------------
inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;
inline constexpr UINT PM_NOYIELD = 0x0002;
inline constexpr DWORD QS_ALLINPUT = 0x04FF;
inline constexpr DWORD INFINITE = 0xFFFFFFFFu;
inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_TIMEOUT = 258;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
inline constexpr UINT USER_TIMER_MINIMUM = 10;

// ---- virtual keys -----------------------------------------------------------
inline constexpr UINT VK_LBUTTON = 0x01;
inline constexpr UINT VK_RBUTTON = 0x02;
inline constexpr UINT VK_CANCEL = 0x03;
inline constexpr UINT VK_MBUTTON = 0x04;
inline constexpr UINT VK_BACK = 0x08;
inline constexpr UINT VK_TAB = 0x09;
inline constexpr UINT VK_CLEAR = 0x0C;
inline constexpr UINT VK_RETURN = 0x0D;
inline constexpr UINT VK_SHIFT = 0x10;
inline constexpr UINT VK_CONTROL = 0x11;
inline constexpr UINT VK_MENU = 0x12;
inline constexpr UINT VK_PAUSE = 0x13;
inline constexpr UINT VK_CAPITAL = 0x14;
inline constexpr UINT VK_ESCAPE = 0x1B;
inline constexpr UINT VK_SPACE = 0x20;
inline constexpr UINT VK_PRIOR = 0x21;
inline constexpr UINT VK_NEXT = 0x22;
inline constexpr UINT VK_END = 0x23;
inline constexpr UINT VK_HOME = 0x24;
inline constexpr UINT VK_LEFT = 0x25;
inline constexpr UINT VK_UP = 0x26;
inline constexpr UINT VK_RIGHT = 0x27;
inline constexpr UINT VK_DOWN = 0x28;
inline constexpr UINT VK_SELECT = 0x29;
inline constexpr UINT VK_PRINT = 0x2A;
inline constexpr UINT VK_EXECUTE = 0x2B;
inline constexpr UINT VK_SNAPSHOT = 0x2C;
inline constexpr UINT VK_INSERT = 0x2D;
inline constexpr UINT VK_DELETE = 0x2E;
inline constexpr UINT VK_HELP = 0x2F;
// '0'..'9' are 0x30..0x39 and 'A'..'Z' 0x41..0x5A, as their characters.
inline constexpr UINT VK_LWIN = 0x5B;
inline constexpr UINT VK_RWIN = 0x5C;
inline constexpr UINT VK_APPS = 0x5D;
inline constexpr UINT VK_NUMPAD0 = 0x60;
inline constexpr UINT VK_NUMPAD9 = 0x69;
inline constexpr UINT VK_MULTIPLY = 0x6A;
inline constexpr UINT VK_ADD = 0x6B;
inline constexpr UINT VK_SEPARATOR = 0x6C;
inline constexpr UINT VK_SUBTRACT = 0x6D;
inline constexpr UINT VK_DECIMAL = 0x6E;
inline constexpr UINT VK_DIVIDE = 0x6F;
inline constexpr UINT VK_F1 = 0x70;
inline constexpr UINT VK_F2 = 0x71;
inline constexpr UINT VK_F3 = 0x72;
inline constexpr UINT VK_F4 = 0x73;
inline constexpr UINT VK_F5 = 0x74;
inline constexpr UINT VK_F6 = 0x75;
inline constexpr UINT VK_F7 = 0x76;
inline constexpr UINT VK_F8 = 0x77;
inline constexpr UINT VK_F9 = 0x78;
inline constexpr UINT VK_F10 = 0x79;
inline constexpr UINT VK_F11 = 0x7A;
inline constexpr UINT VK_F12 = 0x7B;
inline constexpr UINT VK_NUMLOCK = 0x90;
inline constexpr UINT VK_SCROLL = 0x91;
inline constexpr UINT VK_LSHIFT = 0xA0;
inline constexpr UINT VK_RSHIFT = 0xA1;
inline constexpr UINT VK_LCONTROL = 0xA2;
inline constexpr UINT VK_RCONTROL = 0xA3;
inline constexpr UINT VK_LMENU = 0xA4;
inline constexpr UINT VK_RMENU = 0xA5;
inline constexpr UINT VK_OEM_1 = 0xBA;       // ;:
inline constexpr UINT VK_OEM_PLUS = 0xBB;    // =+
inline constexpr UINT VK_OEM_COMMA = 0xBC;   // ,<
inline constexpr UINT VK_OEM_MINUS = 0xBD;   // -_
inline constexpr UINT VK_OEM_PERIOD = 0xBE;  // .>
inline constexpr UINT VK_OEM_2 = 0xBF;       // /?
inline constexpr UINT VK_OEM_3 = 0xC0;       // `~
inline constexpr UINT VK_OEM_4 = 0xDB;       // [{
inline constexpr UINT VK_OEM_5 = 0xDC;       // \|
inline constexpr UINT VK_OEM_6 = 0xDD;       // ]}
inline constexpr UINT VK_OEM_7 = 0xDE;       // '"

// ---- system metrics ---------------------------------------------------------
// GetSystemMetrics answers from a fixed table, the classic values of a
// 640 x 480-era display with small fonts, except for the screen-sized entries,
// which follow the host's current display mode (W x H below):
//   SM_CXSCREEN W, SM_CYSCREEN H; SM_CXVSCROLL 16, SM_CYHSCROLL 16,
//   SM_CYCAPTION 19 (with its bottom line), SM_CXBORDER 1, SM_CYBORDER 1,
//   SM_CXDLGFRAME 3, SM_CYDLGFRAME 3, SM_CYVTHUMB 16, SM_CXHTHUMB 16,
//   SM_CXICON 32, SM_CYICON 32, SM_CXCURSOR 32, SM_CYCURSOR 32, SM_CYMENU 19,
//   SM_CXFULLSCREEN W, SM_CYFULLSCREEN H - 19, SM_MOUSEPRESENT 1,
//   SM_CYVSCROLL 16, SM_CXHSCROLL 16, SM_SWAPBUTTON 0, SM_CXMIN 112,
//   SM_CYMIN 27, SM_CXSIZE 18, SM_CYSIZE 18, SM_CXFRAME 4, SM_CYFRAME 4,
//   SM_CXMINTRACK 112, SM_CYMINTRACK 27, SM_CXDOUBLECLK 4, SM_CYDOUBLECLK 4,
//   SM_CXICONSPACING 75, SM_CYICONSPACING 75, SM_CXEDGE 2, SM_CYEDGE 2,
//   SM_CXMINIMIZED 160, SM_CYMINIMIZED 24, SM_CXMAXTRACK W + 12,
//   SM_CYMAXTRACK H + 12, SM_CXMAXIMIZED W + 8, SM_CYMAXIMIZED H + 8,
//   SM_CMOUSEBUTTONS 3, SM_XVIRTUALSCREEN 0, SM_YVIRTUALSCREEN 0,
//   SM_CXVIRTUALSCREEN W, SM_CYVIRTUALSCREEN H, SM_CMONITORS 1,
//   SM_SAMEDISPLAYFORMAT 1; any other index 0.
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CXVSCROLL = 2;
inline constexpr int SM_CYHSCROLL = 3;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXBORDER = 5;
inline constexpr int SM_CYBORDER = 6;
inline constexpr int SM_CXDLGFRAME = 7;
inline constexpr int SM_CYDLGFRAME = 8;
inline constexpr int SM_CXFIXEDFRAME = 7;
inline constexpr int SM_CYFIXEDFRAME = 8;
inline constexpr int SM_CYVTHUMB = 9;
inline constexpr int SM_CXHTHUMB = 10;
inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;
inline constexpr int SM_CXCURSOR = 13;
inline constexpr int SM_CYCURSOR = 14;
inline constexpr int SM_CYMENU = 15;
inline constexpr int SM_CXFULLSCREEN = 16;
inline constexpr int SM_CYFULLSCREEN = 17;
inline constexpr int SM_MOUSEPRESENT = 19;
inline constexpr int SM_CYVSCROLL = 20;
inline constexpr int SM_CXHSCROLL = 21;
inline constexpr int SM_SWAPBUTTON = 23;
inline constexpr int SM_CXMIN = 28;
inline constexpr int SM_CYMIN = 29;
inline constexpr int SM_CXSIZE = 30;
inline constexpr int SM_CYSIZE = 31;
inline constexpr int SM_CXFRAME = 32;
inline constexpr int SM_CYFRAME = 33;
inline constexpr int SM_CXSIZEFRAME = 32;
inline constexpr int SM_CYSIZEFRAME = 33;
inline constexpr int SM_CXMINTRACK = 34;
inline constexpr int SM_CYMINTRACK = 35;
inline constexpr int SM_CXDOUBLECLK = 36;
inline constexpr int SM_CYDOUBLECLK = 37;
inline constexpr int SM_CXICONSPACING = 38;
inline constexpr int SM_CYICONSPACING = 39;
inline constexpr int SM_CXEDGE = 45;
inline constexpr int SM_CYEDGE = 46;
inline constexpr int SM_CXMINIMIZED = 57;
inline constexpr int SM_CYMINIMIZED = 58;
inline constexpr int SM_CXMAXTRACK = 59;
inline constexpr int SM_CYMAXTRACK = 60;
inline constexpr int SM_CXMAXIMIZED = 61;
inline constexpr int SM_CYMAXIMIZED = 62;
inline constexpr int SM_CMOUSEBUTTONS = 43;
inline constexpr int SM_XVIRTUALSCREEN = 76;
inline constexpr int SM_YVIRTUALSCREEN = 77;
inline constexpr int SM_CXVIRTUALSCREEN = 78;
inline constexpr int SM_CYVIRTUALSCREEN = 79;
inline constexpr int SM_CMONITORS = 80;
inline constexpr int SM_SAMEDISPLAYFORMAT = 81;

// ---- cursors and icons ------------------------------------------------------
// The system's cursors and icons by number (LoadCursorA / LoadIconA with no
// module). A module's own cursors are the ones compiled in and registered
// with the layer (win::layer::RegisterCursorResource); LoadCursorA with a
// module finds them by name or number, else fails
// (ERROR_RESOURCE_NAME_NOT_FOUND). There are no icon resources: LoadIconA
// with a module fails so.
inline LPCSTR const IDC_ARROW = MAKEINTRESOURCEA(32512);
inline LPCSTR const IDC_IBEAM = MAKEINTRESOURCEA(32513);
inline LPCSTR const IDC_WAIT = MAKEINTRESOURCEA(32514);
inline LPCSTR const IDC_CROSS = MAKEINTRESOURCEA(32515);
inline LPCSTR const IDC_UPARROW = MAKEINTRESOURCEA(32516);
inline LPCSTR const IDC_SIZENWSE = MAKEINTRESOURCEA(32642);
inline LPCSTR const IDC_SIZENESW = MAKEINTRESOURCEA(32643);
inline LPCSTR const IDC_SIZEWE = MAKEINTRESOURCEA(32644);
inline LPCSTR const IDC_SIZENS = MAKEINTRESOURCEA(32645);
inline LPCSTR const IDC_SIZEALL = MAKEINTRESOURCEA(32646);
inline LPCSTR const IDC_NO = MAKEINTRESOURCEA(32648);
inline LPCSTR const IDC_APPSTARTING = MAKEINTRESOURCEA(32650);
inline LPCSTR const IDI_APPLICATION = MAKEINTRESOURCEA(32512);
inline LPCSTR const IDI_HAND = MAKEINTRESOURCEA(32513);
inline LPCSTR const IDI_QUESTION = MAKEINTRESOURCEA(32514);
inline LPCSTR const IDI_EXCLAMATION = MAKEINTRESOURCEA(32515);
inline LPCSTR const IDI_ASTERISK = MAKEINTRESOURCEA(32516);

// ---- structures -------------------------------------------------------------
struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

struct WNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};

struct CREATESTRUCTA {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
};

struct WINDOWPOS {
    HWND hwnd;
    HWND hwndInsertAfter;
    int x;
    int y;
    int cx;
    int cy;
    UINT flags;
};

struct MINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};

struct STYLESTRUCT {
    DWORD styleOld;
    DWORD styleNew;
};

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};

inline constexpr UINT WPF_SETMINPOSITION = 0x0001;
inline constexpr UINT WPF_RESTORETOMAXIMIZED = 0x0002;
struct WINDOWPLACEMENT {
    UINT length;
    UINT flags;
    UINT showCmd;
    POINT ptMinPosition;
    POINT ptMaxPosition;
    RECT rcNormalPosition;
};

inline constexpr DWORD MONITOR_DEFAULTTONULL = 0;
inline constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 1;
inline constexpr DWORD MONITOR_DEFAULTTONEAREST = 2;
inline constexpr DWORD MONITORINFOF_PRIMARY = 1;
struct MONITORINFO {
    DWORD cbSize;
    RECT rcMonitor;
    RECT rcWork;
    DWORD dwFlags;
};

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
