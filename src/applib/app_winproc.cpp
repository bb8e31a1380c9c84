// The window procedures of the main window and its child windows.
#include "applib/app.h"

#include "applib/app_internal.h"
#include "applib/editbutton.h"
#include "applib/input.h"
#include "applib/soundhooks.h"
#include "applib/winbuffer.h"

using namespace win;
using namespace gsapp;

// Handles the messages of the main window and, through ChildWindowProc, of its children. Cases
// that return settle a message, while those that break go on to DefWindowProcA. Painting, sizing,
// scrolling and palette work goes to the helpers shared with the dialogs, and mouse and keyboard
// messages go to ProcessInputMessage. Pressing a mouse button also raises the window and realises
// its palette before the input code sees the click. Destroying the main window posts the quit
// message that ends PumpMessages.
LRESULT GSWindow::ParentWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_DESTROY: {
            DetachBuffers(window);
            if (window == gApp.mainWindow) {
                PostQuitMessage(0);
                gApp.mainWindow = nullptr;
                return 0;
            }
            if (gApp.dialogWindow == window) gApp.dialogWindow = nullptr;
            // A window other than the main one hands over to the next in the stacking order, which
            // comes to the top with its palette realised.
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
            // wParam is 1 or 0 here, and ChildWindowProc turns it into an active or inactive
            // caption, so the children change together with the program.
            for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
                SendMessageA(c, WM_ACTIVATE, wParam, lParam);
            if (!wParam) {
                StopAllMovies();
                SoundStop(-1);
                SoundPause(-1, 1);
            } else {
                SoundPause(-1, 0);
            }
            break;
        case WM_SETCURSOR:
            // While a dialog is open it gets the cursor message instead; DialogProc works out the
            // mouse position in the dialog's own coordinates.
            if (gApp.openDialog) return DialogProc(gApp.openDialog, message, wParam, lParam);
            return ProcessInputMessage(window, message, wParam, lParam);
        case WM_GETMINMAXINFO:
            if (OnGetMinMaxInfo(window, reinterpret_cast<MINMAXINFO*>(lParam))) return 0;
            break;
        case WM_NCHITTEST: {
            const LRESULT hit = DefWindowProcA(window, message, wParam, lParam);
            // Without a system menu the close box must not react, so the hit is reported as
            // nowhere.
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
            BringWindowToTop(window);
            if (GSBuffer* b = FindWinBuffer(window)) b->RealizePalette(0);
            return ProcessInputMessage(window, message, wParam, lParam);
        case WM_COMMAND:
            // The edit button code sees the command before the program's hook does; its result is
            // not used, so the hook runs in any case.
            EditButtonMessageHook(window, message, wParam, lParam);
            if (GameHooks().executeCommand) GameHooks().executeCommand(wParam);
            return 0;
        case WM_CTLCOLOREDIT:
            // A result other than 0 is the brush for the edit field; 0 leaves the colours to the
            // default handling.
            if (const LRESULT r = EditButtonMessageHook(window, message, wParam, lParam)) return r;
            break;
        case WM_SYSCOMMAND:
            // Windows uses the low four bits of the command itself, so they are masked off; a
            // double click on the caption would otherwise not match.
            if ((wParam & 0xFFF0) == SC_MAXIMIZE) {
                if (GSBuffer* b = FindWinBuffer(window); b && !(b->drawFlags & GSBUF_SCALE)) {
                    i32 cw = 0;
                    i32 ch = 0;
                    ClientSize(window, &cw, &ch);
                    // The client area already shows the whole buffer, so there is nothing to gain
                    // and the command is dropped. Scaled buffers are let through.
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
            // A page is the full client size, without overlap.
            const i32 page = horizontal ? cw : ch;
            const u32 rel = horizontal ? GSSCROLL_REL_X : GSSCROLL_REL_Y;
            const u32 abs = horizontal ? GSSCROLL_ABS_X : GSSCROLL_ABS_Y;
            i32 amount = 0;
            u32 mode = 0;
            switch (LOWORD(wParam)) {
                case SB_LINEUP: mode = rel; amount = -16; break;
                case SB_LINEDOWN: mode = rel; amount = 16; break;
                case SB_PAGEUP: mode = rel; amount = -page; break;
                case SB_PAGEDOWN: mode = rel; amount = page; break;
                case SB_THUMBPOSITION:
                // The thumb position comes in the high word, which holds 16 bits, so positions
                // reach 65535 at most.
                case SB_THUMBTRACK: mode = abs; amount = HIWORD(wParam); break;
                case SB_TOP: mode = abs; amount = 0; break;
                // Meant to lie beyond the end: ScrollView clamps it to the real limit.
                case SB_BOTTOM: mode = abs; amount = 777777; break;
                default: break;
            }
            // Other codes, such as the end of a scroll, leave mode at 0 and move nothing. The axis
            // not concerned gets 0.
            if (mode) ScrollView(window, mode, horizontal ? amount : 0, horizontal ? 0 : amount);
            return 0;
        }
        case WM_ENTERIDLE:
            if (wParam == 0 && reinterpret_cast<HWND>(lParam) != window)
                PostMessageA(reinterpret_cast<HWND>(lParam), WM_ENTERIDLE, wParam, lParam);
            return 0;
        case WM_QUERYNEWPALETTE: return RealizeOnPaletteMessage(window, false);
        case WM_PALETTECHANGED:
            // The window's own palette change is ignored, as in DialogProc, so the message does
            // not set itself off again.
            if (reinterpret_cast<HWND>(wParam) != window) return RealizeOnPaletteMessage(window, false);
            return 0;
        // The sender gets lParam back, the same result a dialog gives, but no window is closed.
        case GSWM_HOTSPOT: return lParam;
        case GSWM_SCROLLVIEW:
            // The two positions are read as signed 16-bit values, so negative relative steps work.
            ScrollView(window, static_cast<u32>(wParam), GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            return 0;
        case GSWM_DIALOG:
            // Passed on to the active dialog, whose result is returned; without one the answer is
            // 0.
            return gApp.dialogWindow ? SendMessageA(gApp.dialogWindow, GSWM_DIALOG, wParam, lParam) : 0;
        default: break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Differs from the main window's procedure in WM_ACTIVATE alone: the caption is drawn active only
// for a wParam of exactly 1, which is also what ParentWindowProc sends its children when the
// program becomes active.
LRESULT GSWindow::ChildWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ACTIVATE) {
        SendMessageA(window, WM_NCACTIVATE, wParam == 1 ? 1 : 0, 0);
        return DefWindowProcA(window, message, wParam, lParam);
    }
    return ParentWindowProc(window, message, wParam, lParam);
}
