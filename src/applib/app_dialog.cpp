// The procedures of the library's dialog windows and their stub windows.
#include "applib/app.h"

#include "applib/app_internal.h"
#include "applib/dirty.h"
#include "applib/editbutton.h"
#include "applib/hotspot.h"
#include "applib/input.h"
#include "applib/interface.h"
#include "applib/winbuffer.h"
#include "platform/win/compose.h"
#include "platform/win/kernel.h"

using namespace win;
using namespace gsapp;

namespace {

// Answers the messages of the library's dialog boxes and puts a second window procedure in front
// of a dialog and its stub child, so that keys go to the library's input code. While the dialog's
// modal loop is idle, WM_ENTERIDLE drives the frames: input is latched, then GSWM_DIALOGFRAME
// processes and draws the hotspots, flushes the dirty areas and presents. GSWM_HOTSPOT ends the
// dialog with its wParam as the result. Window properties under the two names below lead from a
// subclassed window to its earlier procedure and from a dialog to its stub.
constexpr const char* kDialogProcProp = "GearsetDefaultDialogProc";
constexpr const char* kStubProp = "StubWnd";

// WM_DEADCHAR lies inside the numeric range and has to be taken out by hand; WM_SYSDEADCHAR lies
// just past its end.
bool IsKeyMessage(UINT m) { return m >= WM_KEYDOWN && m <= WM_SYSCHAR && m != WM_DEADCHAR; }

// The property is stored before the procedure is swapped, so the new procedure finds its
// predecessor from its first message on. Call it once per window: a second call would store the
// new procedure as its own predecessor and make it call itself without end.
void Subclass(HWND window) {
    SetPropA(window, kDialogProcProp, reinterpret_cast<HANDLE>(GetWindowLongA(window, GWL_WNDPROC)));
    SetWindowLongA(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&GearsetDefaultDialogProc));
}

// A dialog procedure can only say whether it handled a message. The real result has to be left in
// DWL_MSGRESULT, and TRUE tells the dialog manager to return that value.
LONG_PTR Answer(HWND dialog, LONG_PTR result) {
    SetWindowLongA(dialog, DWL_MSGRESULT, result);
    return TRUE;
}

bool IsMouseMessage(UINT m) {
    return (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK);
}

}  // namespace

LONG_PTR GSWindow::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            SetFocus(dialog);
            Subclass(dialog);
            // A dialog without controls has no child to take the keyboard focus, so it gets a
            // one-pixel static window. GearsetDefaultDialogProc moves the focus there on
            // WM_ACTIVATE.
            if (!GetWindow(dialog, GW_CHILD)) {
                HWND stub = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 1, 1, dialog, nullptr,
                                            gApp.instance, nullptr);
                if (stub) {
                    Subclass(stub);
                    SetPropA(dialog, kStubProp, stub);
                }
                // Posted, not sent, so it arrives after initialisation is over. It focuses the
                // stub and then makes this dialog gApp.dialogWindow.
                PostMessageA(dialog, WM_ACTIVATE, WA_ACTIVE, 0);
            }
            gApp.openDialog = dialog;
            return 1;
        }
        case WM_ENTERIDLE: {
            // A wParam of 0 means that a dialog box is idle; a menu reports another value and
            // drives no frames.
            if (wParam != 0) return 0;
            HWND target = reinterpret_cast<HWND>(lParam);
            if (target == dialog) {
                const u32 now = timeGetTime();
                // The signed difference survives the wrap of the clock. With a deadline of 1000, a
                // message at 990 gives -10 and no frame; one at 1003 draws and sets the next
                // deadline to 1053, so late frames are not made up for.
                if (static_cast<i32>(now - gApp.dialogFrameDeadline) >= 0) {
                    gApp.dialogFrameDeadline = now + 50;
                    LatchInput();
                    SendMessageA(dialog, GSWM_DIALOGFRAME, 0, 0);
                }
            } else if (target) {
                // The idle dialog is another window: the message goes on to it, and its own
                // procedure then finds itself named in lParam.
                PostMessageA(target, WM_ENTERIDLE, wParam, lParam);
            }
            return 0;
        }
        case GSWM_DIALOGFRAME: {
            GSBuffer* b = FindWinBuffer(dialog);
            if (b) {
                // Hotspots are processed even while the dialog is hidden; only the drawing depends
                // on visibility.
                ProcessHotspots(GetLastInterfaceId());
                if (IsWindowVisible(dialog)) {
                    DrawHotspots(0, 0);
                    if (b->dirty) {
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
            // Bit 29 of lParam is set while Alt is held. Without Alt, Enter ends the dialog with 1
            // and Escape with 2, by way of GSWM_HOTSPOT.
            if (!(lParam & (LPARAM{1} << 29)) && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
                SendMessageA(dialog, GSWM_HOTSPOT, wParam == VK_RETURN ? 1 : 2, 0);
                return 1;
            }
            ProcessInputMessage(dialog, message, wParam, lParam);
            return 0;
        case WM_GETDLGCODE: return Answer(dialog, DLGC_WANTALLKEYS);
        case WM_SETCURSOR: {
            ProcessInputMessage(dialog, message, wParam, lParam);
            const UINT mouse = HIWORD(static_cast<ULONG_PTR>(lParam));
            // Read as signed because hit-test codes can be negative; the test below 1 covers those
            // and HTNOWHERE.
            const i32 hit = static_cast<SHORT>(LOWORD(static_cast<ULONG_PTR>(lParam)));
            if (mouse == WM_MOUSEMOVE || hit < 1) {
                POINT p{};
                GetCursorPos(&p);
                ScreenToClient(dialog, &p);
                // WM_SETCURSOR carries no position, so the mouse message is rebuilt from the
                // cursor's place in the dialog's client coordinates.
                ProcessInputMessage(dialog, mouse, 0, MAKELPARAM(p.x, p.y));
            }
            return 0;
        }
        case WM_DESTROY: {
            DetachBuffers(dialog);
            // Both globals are cleared only if they still name this dialog, since another one may
            // have taken them over.
            if (gApp.dialogWindow == dialog) gApp.dialogWindow = nullptr;
            if (gApp.openDialog == dialog) gApp.openDialog = nullptr;
            HWND parent = GetParent(dialog);
            HWND top = parent ? GetTopWindow(parent) : nullptr;
            if (!top) top = parent;
            if (top) BringWindowToTop(top);
            // Walks down the stacking order from the window now on top; the first buffer that has
            // a palette realises it, and the walk stops there.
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
            // Only a dialog with a system menu is ended here; otherwise 0 leaves the message to
            // the default handling.
            if (GetWindowLongA(dialog, GWL_STYLE) & WS_SYSMENU) {
                EndDialog(dialog, static_cast<LONG_PTR>(wParam));
                return 1;
            }
            return 0;
        // Reports the background as erased, so the dialog's own colour is not painted before the
        // buffers.
        case WM_ERASEBKGND: return Answer(dialog, 1);
        case GSWM_HOTSPOT:
            EndDialog(dialog, static_cast<LONG_PTR>(wParam));
            return Answer(dialog, lParam);
        case WM_QUERYNEWPALETTE: return Answer(dialog, RealizeOnPaletteMessage(dialog, true));
        case WM_PALETTECHANGED:
            // wParam names the window that changed the palette. Answering its own change would set
            // the message off again in a circle.
            if (reinterpret_cast<HWND>(wParam) != dialog) return Answer(dialog, RealizeOnPaletteMessage(dialog, true));
            return 0;
        case WM_COMMAND:
        // The hook's result is returned as it is: for WM_CTLCOLOREDIT the dialog manager takes the
        // brush from the return value, not from DWL_MSGRESULT.
        case WM_CTLCOLOREDIT: return EditButtonMessageHook(dialog, message, wParam, lParam);
        default: break;
    }
    if (IsKeyMessage(message) || IsMouseMessage(message)) {
        ProcessInputMessage(dialog, message, wParam, lParam);
        return 0;
    }
    return 0;
}

// Runs ahead of the earlier procedure of a dialog or its stub. Cases that return keep the message
// from that procedure, as with key and character messages, which go to the input code; cases that
// break pass it on.
LRESULT GearsetDefaultDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ACTIVATE:
            if (HWND stub = static_cast<HWND>(GetPropA(window, kStubProp))) SetFocus(stub);
            break;
        case WM_SETFOCUS:
            // wParam is the window losing the focus. When there is none, the message stops here.
            if (wParam == 0) return 0;
            break;
        // Gives movies, sound and child windows the same treatment as in a main window, before the
        // earlier procedure sees the message too.
        case WM_ACTIVATEAPP: GSWindow::ParentWindowProc(window, message, wParam, lParam); break;
        case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_WANTALLKEYS;
        default:
            if ((message >= WM_KEYDOWN && message <= WM_CHAR) || (message >= WM_SYSKEYDOWN && message <= WM_SYSCHAR))
                return ProcessInputMessage(window, message, wParam, lParam);
            break;
    }
    WNDPROC previous = reinterpret_cast<WNDPROC>(GetPropA(window, kDialogProcProp));
    if (!previous) return DefWindowProcA(window, message, wParam, lParam);
    return CallWindowProcA(previous, window, message, wParam, lParam);
}
