// The system's "Edit" control: a line of text with a selection, typing,
// caret keys, a length limit, case and number styles, and its notifications
// (WM_COMMAND with EN_SETFOCUS, EN_KILLFOCUS, EN_UPDATE, EN_CHANGE,
// EN_MAXTEXT) and colour query (WM_CTLCOLOREDIT, or WM_CTLCOLORSTATIC when
// read-only or disabled, while painting). The text is the window text. It
// draws its frame, its text and, while it has the focus, the caret; its
// formatting rectangle (EM_GETRECT) is the client area less one pixel at the
// left and right, one system-font line (16 pixels) high for a single-line
// control.
#include <algorithm>
#include <string>

#include "platform/win/user.h"
#include "platform/win/user_internal.h"

namespace win::user {
namespace {

constexpr int kDefaultLimit = 30000;
constexpr int kLargestLimit = 0x7FFFFFFE;
constexpr int kLineHeight = 16;

// The selection runs between two byte offsets into the window text: anchor is the end that stays,
// caret the end that moves, and either may be the smaller. Anchor 5 with caret 2 selects bytes 2
// to 4; equal values mean no selection.
struct EditData : ControlData {
    int anchor = 0;
    int caret = 0;
    int limit = kDefaultLimit;
};

EditData* Data(Window* w) { return w ? dynamic_cast<EditData*>(w->control.get()) : nullptr; }

// The receiver's procedure may change or destroy the edit control before this returns, so callers
// pass a handle and must look up the window and its data again before using them afterwards.
void Notify(HWND edit, WORD code) {
    Window* w = Find(edit);
    if (!w) return;
    Window* parent = (w->style & WS_CHILD) ? w->parent : w->owner;
    if (!parent || parent == S().desktop) return;
    Send(parent->handle, WM_COMMAND, MAKEWPARAM(static_cast<int>(w->id), code), reinterpret_cast<LPARAM>(edit));
}

char Convert(DWORD style, char c) {
    if ((style & ES_UPPERCASE) && c >= 'a' && c <= 'z') return static_cast<char>(c - 32);
    if ((style & ES_LOWERCASE) && c >= 'A' && c <= 'Z') return static_cast<char>(c + 32);
    return c;
}

// Replaces the selection by the text (cut to the limit); notifies a change.
void ReplaceSelection(HWND edit, std::string insert) {
    Window* w = Find(edit);
    EditData* d = Data(w);
    if (!d) return;
    // Case styles apply here to typed and EM_REPLACESEL text alike; WM_SETTEXT does not come this
    // way and keeps its case.
    for (char& c : insert) c = Convert(w->style, c);
    const int length = static_cast<int>(w->text.size());
    const int lo = std::min(d->anchor, d->caret), hi = std::max(d->anchor, d->caret);
    // The selected bytes are about to go, so they count as free: limit 10, length 9 and 3 bytes
    // selected leave room for 4. The text can already be longer than the limit, since EM_LIMITTEXT
    // does not cut it, hence the floor at 0.
    const int room = std::max(0, d->limit - (length - (hi - lo)));
    bool full = false;
    if (static_cast<int>(insert.size()) > room) {
        insert.resize(static_cast<std::size_t>(room));
        full = true;
    }
    // Judged after the cut: typing into a full control with nothing selected sends EN_MAXTEXT but
    // neither EN_UPDATE nor EN_CHANGE.
    const bool changed = hi > lo || !insert.empty();
    w->text.replace(static_cast<std::size_t>(lo), static_cast<std::size_t>(hi - lo), insert);
    // Text and offsets are final before the first notification, because a handler may read them,
    // edit again or destroy the window. Below this step the code works from the handle and flags,
    // not from w or d.
    d->anchor = d->caret = lo + static_cast<int>(insert.size());
    InvalidateRect(edit, nullptr, TRUE);
    if (full) Notify(edit, EN_MAXTEXT);
    if (changed) {
        Notify(edit, EN_UPDATE);
        Notify(edit, EN_CHANGE);
    }
}

}  // namespace

LRESULT EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = Find(window);
    if (!w) return 0;
    // The window owns the edit data from here on. Messages arriving before it exists fall through
    // to DefWindowProcA.
    if (message == WM_NCCREATE) {
        w->control = std::make_unique<EditData>();
        return DefWindowProcA(window, message, wParam, lParam);
    }
    EditData* d = Data(w);
    if (!d) return DefWindowProcA(window, message, wParam, lParam);
    const int length = static_cast<int>(w->text.size());
    const bool readOnly = (w->style & ES_READONLY) != 0;
    switch (message) {
        case WM_GETDLGCODE:
            return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS |
                   ((w->style & ES_MULTILINE) ? DLGC_WANTALLKEYS : 0);
        case WM_SETTEXT: {
            DefWindowProcA(window, message, wParam, lParam);
            // The old offsets could lie beyond the new text, so both go back to 0. The data is
            // looked up again because storing the text may have run other code.
            if (EditData* e = Data(Find(window))) e->anchor = e->caret = 0;
            InvalidateRect(window, nullptr, TRUE);
            Notify(window, EN_UPDATE);
            Notify(window, EN_CHANGE);
            return TRUE;
        }
        case WM_CHAR: {
            if (readOnly) return 0;
            const char c = static_cast<char>(wParam & 0xFF);
            if (c == '\b') {
                if (d->anchor == d->caret) {
                    if (d->caret == 0) return 0;
                    // Backspace selects the byte before the caret and lets ReplaceSelection delete
                    // it: caret 4 gets anchor 3, byte 3 goes and both ends land on 3.
                    d->anchor = d->caret - 1;
                }
                ReplaceSelection(window, std::string());
                return 0;
            }
            if (c == '\r' && (w->style & ES_MULTILINE)) {
                ReplaceSelection(window, "\r\n");
                return 0;
            }
            // The unsigned cast lets bytes from 128 up through; as signed chars they would be
            // negative and dropped as control characters.
            if (static_cast<unsigned char>(c) < 32) return 0;
            if ((w->style & ES_NUMBER) && (c < '0' || c > '9')) return 0;
            ReplaceSelection(window, std::string(1, c));
            return 0;
        }
        case WM_KEYDOWN: {
            const bool shift = GetKeyState(VK_SHIFT) < 0;
            const int lo = std::min(d->anchor, d->caret), hi = std::max(d->anchor, d->caret);
            switch (wParam) {
                // Without Shift an arrow key collapses a selection to its edge instead of moving
                // by one: anchor 2 and caret 6 become 2 on Left and 6 on Right. With Shift the
                // caret alone moves, since the anchor is left as it was below.
                case VK_LEFT: d->caret = (!shift && lo != hi) ? lo : std::max(0, d->caret - 1); break;
                case VK_RIGHT: d->caret = (!shift && lo != hi) ? hi : std::min(length, d->caret + 1); break;
                case VK_HOME: d->caret = 0; break;
                case VK_END: d->caret = length; break;
                case VK_DELETE:
                    if (readOnly) return 0;
                    if (lo == hi) {
                        if (d->caret >= length) return 0;
                        // The mirror of backspace: the byte after the caret is selected, then
                        // removed.
                        d->anchor = d->caret + 1;
                    }
                    ReplaceSelection(window, std::string());
                    return 0;
                default: return 0;
            }
            if (!shift) d->anchor = d->caret;
            InvalidateRect(window, nullptr, TRUE);
            return 0;
        }
        case EM_SETSEL: {
            // Cutting to 32 bits first makes -1 come out negative whether the caller passed it as
            // a 32-bit or a 64-bit value. A negative start drops the selection; start 0 with end
            // -1 selects the whole text.
            const int start = static_cast<int>(static_cast<LONG>(wParam));
            int end = static_cast<int>(static_cast<LONG>(lParam));
            if (start < 0) {
                d->anchor = d->caret;
                return 0;
            }
            if (end < 0) end = length;
            d->anchor = std::clamp(start, 0, length);
            d->caret = std::clamp(end, 0, length);
            InvalidateRect(window, nullptr, TRUE);
            return 0;
        }
        case EM_GETSEL: {
            const int lo = std::min(d->anchor, d->caret), hi = std::max(d->anchor, d->caret);
            if (auto* p = reinterpret_cast<DWORD*>(wParam)) *p = static_cast<DWORD>(lo);
            if (auto* p = reinterpret_cast<DWORD*>(lParam)) *p = static_cast<DWORD>(hi);
            // The result holds 16 bits of each offset, so for text beyond 65535 bytes the two
            // pointers carry the full values.
            return MAKELRESULT(lo, hi);
        }
        case EM_LIMITTEXT:
            d->limit =
                (wParam == 0 || wParam > static_cast<WPARAM>(kLargestLimit)) ? kLargestLimit : static_cast<int>(wParam);
            return 0;
        case EM_GETLIMITTEXT: return d->limit;
        // The read-only style is checked for typed keys and not here, so a program can still edit
        // such a control. A null text deletes the selection.
        case EM_REPLACESEL: ReplaceSelection(window, lParam ? reinterpret_cast<LPCSTR>(lParam) : ""); return 0;
        case EM_SETREADONLY:
            if (wParam)
                w->style |= ES_READONLY;
            else
                w->style &= ~ES_READONLY;
            return TRUE;
        case EM_GETRECT: {
            auto* r = reinterpret_cast<RECT*>(lParam);
            if (!r) return 0;
            // A client area of 100 by 24 gives {1, 0, 99, 16} for a single line and {1, 0, 99, 24}
            // for a multi-line control; the limits keep the rectangle from inverting when the
            // control is tiny.
            const int cw = w->client.right - w->client.left, ch = w->client.bottom - w->client.top;
            *r = RECT{std::min(1, cw), 0, std::max(0, cw - 1),
                      (w->style & ES_MULTILINE) ? ch : std::min(ch, kLineHeight)};
            return 0;
        }
        case WM_SETFOCUS:
            InvalidateRect(window, nullptr, TRUE);  // the caret shows
            Notify(window, EN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            InvalidateRect(window, nullptr, TRUE);  // the caret goes
            Notify(window, EN_KILLFOCUS);
            return 0;
        case WM_LBUTTONDOWN:
            SetFocus(window);
            if (EditData* e = Data(Find(window))) e->anchor = e->caret = length;
            InvalidateRect(window, nullptr, TRUE);
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            // The caret is read before BeginPaint, which can send messages that destroy the window
            // and its data; that is also why w is looked up again. -1 tells the painter to draw no
            // caret.
            const int caret = GetFocus() == window ? d->caret : -1;
            HDC dc = BeginPaint(window, &ps);
            w = Find(window);
            if (w) PaintEditControl(window, dc, readOnly, caret);
            EndPaint(window, &ps);
            return 0;
        }
        case WM_ENABLE: InvalidateRect(window, nullptr, TRUE); return 0;
        default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace win::user
