// The system's "Button" control (push buttons, check boxes, radio buttons,
// group boxes) and the dialog-item helpers that read and set text and checks.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/win/user.h"
#include "platform/win/user_internal.h"

namespace win::user {
namespace {

// State of one button, created by ButtonProc on WM_NCCREATE and owned by the window's control
// pointer.
struct ButtonData : ControlData {
    UINT check = BST_UNCHECKED;
    bool pressed = false;  // the left button went down over it and is held
};

// Null for a missing window, one without control data, or one whose data belongs to another kind
// of control, so callers can pass the result of Find unchecked.
ButtonData* Data(Window* w) { return w ? dynamic_cast<ButtonData*>(w->control.get()) : nullptr; }

DWORD Kind(const Window* w) { return w->style & BS_TYPEMASK; }

bool IsRadio(DWORD kind) { return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON; }

// Tells the parent through WM_COMMAND, with the id in the low word and the code in the high word:
// id 12 with BN_DOUBLECLICKED (5) gives 0x0005000C. Buttons that are not children, or sit directly
// on the desktop, have nobody to tell.
void Notify(HWND button, WORD code) {
    Window* w = Find(button);
    if (!w || !(w->style & WS_CHILD) || !w->parent || w->parent == S().desktop) return;
    Send(w->parent->handle, WM_COMMAND, MAKEWPARAM(static_cast<int>(w->id), code), reinterpret_cast<LPARAM>(button));
}

// The automatic radio buttons of w's group: back to the nearest sibling with
// WS_GROUP (w itself when it has it), forward to the next one. The children
// list is in z-order, top first, which is creation order for dialog items.
std::vector<HWND> RadioGroup(Window* w) {
    // Handles are returned rather than pointers, so Click looks each window up again before
    // changing it.
    std::vector<HWND> group;
    if (!w->parent) return group;
    const std::vector<Window*>& siblings = w->parent->children;
    const auto at = std::find(siblings.begin(), siblings.end(), w);
    if (at == siblings.end()) return group;
    auto first = at;
    while (first != siblings.begin() && !((*first)->style & WS_GROUP)) --first;
    // With siblings A (WS_GROUP), B, C, D (WS_GROUP) and w = C, first is A and the walk stops at
    // D, leaving A, B and C as candidates. If no earlier sibling has WS_GROUP, the group starts at
    // the first child.
    for (auto it = first; it != siblings.end(); ++it) {
        if (it != first && ((*it)->style & WS_GROUP)) break;
        // Group boxes, labels and other button kinds may stand between the radio buttons; they are
        // passed over without ending the group.
        if ((*it)->cls == w->cls && Kind(*it) == BS_AUTORADIOBUTTON) group.push_back((*it)->handle);
    }
    return group;
}

// Shared by the mouse, the space key and BM_CLICK. Only the automatic kinds change their own
// check; for the others the parent gets the notification and the mark stays as it was.
void Click(HWND button) {
    Window* w = Find(button);
    ButtonData* d = Data(w);
    if (!d) return;
    const DWORD kind = Kind(w);
    if (kind == BS_AUTOCHECKBOX) {
        d->check = d->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
        InvalidateRect(button, nullptr, TRUE);
    } else if (kind == BS_AUTORADIOBUTTON) {
        for (HWND other : RadioGroup(w))
            if (ButtonData* o = Data(Find(other))) {
                o->check = other == button ? BST_CHECKED : BST_UNCHECKED;
                InvalidateRect(other, nullptr, TRUE);
            }
    }
    // Sent last: the parent can then read the new check in its handler, and since the handler may
    // destroy the button, w and d must not be used after it.
    Notify(button, BN_CLICKED);
}

}  // namespace

LRESULT ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = Find(window);
    if (!w) return 0;
    if (message == WM_NCCREATE) {
        w->control = std::make_unique<ButtonData>();
        return DefWindowProcA(window, message, wParam, lParam);
    }
    ButtonData* d = Data(w);
    // Messages that arrive before WM_NCCREATE has made the data get the default handling.
    if (!d) return DefWindowProcA(window, message, wParam, lParam);
    const DWORD kind = Kind(w);
    switch (message) {
        case WM_GETDLGCODE: {
            if (kind == BS_GROUPBOX) return DLGC_STATIC;
            LRESULT code = DLGC_BUTTON;
            if (kind == BS_DEFPUSHBUTTON) code |= DLGC_DEFPUSHBUTTON;
            if (kind == BS_PUSHBUTTON) code |= DLGC_UNDEFPUSHBUTTON;
            if (IsRadio(kind)) code |= DLGC_RADIOBUTTON;
            return code;
        }
        case WM_NCHITTEST:
            // Lets the mouse reach the controls that a group box surrounds.
            if (kind == BS_GROUPBOX) return HTTRANSPARENT;
            break;
        case BM_GETCHECK: return d->check;
        case BM_SETCHECK:
            // Only two states are stored; another value, such as BST_INDETERMINATE, is kept as
            // unchecked.
            d->check = wParam == BST_CHECKED ? BST_CHECKED : BST_UNCHECKED;
            InvalidateRect(window, nullptr, TRUE);
            return 0;
        case BM_CLICK: Click(window); return 0;
        case WM_LBUTTONDOWN:
            d->pressed = true;
            InvalidateRect(window, nullptr, TRUE);
            SetFocus(window);
            // With the capture held, the button-up message comes here even if the pointer has left
            // the button, so pressed does not stay set.
            SetCapture(window);
            return 0;
        case WM_LBUTTONUP: {
            // pressed is saved and cleared before the capture is released and Click runs, so code
            // called from there sees the button already up.
            const bool wasPressed = d->pressed;
            d->pressed = false;
            if (wasPressed) InvalidateRect(window, nullptr, TRUE);
            if (GetCapture() == window) ReleaseCapture();
            RECT client{};
            GetClientRect(window, &client);
            // A release outside the client area cancels the click. A release without a press here,
            // as when the mouse was dragged in, does nothing either.
            if (wasPressed && InRect(client, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)})) Click(window);
            return 0;
        }
        case WM_LBUTTONDBLCLK:
            // These kinds report the double click itself. For the rest the second press counts as
            // an ordinary one, so two quick clicks on a check box toggle it twice.
            if (IsRadio(kind) || kind == BS_OWNERDRAW || (w->style & BS_NOTIFY)) {
                Notify(window, BN_DOUBLECLICKED);
                return 0;
            }
            d->pressed = true;
            SetCapture(window);
            return 0;
        case WM_KEYUP:
            if (wParam == VK_SPACE) Click(window);
            return 0;
        case WM_CHAR:
        case WM_KEYDOWN: return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(window, &ps);
            PaintButtonControl(window, dc, d->check, d->pressed);
            EndPaint(window, &ps);
            return 0;
        }
        // Repaints for the new enabled state, then still goes on to the default handling.
        case WM_ENABLE: InvalidateRect(window, nullptr, TRUE); break;
        default: break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace win::user

namespace win {

using namespace user;

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
    HWND item = GetDlgItem(dialog, id);
    return item ? SetWindowTextA(item, text) : FALSE;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size) {
    // Cleared before the lookup, so a missing item leaves an empty string instead of old bytes.
    if (buffer && size > 0) buffer[0] = '\0';
    HWND item = GetDlgItem(dialog, id);
    return item ? static_cast<UINT>(GetWindowTextA(item, buffer, size)) : 0;
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND item = GetDlgItem(dialog, id);
    return item ? SendMessageA(item, message, wParam, lParam) : 0;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND item = GetDlgItem(dialog, id);
    if (!item) return FALSE;
    SendMessageA(item, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    // A missing item answers 0, the same as BST_UNCHECKED.
    return static_cast<UINT>(SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0));
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
    if (!Check(dialog)) return FALSE;
    // With first 10, last 12 and check 11, items 10 and 12 are cleared and 11 is set. Ids without
    // an item are skipped, and a check outside the range clears the whole range.
    for (int id = first; id <= last; ++id)
        if (HWND item = GetDlgItem(dialog, id)) SendMessageA(item, BM_SETCHECK, id == check ? BST_CHECKED : 0, 0);
    return TRUE;
}

}  // namespace win
