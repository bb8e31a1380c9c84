// The window manager's own state, shared by the user*.cpp files of the
// platform layer (not for callers outside src/platform/win).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/win/handle_table.h"
#include "platform/win/user.h"
#include "platform/win/user_layer.h"

namespace win::user {

struct Class {
    ATOM atom = 0;
    std::string name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int wndExtra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH brush = nullptr;
    LPCSTR menuName = nullptr;  // as given (a number or a pointer kept by the caller)
    std::string menuNameCopy;
    bool system = false;
    int windows = 0;
};

struct ScrollBar {
    int min = 0;
    int max = 0;
    int pos = 0;
};

// State a system control keeps with its window.
struct ControlData {
    virtual ~ControlData() = default;
};

struct DialogInfo {
    bool modal = false;
    bool ended = false;
    LONG_PTR result = 0;
    HWND savedFocus = nullptr;
};

struct Window {
    HWND handle = nullptr;
    Class* cls = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    WNDPROC proc = nullptr;
    HINSTANCE instance = nullptr;
    LONG_PTR id = 0;
    LONG_PTR userData = 0;
    std::vector<unsigned char> extra;
    Window* parent = nullptr;       // the desktop for top-level windows
    Window* owner = nullptr;        // top-level windows only
    std::vector<Window*> children;  // z-order, top first
    RECT rect{};                    // window rectangle in the parent's client coordinates
    RECT client{};                  // client rectangle in the parent's client coordinates
    RECT normal{};                  // restored rectangle (parent's client coordinates)
    POINT minPos{-1, -1};
    POINT maxPos{-1, -1};
    std::string text;
    std::vector<std::pair<ATOM, HANDLE>> props;
    ScrollBar hscroll, vscroll;
    RECT update{};  // invalid part of the client area (client coordinates), empty when none
    bool erase = false;
    bool eraseUnhandled = false;  // WM_ERASEBKGND answered 0: BeginPaint reports fErase
    bool frameDirty = false;
    bool internalPaint = false;
    bool destroying = false;
    bool destroyed = false;
    bool restoreToMaximized = false;
    HWND lastActivePopup = nullptr;
    std::unique_ptr<DialogInfo> dialog;
    std::unique_ptr<ControlData> control;  // state of a system control (Edit)
};

struct Queued {
    MSG msg{};
    LRESULT hitTest = HTCLIENT;  // mouse input
    bool mouse = false;
    bool key = false;
    UINT keyVk = 0;  // the left/right form of a key message
};

struct Timer {
    HWND window = nullptr;
    ULONG_PTR id = 0;
    UINT elapse = 0;
    TIMERPROC proc = nullptr;
    DWORD due = 0;
};

struct LastClick {
    bool valid = false;
    HWND window = nullptr;
    int button = 0;
    bool client = true;
    DWORD time = 0;
    POINT pt{};
};

struct State {
    State();
    ~State();  // its windows' handles go stale
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    std::unordered_map<ULONG_PTR, std::unique_ptr<Window>> windows;  // by handle value
    std::vector<std::unique_ptr<Window>> graveyard;
    Window* desktop = nullptr;
    std::vector<std::unique_ptr<Class>> classes;
    ATOM nextClassAtom = 0xC000;

    HWND active = nullptr;
    HWND focus = nullptr;
    HWND capture = nullptr;
    bool appActive = true;
    bool focusNulled = false;   // SetFocus(nullptr) during an activation
    HWND reactivate = nullptr;  // to activate when the application becomes active

    std::deque<Queued> posted;
    std::deque<Queued> input;
    bool quit = false;
    int quitCode = 0;
    DWORD lastMessageTime = 0;
    POINT lastMessagePos{};

    std::vector<Timer> timers;
    ULONG_PTR nextTimerId = 1;

    unsigned char asyncKeys[256]{};
    unsigned char keys[256]{};
    POINT cursor{};
    bool clipped = false;
    RECT clip{};
    // A program starts under the desktop's arrow (IDC_ARROW's handle), as
    // it is shown until a window sets another.
    HCURSOR cursorShape = reinterpret_cast<HCURSOR>(ULONG_PTR{0x20000 + 32512});
    int cursorCount = 0;
    UINT doubleClickTime = 500;
    LastClick lastClick;

    int callDepth = 0;
    bool waitedForeverNoted = false;
    std::vector<std::pair<std::string, layer::DialogTemplate>> templates;
    std::vector<std::unique_ptr<std::vector<WINDOWPOS>>> deferred;
};

State& S();

// ---- small helpers ------------------------------------------------------------
inline int Width(const RECT& r) { return r.right - r.left; }
inline int Height(const RECT& r) { return r.bottom - r.top; }
inline RECT Offset(RECT r, int dx, int dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }
// The same text, ASCII letters in either case (user_window.cpp).
bool SameText(const std::string& a, const char* b);

// ---- atoms (user_atom.cpp) ----------------------------------------------------
// A name's atom: "#n" and MAKEINTATOM values stand for the integer atom n;
// 0 when the name is null or not in the table.
ATOM FindAtom(LPCSTR name);
// The name's atom, with one reference more; 0 on failure (last error set).
ATOM AddAtom(LPCSTR name);
// One reference less on a string atom; integer atoms are left alone.
void DeleteAtom(ATOM atom);

// ---- classes (user_class.cpp) -------------------------------------------------
Class* FindClass(LPCSTR name);  // by name (either case) or atom; null when none
void AddSystemClass(State& s, const char* name, UINT style, WNDPROC proc, int wndExtra, LPCSTR cursor);

// ---- windows (user_window.cpp) ----------------------------------------------
// The handle of every window not yet destroyed (the desktop too), kept for
// the whole process so that no HWND value is handed out twice, not even
// after a ResetWindowManager.
using WindowHandle = handles::Handle<handles::Kind::Window>;
handles::HandleTable<Window*, handles::Kind::Window>& WindowHandles();
Window* Find(HWND window);   // a live window (the desktop too), else null
Window* Check(HWND window);  // the same; sets ERROR_INVALID_WINDOW_HANDLE when null
inline HWND H(const Window* w) { return w ? w->handle : nullptr; }
// Puts w among its siblings: at the top (HWND_TOP, HWND_TOPMOST,
// HWND_NOTOPMOST or an unknown handle), the bottom, or below `after`.
void Link(Window* w, HWND after);
bool OwnedBy(const Window* w, const Window* owner);  // owner anywhere up w's chain of owners
int FrameBorder(DWORD style, DWORD exStyle);          // pixels on each side
RECT ScreenBounds();                                   // the host's display mode, at 0, 0
bool IsTopLevel(const Window* w);                            // a child of the desktop
Window* TopLevelOf(Window* w);                               // the top-level ancestor (itself when top-level)
bool IsDescendant(const Window* ancestor, const Window* w);  // strictly below
bool Visible(const Window* w);                               // itself and all its ancestors
bool Enabled(const Window* w);                               // itself (WS_DISABLED clear)
POINT ClientOrigin(const Window* w);                         // screen position of the client area's top left
RECT ScreenRect(const Window* w);
RECT ScreenClient(const Window* w);
RECT FrameInsets(DWORD style, DWORD exStyle, bool menu);
void ComputeClient(Window* w);
bool InRect(const RECT& r, POINT p);
RECT Intersect(const RECT& a, const RECT& b);
bool EmptyRect(const RECT& r);
RECT Union(const RECT& a, const RECT& b);
void PurgeGraveyard();

// ---- position (user_position.cpp) -------------------------------------------
MINMAXINFO GetMinMax(Window* w);
// The one place the position, size, z-order and visibility change.
BOOL SetPos(HWND window, WINDOWPOS pos);
void BringOwnedAbove(Window* w);
// The rectangle a window gets for a ShowWindow min/max/restore command, in
// its parent's client coordinates; sets the state bits and adds to *swpFlags.
RECT MinMaximize(Window* w, int command, UINT* swpFlags);

// ---- messages (user_message.cpp) --------------------------------------------
LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The dialog controls' pictures (user_controldraw.cpp), painted on their
// WM_PAINT into the DC BeginPaint gave.
void PaintStaticControl(HWND window, HDC dc);
void PaintButtonControl(HWND window, HDC dc, UINT check, bool pressed);
// caret: where typing goes (a character index), or -1 without the focus.
void PaintEditControl(HWND window, HDC dc, bool readOnly, int caret);
LRESULT CallProc(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void ForgetQueued(HWND window);
void ForgetTimers(HWND window);
void QueueInput(const Queued& q);
DWORD Now();
// Invalidate (or validate) part of a window's client area; the frame with RDW_FRAME.
void Redraw(Window* w, const RECT* clientRect, UINT flags);
// Whether any message (posted, input, quit, paint, due timer) waits for the filter.
bool MessageWaiting();
// Waits for input up to a deadline (or the next timer); false when nothing can come.
bool WaitForInputUntil(const DWORD* deadline);

// ---- focus and activation (user_focus.cpp) ----------------------------------
// Activates a top-level window (null deactivates); how: WA_ACTIVE or WA_CLICKACTIVE.
void Activate(Window* w, WORD how, bool bringToTop);
// The window to activate when the active one goes away (hidden or destroyed).
void ActivateOther(Window* leaving);
void SetFocusTo(HWND window);
void KillCaptureFor(Window* w);

// ---- input (user_input.cpp) -------------------------------------------------
// Key and button state as the message is taken out of the queue.
void ApplyKeyMessage(const Queued& q);
void ApplyMouseMessage(const Queued& q);
// The extra handling of a mouse message being taken out of the queue
// (WM_PARENTNOTIFY, WM_MOUSEACTIVATE, WM_SETCURSOR); false when it is eaten.
bool ProcessMouseMessage(const Queued& q);
WPARAM MouseKeyFlags();

// ---- procedures of the system classes ---------------------------------------
LRESULT StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);  // user_button.cpp

// ---- dialogs from a template in hand (user_dialog.cpp) -----------------------
// The registered template of that name or number, null when there is none.
const layer::DialogTemplate* FindDialogTemplate(LPCSTR name);
// CreateDialogParamA and DialogBoxParamA with the template itself.
HWND CreateDialogFrom(const layer::DialogTemplate& dialogTemplate, HWND owner, DLGPROC procedure, LPARAM param);
LONG_PTR DialogBoxFrom(const layer::DialogTemplate& dialogTemplate, HWND owner, DLGPROC procedure, LPARAM param);

// ---- compiled-in resources (user_cursor.cpp; menus and accelerators use the keys too) ----------------------------------
// Keys of a module's resource: the module (null: the program's own) and the
// name in upper case, or "#" and the number.
std::uintptr_t ResourceModuleKey(HMODULE module);
std::string ResourceNameKey(LPCSTR name);

// Resources registered under a module and a name whose handles live as long
// as the process: handle base + serial, a serial given once per name and kept
// when the resource is registered again (cursors, accelerator tables).
template <typename T>
class FixedResources {
public:
    explicit FixedResources(std::uintptr_t handleBase) : base_(handleBase) {}
    // Registers `value` under the name, replacing an earlier one; its serial.
    int Put(HMODULE module, LPCSTR name, T value) {
        Entry& entry = byName_[{ResourceModuleKey(module), ResourceNameKey(name)}];
        if (entry.serial == 0) {
            entry.serial = next_++;
            bySerial_[entry.serial] = &entry;
        }
        entry.value = std::move(value);
        return entry.serial;
    }
    // The serial registered under the name; 0 for none (or a null name).
    int Serial(HMODULE module, LPCSTR name) const {
        if (!name) return 0;
        const auto found = byName_.find({ResourceModuleKey(module), ResourceNameKey(name)});
        return found == byName_.end() ? 0 : found->second.serial;
    }
    // The resource of a serial; null for none.
    const T* BySerial(int serial) const {
        const auto found = bySerial_.find(serial);
        return found == bySerial_.end() ? nullptr : &found->second->value;
    }
    std::uintptr_t HandleValue(int serial) const { return base_ + static_cast<std::uintptr_t>(serial); }
    // The serial a handle value names; 0 for any other value.
    int SerialOf(const void* handle) const {
        const auto value = reinterpret_cast<std::uintptr_t>(handle);
        if (value <= base_ || value - base_ >= static_cast<std::uintptr_t>(next_)) return 0;
        return static_cast<int>(value - base_);
    }

private:
    struct Entry {
        int serial = 0;
        T value{};
    };
    std::map<std::pair<std::uintptr_t, std::string>, Entry> byName_;
    std::map<int, const Entry*> bySerial_;
    int next_ = 1;
    std::uintptr_t base_;
};
// A registered cursor of the module, null (ERROR_RESOURCE_NAME_NOT_FOUND) when none.
HCURSOR LoadProgramCursor(HMODULE module, LPCSTR name);

}  // namespace win::user
