// Dialog boxes: templates registered with the layer, creation, the modal
// loop with WM_ENTERIDLE, EndDialog, DefDlgProcA and IsDialogMessageA.
#include <cstring>
#include <string>

#include "platform/win/modules.h"
#include "platform/win/user.h"
#include "platform/win/user_internal.h"
#include "platform/win/user_layer.h"

namespace win {
namespace user {
namespace {

// Builds dialogs from registered templates and runs them. CreateFromTemplate makes the window and
// its controls, lets the program initialise them and then shows the result. For a modal dialog,
// DialogBoxFrom disables the owner while RunModal pumps messages through IsDialogMessageA, until
// EndDialog sets the ended flag and the result that the loop reads. DefDlgProcA offers each
// message to the program's procedure before its own handling, and remembers the focused control
// while the dialog is inactive. Program code can destroy a dialog during most of these steps, so
// handles are looked up again afterwards.
constexpr WORD kButtonClicked = 0;  // BN_CLICKED

// Numbers and names share one key space: number 101 gives "#101", as does the string "#101". Only
// the letters A to Z are folded, so "About" and "ABOUT" are the same template. The callers refuse
// a null name first, which would otherwise count as number 0.
std::string TemplateKey(LPCSTR name) {
    if (IS_INTRESOURCE(name)) return "#" + std::to_string(LOWORD(reinterpret_cast<ULONG_PTR>(name)));
    std::string key = name;
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return key;
}

// The result points into the registered list, so it should not be kept across a later
// registration.
const layer::DialogTemplate* FindTemplate(LPCSTR name) {
    if (!name) return nullptr;
    const std::string key = TemplateKey(name);
    for (const auto& [k, t] : S().templates)
        if (k == key) return &t;
    return nullptr;
}

// Returns null when the window's class reserved too few extra bytes. The value is copied out
// bytewise because the extra bytes need not be aligned for it.
DLGPROC DialogProcOf(const Window* w) {
    if (!w || w->extra.size() < static_cast<std::size_t>(DWL_DLGPROC) + sizeof(LONG_PTR)) return nullptr;
    LONG_PTR v = 0;
    std::memcpy(&v, w->extra.data() + DWL_DLGPROC, sizeof v);
    return reinterpret_cast<DLGPROC>(v);
}

LONG_PTR MessageResultOf(const Window* w) {
    if (!w || w->extra.size() < static_cast<std::size_t>(DWL_MSGRESULT) + sizeof(LONG_PTR)) return 0;
    LONG_PTR v = 0;
    std::memcpy(&v, w->extra.data() + DWL_MSGRESULT, sizeof v);
    return v;
}

// For these messages the procedure's return value is itself the answer. For others it only says
// whether the message was handled, and the answer is taken from DWL_MSGRESULT.
bool DialogProcAnswersDirectly(UINT message) {
    return message == WM_INITDIALOG || (message >= 0x0132 && message <= 0x0138) || message == 0x0039 ||
           message == 0x002E || message == 0x002F || message == 0x0037;
}

// Does nothing when the focus is outside the dialog, so an earlier saved control is not
// overwritten by a foreign one.
void SaveFocus(HWND dialog) {
    Window* d = Find(dialog);
    Window* f = Find(S().focus);
    if (d && d->dialog && f && IsDescendant(d, f)) d->dialog->savedFocus = f->handle;
}

// Gives the focus back to the control that had it (after an activation only
// when there is one; on WM_SETFOCUS else to the first tab stop or the dialog).
void RestoreFocus(HWND dialog, bool justActivated) {
    Window* d = Find(dialog);
    if (!d || !d->dialog || (d->style & WS_MINIMIZE) || d->dialog->ended) return;
    HWND target = d->dialog->savedFocus;
    Window* t = Find(target);
    if (!t || !IsDescendant(d, t)) {
        if (justActivated) return;
        target = GetNextDlgTabItem(dialog, nullptr, FALSE);
        if (!target) return;
    }
    // Cleared before SetFocus, which can send messages that lead back here; each saved control is
    // thus used once.
    d->dialog->savedFocus = nullptr;
    SetFocus(target);
}

HWND CreateFromTemplate(const layer::DialogTemplate& given, HWND owner, DLGPROC procedure, LPARAM param,
                        bool modal) {
    // A copy, because the messages sent below run program code that could register a template and
    // so change or move the one passed in.
    const layer::DialogTemplate t = given;
    Window* ownerWindow = nullptr;
    if (owner) {
        ownerWindow = Check(owner);
        if (!ownerWindow) return nullptr;
    }
    DWORD style = t.style;
    const bool visible = (style & WS_VISIBLE) != 0;
    // Kept hidden until the controls exist and WM_INITDIALOG has been handled, so a half-built
    // dialog is not seen.
    style &= ~WS_VISIBLE;
    // The template gives the client size and position. If the frame turns 0, 0, 200, 100 into -3,
    // -22, 203, 103, the window becomes 206 by 125 and starts 3 left of and 22 above the given
    // point, which leaves the client area where the template put it.
    RECT r{0, 0, t.cx, t.cy};
    AdjustWindowRectEx(&r, style, FALSE, t.exStyle);
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    int x = t.x + r.left;
    int y = t.y + r.top;
    // A top-level dialog is centred over the owner's top-level window, a child within the owner's
    // client area, and one without an owner on the screen. An owner from 100 to 500 and a width of
    // 206 give x = 100 + (400 - 206) / 2 = 197.
    if (style & DS_CENTER) {
        RECT ref{};
        if (ownerWindow && !(style & WS_CHILD))
            ref = ScreenRect(TopLevelOf(ownerWindow));
        else if (ownerWindow)
            GetClientRect(owner, &ref);
        else
            ref = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        x = ref.left + (ref.right - ref.left - width) / 2;
        y = ref.top + (ref.bottom - ref.top - height) / 2;
    } else if (ownerWindow && !(style & WS_CHILD)) {
        // The template's position is relative to the owner's client area, but a top-level window
        // needs screen coordinates. A child's position already fits.
        POINT p{x, y};
        ClientToScreen(owner, &p);
        x = p.x;
        y = p.y;
    }
    const char* className = t.className.empty() ? "#32770" : t.className.c_str();
    HWND dialog = CreateWindowExA(t.exStyle, className, t.title.c_str(), style, x, y, width, height, owner, nullptr,
                                  nullptr, nullptr);
    Window* w = Find(dialog);
    if (!w) return nullptr;
    // A template may name a class of the program's own, whose window may not have the dialog state
    // yet.
    if (!w->dialog) w->dialog = std::make_unique<DialogInfo>();
    w->dialog->modal = modal;
    // Set after the window is created, so the program's procedure does not yet see the messages
    // sent during creation.
    if (w->extra.size() >= static_cast<std::size_t>(DWL_DLGPROC) + sizeof(LONG_PTR))
        SetWindowLongA(dialog, DWL_DLGPROC, reinterpret_cast<LONG_PTR>(procedure));
    for (const layer::DialogItem& item : t.items) {
        HWND control = CreateWindowExA(item.exStyle, item.className.c_str(), item.text.c_str(), item.style | WS_CHILD,
                                       item.x, item.y, item.cx, item.cy, dialog,
                                       reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(item.id)), nullptr, nullptr);
        // One failed control fails the whole dialog; destroying the dialog takes the controls
        // already made with it.
        if (!control) {
            DestroyWindow(dialog);
            return nullptr;
        }
    }
    HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
    const LRESULT focusDefault = Send(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
    w = Find(dialog);
    if (!w) return nullptr;
    // A nonzero answer asks for the default focus. The tab stop is looked up anew because
    // initialisation may have hidden or disabled the first one. It is only saved here;
    // RestoreFocus hands it over when the dialog is activated.
    if (focusDefault && w->dialog && !w->dialog->savedFocus)
        w->dialog->savedFocus = GetNextDlgTabItem(dialog, nullptr, FALSE);
    if (visible) ShowWindow(dialog, SW_SHOWNORMAL);
    // Showing the dialog runs program code too, which may already have destroyed it.
    return Find(dialog) ? dialog : nullptr;
}

// Loops until the dialog is ended or destroyed, or WM_QUIT arrives. The result is copied out on
// each pass, so a dialog that vanishes still yields the last value seen.
LONG_PTR RunModal(HWND dialog, HWND owner) {
    LONG_PTR result = 0;
    MSG msg{};
    for (;;) {
        Window* d = Find(dialog);
        if (!d || !d->dialog) return result;
        result = d->dialog->result;
        if (d->dialog->ended) break;
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // Sent each time the queue runs empty, just before waiting. The owner's handler may
            // end or destroy the dialog, which is why its state is read again below.
            if (!(d->style & DS_NOIDLEMSG) && owner && Find(owner))
                Send(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(dialog));
            d = Find(dialog);
            if (!d || !d->dialog) return result;
            result = d->dialog->result;
            if (d->dialog->ended) break;
            if (MessageWaiting()) {
                // The idle answer posted something: go on after a moment rather than spinning.
                const DWORD deadline = Now() + 1;
                WaitForInputUntil(&deadline);
                continue;
            }
            if (!GetMessageA(&msg, nullptr, 0, 0)) {
                // WM_QUIT is meant for the program's main loop, so it is posted again for the
                // loops outside this one.
                PostQuitMessage(static_cast<int>(msg.wParam));
                break;
            }
        } else if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (!IsDialogMessageA(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    Window* d = Find(dialog);
    if (d && d->dialog) result = d->dialog->result;
    return result;
}

}  // namespace
}  // namespace user

using namespace user;

namespace user {

const layer::DialogTemplate* FindDialogTemplate(LPCSTR name) { return FindTemplate(name); }

HWND CreateDialogFrom(const layer::DialogTemplate& dialogTemplate, HWND owner, DLGPROC procedure, LPARAM param) {
    return CreateFromTemplate(dialogTemplate, owner, procedure, param, false);
}

LONG_PTR DialogBoxFrom(const layer::DialogTemplate& dialogTemplate, HWND owner, DLGPROC procedure, LPARAM param) {
    Window* ownerWindow = owner ? Check(owner) : nullptr;
    if (owner && !ownerWindow) return -1;
    // The top-level window is disabled rather than the given owner, which may be a child.
    HWND top = H(TopLevelOf(ownerWindow));
    // An owner that was already disabled, perhaps by an outer dialog, is not enabled again by this
    // function.
    const bool disable = top && IsWindowEnabled(top);
    if (disable) EnableWindow(top, FALSE);
    HWND dialog = CreateFromTemplate(dialogTemplate, top, procedure, param, true);
    if (!dialog) {
        if (disable && Find(top)) EnableWindow(top, TRUE);
        return -1;
    }
    const LONG_PTR result = RunModal(dialog, top);
    // The owner is enabled before the dialog is destroyed; a disabled window cannot take the
    // activation, which would then pass to some other window.
    if (disable && Find(top)) EnableWindow(top, TRUE);
    if (Find(dialog)) DestroyWindow(dialog);
    return result;
}

}  // namespace user

LONG_PTR DialogBoxParamA(HINSTANCE, LPCSTR templateName, HWND owner, DLGPROC procedure, LPARAM param) {
    const layer::DialogTemplate* found = FindTemplate(templateName);
    if (!found) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return -1;
    }
    return DialogBoxFrom(*found, owner, procedure, param);
}

// Returns as soon as the dialog is set up. The caller's own message loop has to pass messages to
// IsDialogMessageA for the dialog keys to work.
HWND CreateDialogParamA(HINSTANCE, LPCSTR templateName, HWND owner, DLGPROC procedure, LPARAM param) {
    const layer::DialogTemplate* found = FindTemplate(templateName);
    if (!found) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return CreateFromTemplate(*found, owner, procedure, param, false);
}

// Marks the dialog as ended and hides a modal one, but does not destroy it: RunModal notices the
// flag and DialogBoxFrom destroys the window. A modeless dialog gets only the flag and the result.
BOOL EndDialog(HWND dialog, LONG_PTR result) {
    Window* w = Check(dialog);
    if (!w) return FALSE;
    if (!w->dialog) {
        SetLastError(ERROR_WINDOW_NOT_DIALOG);
        return FALSE;
    }
    w->dialog->ended = true;
    w->dialog->result = result;
    if (!w->dialog->modal) return TRUE;
    // Comes before the activation moves on, so that the owner is able to receive it.
    if (Window* owner = w->owner) EnableWindow(owner->handle, TRUE);
    w = Find(dialog);
    if (!w) return TRUE;
    if (S().active == dialog) ActivateOther(w);
    if (Find(dialog))
        SetWindowPos(dialog, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
    // RunModal may be waiting in GetMessageA; this empty message wakes it so that it sees the
    // ended flag.
    PostMessageA(dialog, WM_NULL, 0, 0);
    return TRUE;
}

LRESULT DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = Find(dialog);
    if (!w) return 0;
    if (DLGPROC procedure = DialogProcOf(w)) {
        // Cleared before each call, so a procedure that sets no result does not return the one
        // left by an earlier message.
        if (w->extra.size() >= sizeof(LONG_PTR)) std::memset(w->extra.data() + DWL_MSGRESULT, 0, sizeof(LONG_PTR));
        const LRESULT handled = CallProc(procedure, dialog, message, wParam, lParam);
        w = Find(dialog);
        if (DialogProcAnswersDirectly(message)) return handled;
        // Read only if the dialog survived the call, since the result is stored in the window
        // itself.
        if (handled) return w ? MessageResultOf(w) : 0;
        if (!w) return 0;
    }
    switch (message) {
        case WM_INITDIALOG: return 0;
        case WM_ERASEBKGND: return 1;
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE)
                SaveFocus(dialog);
            else
                RestoreFocus(dialog, true);
            return 0;
        case WM_SETFOCUS: RestoreFocus(dialog, false); return 0;
        case WM_SHOWWINDOW:
            if (!wParam) SaveFocus(dialog);
            return DefWindowProcA(dialog, message, wParam, lParam);
        case WM_CLOSE:
            // Closing is turned into a press of the cancel button, so the program's procedure
            // decides how the dialog ends.
            PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, kButtonClicked),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
            return 0;
        default: return DefWindowProcA(dialog, message, wParam, lParam);
    }
}

// Goes through the direct children in list order, counting those that are tab stops, visible and
// enabled, and wraps at both ends. A null control, or one that is no longer a stop, gives the
// first or last stop.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    Window* d = Check(dialog);
    if (!d) return nullptr;
    std::vector<HWND> stops;
    for (Window* c : d->children)
        if ((c->style & WS_TABSTOP) && (c->style & WS_VISIBLE) && !(c->style & WS_DISABLED)) stops.push_back(c->handle);
    if (stops.empty()) return nullptr;
    if (control) {
        // The size is added before 1 is subtracted because the index is unsigned: with three
        // stops, going back from 0 gives (0 + 3 - 1) % 3 = 2.
        for (std::size_t i = 0; i < stops.size(); ++i)
            if (stops[i] == control)
                return previous ? stops[(i + stops.size() - 1) % stops.size()] : stops[(i + 1) % stops.size()];
    }
    return previous ? stops.back() : stops.front();
}

// FALSE means the message belongs elsewhere and the caller must dispatch it. TRUE means it has
// been used or dispatched here, so dispatching it again would deliver it twice.
BOOL IsDialogMessageA(HWND dialog, MSG* msg) {
    Window* d = Find(dialog);
    if (!d || !msg) return FALSE;
    Window* target = Find(msg->hwnd);
    if (!target || (target != d && !IsDescendant(d, target))) return FALSE;
    switch (msg->message) {
        case WM_KEYDOWN: {
            const LRESULT code = Send(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
            // The control asked for its keys itself, so the key skips the dialog handling and is
            // dispatched normally below.
            if (code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) break;
            switch (msg->wParam) {
                case VK_TAB: {
                    if (code & DLGC_WANTTAB) break;
                    const bool back = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
                    HWND next = GetNextDlgTabItem(dialog, GetFocus(), back ? TRUE : FALSE);
                    if (next) {
                        SetFocus(next);
                        // A text field reached by Tab gets its whole text selected, so typing
                        // replaces it.
                        if (Send(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) Send(next, EM_SETSEL, 0, -1);
                    }
                    return TRUE;
                }
                case VK_RETURN:
                    // Enter acts as IDOK whichever control has the focus, unless that control
                    // claimed the keys above.
                    Send(dialog, WM_COMMAND, MAKEWPARAM(IDOK, kButtonClicked),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
                    return TRUE;
                case VK_ESCAPE:
                    Send(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, kButtonClicked),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
                    return TRUE;
                default: break;
            }
            break;
        }
        case WM_CHAR: {
            const LRESULT code = Send(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
            if (code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) break;
            if (msg->wParam == '\t' && (code & DLGC_WANTTAB)) break;
            // Tab, Enter and Escape act on key down, so their characters are swallowed instead of
            // reaching a control that did not ask for them.
            if (msg->wParam == '\t' || msg->wParam == '\r' || msg->wParam == 27) return TRUE;
            break;
        }
        default: break;
    }
    // Asking for the dialog code may have destroyed the target; the message then counts as
    // handled.
    if (!Find(msg->hwnd)) return TRUE;
    TranslateMessage(msg);
    DispatchMessageA(msg);
    return TRUE;
}

namespace layer {

// Registering a name again replaces its template, with the same key rules as the lookup. Dialogs
// already open are unaffected, as they were built from a copy.
void RegisterDialogTemplate(LPCSTR name, const DialogTemplate& dialogTemplate) {
    if (!name) return;
    const std::string key = TemplateKey(name);
    auto& list = S().templates;
    for (auto& [k, t] : list)
        if (k == key) {
            t = dialogTemplate;
            return;
        }
    list.emplace_back(key, dialogTemplate);
}

}  // namespace layer
}  // namespace win
