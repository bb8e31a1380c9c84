// Window styles and the flags and values of the window manager's calls:
// show commands, window data indexes, positioning, redrawing, queue waits,
// virtual keys, system metrics, cursors and icons (platform/win/user.h).
#pragma once

#include "platform/win/user_types.h"

namespace win {

// ---- window styles ----------------------------------------------------------
inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
// WS_OVERLAPPED is zero and can't be tested with a mask: a window is overlapped when it has
// neither this bit nor WS_CHILD.
inline constexpr DWORD WS_POPUP = 0x80000000;
// The control painters test this bit together with a non-null parent before they send the parent
// anything. Without both, a background falls back to its system colour and an owner-drawn button
// paints nothing.
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_MINIMIZE = 0x20000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
// The painters read this bit straight from the style: text turns to COLOR_GRAYTEXT, an edit
// control takes the static colour query and the button face, and an owner-drawn button's item gets
// ODS_DISABLED.
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
inline constexpr DWORD WS_MAXIMIZE = 0x01000000;
// Two bits, WS_BORDER | WS_DLGFRAME (0x00800000 + 0x00400000). Test for a caption with (style &
// WS_CAPTION) == WS_CAPTION; a test for non-zero is also true for a window with just a border.
inline constexpr DWORD WS_CAPTION = 0x00C00000;
// On an edit control this bit gives a sunken frame one pixel wide and moves the text and caret in
// by two pixels, so one pixel stays free between frame and text.
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_DLGFRAME = 0x00400000;
inline constexpr DWORD WS_VSCROLL = 0x00200000;
inline constexpr DWORD WS_HSCROLL = 0x00100000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_THICKFRAME = 0x00040000;
inline constexpr DWORD WS_GROUP = 0x00020000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;
// Shares its bit with WS_GROUP, as WS_MAXIMIZEBOX does with WS_TABSTOP. The bits mean boxes on a
// window with a caption and keyboard navigation on a dialog's control, so look at the kind of
// window before reading them.
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
// The sum of WS_CAPTION 0x00C00000, WS_SYSMENU 0x00080000, WS_THICKFRAME 0x00040000,
// WS_MINIMIZEBOX 0x00020000 and WS_MAXIMIZEBOX 0x00010000. Keep it in step with those values, as
// it is written out as a number.
inline constexpr DWORD WS_OVERLAPPEDWINDOW = 0x00CF0000;
// WS_POPUP | WS_BORDER | WS_SYSMENU. WS_DLGFRAME is not in it, so the full WS_CAPTION test fails
// until the caller adds that style.
inline constexpr DWORD WS_POPUPWINDOW = 0x80880000;

// Extended styles live in a word of their own (GWL_EXSTYLE). Their numbers overlap the low style
// bits, for example 0x00000001 is also ES_CENTER, so the two words must not be mixed.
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
// The low 16 bits of a style belong to the window's class: 0x80 is a modal frame on a dialog but
// ES_AUTOHSCROLL on an edit control.
inline constexpr DWORD DS_MODALFRAME = 0x80;
inline constexpr DWORD DS_NOIDLEMSG = 0x100;
inline constexpr DWORD DS_SETFOREGROUND = 0x200;
inline constexpr DWORD DS_CENTER = 0x800;

// Edit control styles, messages and notifications.
inline constexpr DWORD ES_LEFT = 0x0000;
// PaintEditControl tests this bit before ES_RIGHT, so centring wins when both are set. ES_LEFT is
// zero and is what remains when neither is.
inline constexpr DWORD ES_CENTER = 0x0001;
inline constexpr DWORD ES_RIGHT = 0x0002;
// Puts the text at the top of the control instead of centring it vertically. The painter still
// draws just the first line, up to the first CR or LF, and draws no caret when its position lies
// beyond that line.
inline constexpr DWORD ES_MULTILINE = 0x0004;
inline constexpr DWORD ES_UPPERCASE = 0x0008;
inline constexpr DWORD ES_LOWERCASE = 0x0010;
// The painter swaps a copy of the text for as many '*' before it draws or measures, so alignment
// and caret follow the width of the stars. Line breaks become stars too, which makes the whole
// text one line; the window's own text stays as it is.
inline constexpr DWORD ES_PASSWORD = 0x0020;
inline constexpr DWORD ES_AUTOVSCROLL = 0x0040;
inline constexpr DWORD ES_AUTOHSCROLL = 0x0080;
inline constexpr DWORD ES_NOHIDESEL = 0x0100;
// PaintEditControl takes the read-only state as an argument and does not look at this bit, so its
// caller must pass the state for the grey background to appear.
inline constexpr DWORD ES_READONLY = 0x0800;
inline constexpr DWORD ES_NUMBER = 0x2000;
inline constexpr UINT EM_GETSEL = 0x00B0;
inline constexpr UINT EM_SETSEL = 0x00B1;
inline constexpr UINT EM_GETRECT = 0x00B2;
inline constexpr UINT EM_REPLACESEL = 0x00C2;
inline constexpr UINT EM_LIMITTEXT = 0x00C5;
// The same message number as EM_LIMITTEXT. A switch can have a case for one of the two names; both
// would be a duplicate label.
inline constexpr UINT EM_SETLIMITTEXT = 0x00C5;
inline constexpr UINT EM_SETREADONLY = 0x00CF;
inline constexpr UINT EM_GETLIMITTEXT = 0x00D5;
// Notification codes are WORDs because they travel in the high word of WM_COMMAND's wParam, with
// the control's id in the low word: EN_CHANGE from control 5 gives 0x03000005.
inline constexpr WORD EN_SETFOCUS = 0x0100;
inline constexpr WORD EN_KILLFOCUS = 0x0200;
inline constexpr WORD EN_CHANGE = 0x0300;
inline constexpr WORD EN_UPDATE = 0x0400;
inline constexpr WORD EN_MAXTEXT = 0x0501;

// Static control style: mouse messages reach the static control itself.
inline constexpr DWORD SS_NOTIFY = 0x0100;

// ---- ShowWindow -------------------------------------------------------------
inline constexpr int SW_HIDE = 0;
// Show commands are codes, not bits: SW_SHOWMAXIMIZED (3) is not a mix of 1 and 2. Compare them
// with ==.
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
// The system's own values have negative indexes because zero and up are byte offsets into the
// window's extra bytes, so the two ranges can't collide.
inline constexpr int GWL_HINSTANCE = -6;
inline constexpr int GWL_HWNDPARENT = -8;
inline constexpr int GWL_ID = -12;
inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;
inline constexpr int GWL_USERDATA = -21;
// The GWLP names are the same indexes for the pointer-sized calls, needed where a value is a
// pointer or handle that a 32-bit LONG would cut off. The two style words are 32-bit values and
// have no such name here.
inline constexpr int GWLP_WNDPROC = GWL_WNDPROC;
inline constexpr int GWLP_HINSTANCE = GWL_HINSTANCE;
inline constexpr int GWLP_HWNDPARENT = GWL_HWNDPARENT;
inline constexpr int GWLP_ID = GWL_ID;
inline constexpr int GWLP_USERDATA = GWL_USERDATA;
// Dialog window words (pointer-sized layout).
inline constexpr int DWL_MSGRESULT = 0;
// Byte offsets, with 8 bytes for each slot: the result at 0, the procedure at 8, the user value at
// 16.
inline constexpr int DWL_DLGPROC = 8;
inline constexpr int DWL_USER = 16;
// The three slots above end at byte 24, within these 48. A window class of the program's own that
// serves dialogs must reserve at least this many extra bytes and put its own data after them.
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
// The SWP_NO flags switch work off, so zero flags mean move, size and restack at once. To have
// just the frame worked out again, pass SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED,
// which is 0x0027.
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
// Independent of SWP_NOCLIENTSIZE: a window that changed only its place in the stack carries both
// (0x1800) and gets neither WM_SIZE nor WM_MOVE.
inline constexpr UINT SWP_NOCLIENTMOVE = 0x1000;

// Null is a real position here, the top. A caller who wants the order left alone must pass
// SWP_NOZORDER, as a null handle does not say so.
inline HWND const HWND_TOP = nullptr;
inline HWND const HWND_BOTTOM = reinterpret_cast<HWND>(static_cast<LONG_PTR>(1));
// Going through LONG_PTR widens -1 with its sign to a full pointer, all bits set. These are
// markers for the insert-after argument and not windows. They are const, not constexpr, because
// reinterpret_cast is not allowed in a constant expression.
inline HWND const HWND_TOPMOST = reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1));
inline HWND const HWND_NOTOPMOST = reinterpret_cast<HWND>(static_cast<LONG_PTR>(-2));

// ---- RedrawWindow -----------------------------------------------------------
inline constexpr UINT RDW_INVALIDATE = 0x0001;
inline constexpr UINT RDW_INTERNALPAINT = 0x0002;
inline constexpr UINT RDW_ERASE = 0x0004;
// Cancels RDW_INVALIDATE. Internal paint, erase and frame have such a pair too, so leaving out a
// flag is not the same as passing its opposite.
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
// Being zero, it lets the result serve as an index: result - WAIT_OBJECT_0 is the signalled
// handle's place. In a wait that also watches the message queue, n handles make WAIT_OBJECT_0 + n
// the answer for a message, so 0 with no handles.
inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_TIMEOUT = 258;
// The same number as INFINITE, but this one is a result and INFINITE a timeout argument.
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
// Virtual keys are not characters, though the numbers overlap: 0x25 is '%' as a character and 0x2E
// (VK_DELETE) is '.'. Don't compare the codes of WM_CHAR with these names.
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
// The keypad digits run without a gap up to VK_NUMPAD9, so key - VK_NUMPAD0 is the digit: 0x65
// gives 5.
inline constexpr UINT VK_NUMPAD0 = 0x60;
inline constexpr UINT VK_NUMPAD9 = 0x69;
inline constexpr UINT VK_MULTIPLY = 0x6A;
inline constexpr UINT VK_ADD = 0x6B;
inline constexpr UINT VK_SEPARATOR = 0x6C;
inline constexpr UINT VK_SUBTRACT = 0x6D;
inline constexpr UINT VK_DECIMAL = 0x6E;
inline constexpr UINT VK_DIVIDE = 0x6F;
// The function keys follow one another, so Fn is VK_F1 + n - 1: F5 is 0x70 + 4 = 0x74.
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
// The sided codes keep the order of VK_SHIFT, VK_CONTROL and VK_MENU in pairs, left then right:
// left is 0xA0 + 2 * (key - VK_SHIFT). VK_MENU (0x12) gives 0xA4, and one more is its right key.
inline constexpr UINT VK_LSHIFT = 0xA0;
inline constexpr UINT VK_RSHIFT = 0xA1;
inline constexpr UINT VK_LCONTROL = 0xA2;
inline constexpr UINT VK_RCONTROL = 0xA3;
inline constexpr UINT VK_LMENU = 0xA4;
inline constexpr UINT VK_RMENU = 0xA5;
// The characters beside these codes are those of a US keyboard; other layouts put other characters
// on the same codes.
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
// A second name for SM_CXDLGFRAME's index; SM_CXSIZEFRAME is likewise SM_CXFRAME.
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
// The screen height less one caption: on a 480-line mode, 480 - 19 = 461.
inline constexpr int SM_CYFULLSCREEN = 17;
// The indexes have gaps: 18 has no name here and falls under "any other index 0".
inline constexpr int SM_MOUSEPRESENT = 19;
inline constexpr int SM_CYVSCROLL = 20;
inline constexpr int SM_CXHSCROLL = 21;
inline constexpr int SM_SWAPBUTTON = 23;
inline constexpr int SM_CXMIN = 28;
// Its 27 equals a caption and the sizing frame above and below it: 19 + 2 * 4.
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
// The 8 extra pixels equal two sizing frames of 4: on a 640-wide mode a maximized window is 648
// wide, enough for its frame to lie just outside the screen on both sides.
inline constexpr int SM_CXMAXIMIZED = 61;
inline constexpr int SM_CYMAXIMIZED = 62;
inline constexpr int SM_CMOUSEBUTTONS = 43;
inline constexpr int SM_XVIRTUALSCREEN = 76;
inline constexpr int SM_YVIRTUALSCREEN = 77;
// With one monitor and an origin of 0, 0, the virtual screen is the same rectangle as the screen.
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
// The name is a number packed in a pointer (32513 is 0x7F01, upper bits zero). It must not be read
// as a string; code that takes either kind has to check for a value below 0x10000 first.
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
// The same number as IDC_ARROW and the same type, so the compiler can't catch a mix-up: only the
// call, LoadIconA or LoadCursorA, decides which is meant.
inline LPCSTR const IDI_APPLICATION = MAKEINTRESOURCEA(32512);
inline LPCSTR const IDI_HAND = MAKEINTRESOURCEA(32513);
inline LPCSTR const IDI_QUESTION = MAKEINTRESOURCEA(32514);
inline LPCSTR const IDI_EXCLAMATION = MAKEINTRESOURCEA(32515);
inline LPCSTR const IDI_ASTERISK = MAKEINTRESOURCEA(32516);

}  // namespace win
