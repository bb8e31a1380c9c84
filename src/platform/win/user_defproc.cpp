// DefWindowProcA: the default handling of the messages the program sees,
// non-client hit testing, and the STATIC control.
#include <algorithm>
#include <cstring>

#include "platform/win/gdi_objects.h"
#include "platform/win/user.h"
#include "platform/win/user_internal.h"

namespace win {
namespace user {
namespace {

// Gives windows their default behaviour: DefWindowProcA answers a message itself or turns it into
// further messages sent to the same window. HitTest names the part of a window under a screen
// point, and a press on that part comes back as a hit code that becomes a WM_SYSCOMMAND or a
// scroll message. StaticProc puts the STATIC control's few differences on top and leaves the rest
// to DefWindowProcA. Sent messages can run program code that destroys the window, so a Window
// pointer has to be looked up again with Find before it is used after a Send.
int FrameWidth(DWORD style, DWORD exStyle) {
    if (style & WS_THICKFRAME) return GetSystemMetrics(SM_CXFRAME);
    if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) return GetSystemMetrics(SM_CXDLGFRAME);
    if (style & WS_BORDER) return GetSystemMetrics(SM_CXBORDER);
    return 0;
}

// Works from the outside in: whole window, client area, frame, caption, then scroll bars. The
// order matters, because each test relies on the earlier ones having ruled their areas out.
LRESULT HitTest(Window* w, POINT pt) {
    const RECT r = ScreenRect(w);
    if (!InRect(r, pt)) return HTNOWHERE;
    // A minimized window has no parts to tell apart, so all of it acts as a caption.
    if (w->style & WS_MINIMIZE) return HTCAPTION;
    const RECT c = ScreenClient(w);
    if (InRect(c, pt)) return HTCLIENT;
    const int b = FrameWidth(w->style, w->exStyle);
    RECT inner{r.left + b, r.top + b, r.right - b, r.bottom - b};
    if (!InRect(inner, pt)) {
        if (!(w->style & WS_THICKFRAME)) return HTBORDER;
        // Corners reach further along the edge than the frame is thick, so they are easier to
        // grab. With a size of 18, a point on the left edge 10 pixels below the top gives
        // HTTOPLEFT, not HTLEFT.
        const int corner = GetSystemMetrics(SM_CXSIZE);
        const bool left = pt.x < r.left + corner, right = pt.x >= r.right - corner;
        const bool top = pt.y < r.top + corner, bottom = pt.y >= r.bottom - corner;
        if (pt.y < inner.top) return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
        if (pt.y >= inner.bottom) return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
        if (pt.x < inner.left) return top ? HTTOPLEFT : bottom ? HTBOTTOMLEFT : HTLEFT;
        // The top, bottom and left edges have been ruled out, so the point is on the right edge.
        return top ? HTTOPRIGHT : bottom ? HTBOTTOMRIGHT : HTRIGHT;
    }
    if ((w->style & WS_CAPTION) == WS_CAPTION) {
        const RECT caption{inner.left, inner.top, inner.right, inner.top + GetSystemMetrics(SM_CYCAPTION)};
        if (InRect(caption, pt)) {
            const int box = GetSystemMetrics(SM_CXSIZE);
            if ((w->style & WS_SYSMENU)) {
                if (pt.x < inner.left + box) return HTSYSMENU;
                if (pt.x >= inner.right - box) return HTCLOSE;
                // The boxes are counted from the right in steps of one box. With inner.right at
                // 200 and a box of 18, close starts at 182, maximize at 164 and minimize at 146.
                // Either style bit reserves both places.
                if (!(w->style & WS_CHILD) && (w->style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX))) {
                    if (pt.x >= inner.right - 2 * box) return HTMAXBUTTON;
                    if (pt.x >= inner.right - 3 * box) return HTMINBUTTON;
                }
            }
            return HTCAPTION;
        }
    }
    // The bars lie outside the client rectangle, along its right and bottom sides. The square
    // where the two meet belongs to neither and gives HTSIZE, but only when both bars exist.
    const bool v = (w->style & WS_VSCROLL) != 0, h = (w->style & WS_HSCROLL) != 0;
    const RECT vbar{c.right, c.top, c.right + GetSystemMetrics(SM_CXVSCROLL), c.bottom};
    const RECT hbar{c.left, c.bottom, c.right, c.bottom + GetSystemMetrics(SM_CYHSCROLL)};
    if (v && InRect(vbar, pt)) return HTVSCROLL;
    if (h && InRect(hbar, pt)) return HTHSCROLL;
    if (v && h && pt.x >= c.right && pt.y >= c.bottom) return HTSIZE;
    return HTNOWHERE;
}

// A press on a standard scroll bar: its arrows scroll a line, the track
// beside the thumb a page.
void ScrollClick(HWND window, Window* w, bool vertical, POINT pt) {
    const RECT c = ScreenClient(w);
    const ScrollBar& sb = vertical ? w->vscroll : w->hscroll;
    const int arrow = vertical ? GetSystemMetrics(SM_CYVSCROLL) : GetSystemMetrics(SM_CXHSCROLL);
    const int thumb = vertical ? GetSystemMetrics(SM_CYVTHUMB) : GetSystemMetrics(SM_CXHTHUMB);
    const int start = vertical ? c.top : c.left;
    const int length = vertical ? c.bottom - c.top : c.right - c.left;
    const int at = (vertical ? pt.y : pt.x) - start;
    WORD code;
    // The first arrow is tested first, so it wins where a very short bar makes the two arrows
    // overlap.
    if (at < arrow) {
        code = SB_LINEUP;
    } else if (at >= length - arrow) {
        code = SB_LINEDOWN;
    } else {
        // The distance the thumb can travel, not the whole bar. With length 200, arrows of 16 and
        // a thumb of 16 it is 152; position 50 in a range of 0 to 100 puts the thumb at 16 + 76 =
        // 92. A press from 92 to 107 hits the thumb and sends nothing. A bar too short for its
        // parts gets a travel of 0.
        const int track = std::max(0, length - 2 * arrow - thumb);
        const int range = sb.max - sb.min;
        // The product is formed in long long because position times track can exceed an int. An
        // empty range would divide by zero, so its thumb rests against the first arrow.
        const int thumbAt =
            arrow + (range > 0 ? static_cast<int>(static_cast<long long>(sb.pos - sb.min) * track / range) : 0);
        if (at < thumbAt)
            code = SB_PAGEUP;
        else if (at >= thumbAt + thumb)
            code = SB_PAGEDOWN;
        else
            return;
    }
    const UINT message = vertical ? WM_VSCROLL : WM_HSCROLL;
    Send(window, message, MAKEWPARAM(code, 0), 0);
    // The program may destroy the window while handling the scroll, so the closing SB_ENDSCROLL
    // goes out only if the window still exists.
    if (Find(window)) Send(window, message, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
}

// The parent is asked first, and a nonzero answer from it ends the matter. Otherwise the hit code
// in the low word of lParam chooses the cursor. Returns FALSE when no cursor was set.
LRESULT SetCursorDefault(HWND window, Window* w, WPARAM wParam, LPARAM lParam) {
    if ((w->style & WS_CHILD) && w->parent) {
        if (Send(w->parent->handle, WM_SETCURSOR, wParam, lParam)) return TRUE;
        w = Find(window);
        if (!w) return FALSE;
    }
    // Read as signed, because HTERROR is negative and would not match as an unsigned word.
    const LRESULT ht = static_cast<SHORT>(LOWORD(static_cast<ULONG_PTR>(lParam)));
    switch (ht) {
        case HTCLIENT:
            if (w->cls && w->cls->cursor) {
                SetCursor(w->cls->cursor);
                return TRUE;
            }
            return FALSE;
        case HTERROR: return FALSE;
        case HTLEFT:
        case HTRIGHT: SetCursor(LoadCursorA(nullptr, IDC_SIZEWE)); return TRUE;
        case HTTOP:
        case HTBOTTOM: SetCursor(LoadCursorA(nullptr, IDC_SIZENS)); return TRUE;
        case HTTOPLEFT:
        case HTBOTTOMRIGHT: SetCursor(LoadCursorA(nullptr, IDC_SIZENWSE)); return TRUE;
        case HTTOPRIGHT:
        case HTBOTTOMLEFT: SetCursor(LoadCursorA(nullptr, IDC_SIZENESW)); return TRUE;
        default: SetCursor(LoadCursorA(nullptr, IDC_ARROW)); return TRUE;
    }
}

// Limits a requested size in place, for windows with a sizing frame or that are neither popup nor
// child. The minimum is applied last, so it wins if the two limits conflict: a width of 50 with
// limits 112 and 1000 becomes 112. The window is looked up again after GetMinMax, and if it is
// gone the request stays as it was.
void ClampToTracking(HWND window, Window* w, WINDOWPOS* pos) {
    if (!pos || (pos->flags & SWP_NOSIZE)) return;
    if (!((w->style & WS_THICKFRAME) || !(w->style & (WS_POPUP | WS_CHILD)))) return;
    if (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) return;
    const MINMAXINFO mm = GetMinMax(w);
    if (!Find(window)) return;
    pos->cx = std::max<int>(std::min<int>(pos->cx, mm.ptMaxTrackSize.x), mm.ptMinTrackSize.x);
    pos->cy = std::max<int>(std::min<int>(pos->cy, mm.ptMaxTrackSize.y), mm.ptMinTrackSize.y);
}

}  // namespace

LRESULT StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NCHITTEST: {
            Window* w = Find(window);
            // Without SS_NOTIFY the control lets the mouse through to what lies beneath it; with
            // the style, normal hit testing applies.
            if (w && !(w->style & SS_NOTIFY)) return HTTRANSPARENT;
            break;
        }
        case WM_GETDLGCODE: return DLGC_STATIC;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(window, &ps);
            PaintStaticControl(window, dc);
            EndPaint(window, &ps);
            return 0;
        }
        case WM_SETTEXT: {
            const LRESULT r = DefWindowProcA(window, message, wParam, lParam);
            // The default handling only stores the text, so the repaint must be requested here.
            // Erasing as well keeps the end of a longer old text from staying visible.
            InvalidateRect(window, nullptr, TRUE);
            return r;
        }
        default: break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace user

using namespace user;

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = Find(window);
    if (!w || w == S().desktop) return 0;
    switch (message) {
        case WM_NCCREATE: {
            const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
            // A name that is really a small number is not a string and must not be read as one.
            if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->text = cs->lpszName;
            if (w->style & WS_HSCROLL) w->hscroll = ScrollBar{0, 100, 0};
            if (w->style & WS_VSCROLL) w->vscroll = ScrollBar{0, 100, 0};
            return TRUE;
        }
        case WM_NCHITTEST: return HitTest(w, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        case WM_NCACTIVATE:
            if (Visible(w)) gdi::PaintFrame(window, wParam != 0);
            return TRUE;
        case WM_NCPAINT:
            // A child's frame follows the active state of its top-level window, since S().active
            // is compared with that window and not with the child.
            if (Visible(w)) gdi::PaintFrame(window, TopLevelOf(w)->handle == S().active);
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            // Nothing is drawn, but the pair marks the window as painted; without it WM_PAINT
            // would keep coming.
            BeginPaint(window, &ps);
            EndPaint(window, &ps);
            return 0;
        }
        case WM_ERASEBKGND: {
            if (!w->cls || !w->cls->brush) return 0;
            RECT client{};
            GetClientRect(window, &client);
            FillRect(reinterpret_cast<HDC>(wParam), &client, w->cls->brush);
            return 1;
        }
        case WM_SETTEXT: w->text = lParam ? reinterpret_cast<LPCSTR>(lParam) : ""; return TRUE;
        case WM_GETTEXT: {
            auto* buffer = reinterpret_cast<LPSTR>(lParam);
            if (!buffer || wParam == 0) return 0;
            // Leaves room for the terminating zero: a buffer of 5 given "Cursor" receives "Curs"
            // and the result is 4. The zero size refused above would wrap around in this
            // subtraction.
            const std::size_t n = std::min<std::size_t>(w->text.size(), static_cast<std::size_t>(wParam) - 1);
            std::memcpy(buffer, w->text.data(), n);
            buffer[n] = '\0';
            return static_cast<LRESULT>(n);
        }
        case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
        case WM_CLOSE: DestroyWindow(window); return 0;
        case WM_SYSCOMMAND:
            // The low four bits carry extra detail such as the edge being sized, so they are
            // masked off before the command is compared.
            switch (wParam & 0xFFF0) {
                case SC_CLOSE:
                    // Closing goes through WM_CLOSE, which lets the program's own procedure refuse
                    // or ask first.
                    if (!(w->cls && (w->cls->style & CS_NOCLOSE))) Send(window, WM_CLOSE, 0, 0);
                    return 0;
                case SC_MINIMIZE: ShowWindow(window, SW_MINIMIZE); return 0;
                case SC_MAXIMIZE: ShowWindow(window, SW_MAXIMIZE); return 0;
                case SC_RESTORE: ShowWindow(window, SW_RESTORE); return 0;
                default: return 0;
            }
        case WM_NCLBUTTONDOWN: {
            const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            switch (static_cast<LRESULT>(wParam)) {
                case HTCLOSE: Send(window, WM_SYSCOMMAND, SC_CLOSE, lParam); break;
                case HTMINBUTTON: Send(window, WM_SYSCOMMAND, SC_MINIMIZE, lParam); break;
                case HTMAXBUTTON:
                    Send(window, WM_SYSCOMMAND, (w->style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE, lParam);
                    break;
                case HTCAPTION: Send(window, WM_SYSCOMMAND, SC_MOVE + HTCAPTION, lParam); break;
                case HTVSCROLL: ScrollClick(window, w, true, pt); break;
                case HTHSCROLL: ScrollClick(window, w, false, pt); break;
                default:
                    // The edge and corner codes are consecutive, so HTLEFT becomes SC_SIZE + 1 and
                    // HTBOTTOMRIGHT becomes SC_SIZE + 8.
                    if (wParam >= static_cast<WPARAM>(HTLEFT) && wParam <= static_cast<WPARAM>(HTBOTTOMRIGHT))
                        Send(window, WM_SYSCOMMAND, SC_SIZE + (wParam - HTLEFT + 1), lParam);
                    break;
            }
            return 0;
        }
        case WM_NCLBUTTONDBLCLK:
            if (static_cast<LRESULT>(wParam) == HTCAPTION && (w->style & WS_MAXIMIZEBOX) && !(w->style & WS_CHILD))
                Send(window, WM_SYSCOMMAND, (w->style & (WS_MAXIMIZE | WS_MINIMIZE)) ? SC_RESTORE : SC_MAXIMIZE,
                     lParam);
            else if (static_cast<LRESULT>(wParam) == HTSYSMENU && (w->style & WS_SYSMENU))
                Send(window, WM_SYSCOMMAND, SC_CLOSE, lParam);
            return 0;
        case WM_MOUSEACTIVATE:
            if ((w->style & WS_CHILD) && w->parent) {
                // The question climbs from parent to parent, and the first nonzero answer is used.
                // Only when none is given does the click activate.
                const LRESULT r = Send(w->parent->handle, WM_MOUSEACTIVATE, wParam, lParam);
                if (r) return r;
            }
            return MA_ACTIVATE;
        case WM_ACTIVATE:
            if (LOWORD(wParam) != WA_INACTIVE && !(w->style & WS_MINIMIZE)) SetFocus(window);
            return 0;
        case WM_SETCURSOR: return SetCursorDefault(window, w, wParam, lParam);
        case WM_WINDOWPOSCHANGING: ClampToTracking(window, w, reinterpret_cast<WINDOWPOS*>(lParam)); return 0;
        case WM_WINDOWPOSCHANGED: {
            const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
            if (!pos) return 0;
            if (!(pos->flags & SWP_NOCLIENTMOVE)) {
                // WM_MOVE goes before WM_SIZE, and its handler may destroy the window, hence the
                // new lookup before the size is read. A program that handles WM_WINDOWPOSCHANGED
                // itself does not get these two messages from here.
                Send(window, WM_MOVE, 0, MAKELPARAM(w->client.left, w->client.top));
                w = Find(window);
                if (!w) return 0;
            }
            if (!(pos->flags & SWP_NOCLIENTSIZE)) {
                const WPARAM kind = (w->style & WS_MINIMIZE)   ? SIZE_MINIMIZED
                                    : (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED
                                                               : SIZE_RESTORED;
                Send(window, WM_SIZE, kind,
                     MAKELPARAM(w->client.right - w->client.left, w->client.bottom - w->client.top));
            }
            return 0;
        }
        case WM_SYSKEYDOWN:
            // Bit 29 tells that Alt is held. The key may arrive at a child, but it is the
            // top-level window that is asked to close.
            if (wParam == VK_F4 && (lParam & (1 << 29))) {
                Window* top = TopLevelOf(w);
                if (top) Send(top->handle, WM_SYSCOMMAND, SC_CLOSE, 0);
            }
            return 0;
        case WM_CANCELMODE:
            // Only this window's own capture is released; another window's is left in place.
            if (S().capture == window) ReleaseCapture();
            return 0;
        case WM_QUERYOPEN:
        case WM_QUERYENDSESSION: return TRUE;
        default: return 0;
    }
}

}  // namespace win
