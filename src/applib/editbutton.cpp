// The edit button: an interface button with a real "Edit" child window laid
// over it, and the message hook that routes the window's notifications and
// colours back into the hotspot scheme.
#include "applib/editbutton.h"

#include "applib/app.h"
#include "base/endian.h"
#include "base/gsfile.h"
#include "base/lasterror.h"
#include "applib/input.h"
#include "applib/interface.h"
#include "applib/palette.h"
#include "applib/scrollbar.h"
#include "applib/winbuffer.h"
#include "platform/win/gdi.h"

using namespace win;

namespace {

// Style bits taken off the stored style before the window is made, and the
// ones every edit window gets (child, visible, tab stop).
constexpr DWORD kStyleCleared = 0x80000000u | 0x40000000u | 0x10000000u | 0x10000u;
constexpr DWORD kStyleSet = 0x50010000u;
// Hotspot flag: notify the owner on every change of the text.
constexpr u32 kNotifyOnChange = 0x80000000u;
// Bytes of the record below version 2000.
constexpr u32 kOldRecordSize = 18;
// A colour as a palette-relative colour of the device context.
constexpr COLORREF kPaletteRelative = 0x02000000u;

// The library-wide background brush and the colour it was made of.
HBRUSH g_brush = nullptr;
COLORREF g_brushColour = 0;

void DeleteBrush() {
    if (g_brush) DeleteObject(reinterpret_cast<HGDIOBJ>(g_brush));
    g_brush = nullptr;
    g_brushColour = 0;
}

GSIEditButton* EditButtonById(u32 id) {
    GSIButton* b = FindButton(id);
    if (!b || b->type != GSIBTN_EDIT) return nullptr;
    return dynamic_cast<GSIEditButton*>(b);
}

GSIEditButton* ActiveEditButton() {
    GSHotspot* h = gHotspots.active;
    if (!h || !(h->flags & GSHS_BUTTON) || h->type != GSIBTN_EDIT) return nullptr;
    return dynamic_cast<GSIEditButton*>(h);
}

u32 SendEvent(GSHotspot* h, u32 flags) { return h->eventCallback ? h->eventCallback(h, flags) : h->HandleEvent(flags); }

u32 SendNotify(GSHotspot* h, u32 flags) {
    return h->notifyCallback ? h->notifyCallback(h->id, flags) : h->Notify(flags);
}

// A colour of the button (palette index, or GSCOLOR_RGB | RGB555) as RGB.
COLORREF ToRgb(const GSBuffer* buffer, u32 colour) {
    if (colour & GSCOLOR_RGB) {
        const u32 c = colour & 0x7FFF;
        return RGB(static_cast<BYTE>(((c >> 10) & 31) << 3), static_cast<BYTE>(((c >> 5) & 31) << 3),
                   static_cast<BYTE>((c & 31) << 3));
    }
    // A buffer without a palette of its own shows the program's.
    const GSPalette& palette = buffer->palette ? *buffer->palette : ProgramPalette();
    const GSPaletteEntry& e = palette.entries[colour & 0xFF];
    return RGB(e.red, e.green, e.blue);
}

}  // namespace

// ---- the button ----------------------------------------------------------------------------

GSIEditButton::GSIEditButton(GSInterface* i, u32 t, GSFile* file)
    : GSIButton(i, t, file), editWindow(nullptr), text(nullptr), style(0), textSize(0), textColour(0), backColour(0) {
    InstallInterfaceHooks();
    if (file == nullptr) return;
    const u32 version = gInterfaceVersion;
    if (version < GSI_VERSION_CHUNKED) {
        u8 scratch[kOldRecordSize];
        file->Read(scratch, kOldRecordSize);
        return;
    }
    u32 v = 0;
    if (version < GSI_VERSION_SAVED) {
        le::ReadU16(*file, v);
        style = static_cast<u32>(static_cast<i32>(static_cast<i16>(static_cast<u16>(v))));
    } else {
        le::ReadU32(*file, v);
        style = v;
    }
    v = 0;
    le::ReadU32(*file, v);
    textColour = v;
    v = 0;
    le::ReadU32(*file, v);
    backColour = v;
}

GSIEditButton::~GSIEditButton() {
    if (editWindow) GSWindow::Destroy(editWindow);
    editWindow = nullptr;
}

void GSIEditButton::CreateEditControl() {
    if (editWindow || !buffer) return;
    HWND parent = buffer->GetWindow();
    if (!parent) parent = gApp.mainWindow;
    const DWORD windowStyle = (style & ~kStyleCleared) | kStyleSet;
    i32 originX = 0;
    i32 originY = 0;
    buffer->GetOrigin(&originX, &originY);
    editWindow = CreateWindowExA(0, "Edit", text, windowStyle, x - originX, y - originY, width, height, parent,
                                 reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(id)), gApp.instance, nullptr);
    if (!editWindow) return;
    const LONG_PTR previous = GetWindowLongA(editWindow, GWL_WNDPROC);
    if (SetPropA(editWindow, GSEDIT_PROC_PROPERTY, reinterpret_cast<HANDLE>(previous)))
        SetWindowLongA(editWindow, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&GearsetDefaultEditProc));

    // The text sits in the middle of the button's height.
    RECT format{};
    SendMessageA(editWindow, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    const i32 d = (height - (format.bottom - format.top)) / 2;
    RECT placed{};
    GetWindowRect(editWindow, &placed);
    MapWindowPoints(nullptr, GetParent(editWindow), reinterpret_cast<POINT*>(&placed), 2);
    MoveWindow(editWindow, placed.left, placed.top + d, placed.right - placed.left,
               (placed.bottom - d) - (placed.top + d), TRUE);

    EnableWindow(editWindow, (style & ES_READONLY) ? FALSE : TRUE);
    if (text) {
        SendMessageA(editWindow, EM_LIMITTEXT, static_cast<WPARAM>(textSize - 1), 0);
        SendMessageA(editWindow, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    }
}

void GSIEditButton::Draw() {
    if (!CreationTried()) {
        on = 1;
        CreateEditControl();
    }
    GSIButton::Draw();
    if (!editWindow) return;
    if (flags & GSHS_HIDDEN) {
        ShowWindow(editWindow, SW_HIDE);
        return;
    }
    ShowWindow(editWindow, SW_SHOW);
    if (!buffer) return;
    const u32 oldColour = buffer->SetColor(backColour);
    const u32 wasFilled = buffer->SetFlags(GSBUF_FILLED);
    const GSRect area{x, y, width, height};
    buffer->DrawRect(&area);
    if (!wasFilled) buffer->ClearFlags(GSBUF_FILLED);
    buffer->SetColor(oldColour);
}

// Deactivation: the focus leaves the edit window.
static u32 Deactivate(GSIEditButton* b, u32 eventFlags) {
    if (gHotspots.active == b) {
        HWND bound = b->buffer ? b->buffer->GetWindow() : nullptr;
        if (bound && gApp.openDialog && b->editWindow) {
            EnableWindow(b->editWindow, FALSE);
            EnableWindow(b->editWindow, TRUE);
        } else {
            SetFocus(gApp.mainWindow);
        }
        eventFlags |= GSEV_NOTIFY;
    }
    if (b->redrawCount < 1) b->redrawCount = 1;
    gHotspots.active = nullptr;
    return eventFlags;
}

u32 GSIEditButton::HandleEvent(u32 eventFlags) {
    if (eventFlags & GSEV_DESTROY) {
        if (editWindow) GSWindow::Destroy(editWindow);
        editWindow = nullptr;
        return 0;
    }
    if (!CreationTried()) {
        on = 1;
        CreateEditControl();
    }
    SetMouseCursor(GSCURSOR_NONE, group);
    if (eventFlags & GSEV_DEACTIVATE) return Deactivate(this, eventFlags);
    if (!(gInput.left & (GSBUTTON_PRESSED | GSBUTTON_DOUBLE)) && !(eventFlags & GSEV_ACTIVATE))
        return eventFlags | (gHotspots.active == this ? GSEV_CONSUMED : 0u);
    if (!(eventFlags & (GSEV_INSIDE | GSEV_ACTIVATE))) return Deactivate(this, eventFlags | GSEV_DEACTIVATE);
    if (editWindow && GetFocus() != editWindow) {
        SetFocus(editWindow);
        SendMessageA(editWindow, EM_SETSEL, 0, static_cast<LPARAM>(-1));
    }
    gHotspots.active = this;
    if (redrawCount < 1) redrawCount = 1;
    return eventFlags | (gHotspots.active == this ? GSEV_CONSUMED : 0u);
}

void GSIEditButton::Move(i32 dx, i32 dy, i32 keepImage) {
    GSIButton::Move(dx, dy, keepImage);
    if (editWindow) MoveWindow(editWindow, x, y, width, height, TRUE);
}

void GSIEditButton::Resize(i32 dw, i32 dh, i32 keepImage) {
    GSIButton::Resize(dw, dh, keepImage);
    if (editWindow) MoveWindow(editWindow, x, y, width, height, TRUE);
}

void GSIEditButton::Enable(i32 value) {
    if (!CreationTried()) {
        on = 1;
        CreateEditControl();
    }
    if (editWindow) EnableWindow(editWindow, value ? TRUE : FALSE);
}

i32 GSIEditButton::GetClassInfo(GSButtonClassInfo* info) {
    if (!info) return 0;
    info->name = "GSIEditButton";
    info->title = "GSIEditButton";
    info->pageProc = EditButtonPropertyDialogProc;
    info->button = this;
    return 1;
}

bool GSIEditButton::Save(GSFile* file) {
    // The on-state word only says whether the window was tried: stored as 0.
    const u32 tried = on;
    on = 0;
    bool ok = GSIButton::Save(file);
    on = tried;
    ok = ok && le::WriteU32(*file, style) && le::WriteU32(*file, textColour) && le::WriteU32(*file, backColour);
    if (!ok) SetLastErr(GSERR_WRITE);
    return GetLastErr() != GSERR_WRITE;
}

void SetEditButtonColors(u32 id, u32 textColour, u32 backColour) {
    GSIEditButton* b = EditButtonById(id);
    if (!b) return;
    b->textColour = textColour;
    b->backColour = backColour;
    if (b->editWindow) InvalidateRect(b->editWindow, nullptr, TRUE);
    if (b->redrawCount < 1) b->redrawCount = 1;
}

// ---- the edit window's procedure and the message hook ---------------------------------------

LRESULT GearsetDefaultEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto previous = reinterpret_cast<WNDPROC>(GetPropA(window, GSEDIT_PROC_PROPERTY));
    auto passOn = [&]() {
        return previous ? CallWindowProcA(previous, window, message, wParam, lParam)
                        : DefWindowProcA(window, message, wParam, lParam);
    };
    switch (message) {
        case WM_KILLFOCUS: {
            const LRESULT r = passOn();
            if (wParam == 0) SetFocus(GetParent(window));
            return r;
        }
        case WM_GETDLGCODE: return DLGC_WANTALLKEYS;
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_CHAR:
            ProcessInputMessage(window, message, wParam, lParam);
            if (wParam == VK_TAB || wParam == VK_RETURN || wParam == VK_ESCAPE) return 0;
            return passOn();
        default: return passOn();
    }
}

LRESULT EditButtonMessageHook(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CTLCOLOREDIT) {
        const HWND edit = reinterpret_cast<HWND>(lParam);
        GSIEditButton* b = edit ? EditButtonById(static_cast<u32>(GetDlgCtrlID(edit))) : nullptr;
        if (!b || b->editWindow != edit || !b->buffer || (b->textColour == 0 && b->backColour == 0)) return 0;
        const HDC dc = reinterpret_cast<HDC>(wParam);
        if (HPALETTE palette = ProgramGdiPalette()) SelectPalette(dc, palette, FALSE);
        const COLORREF textRgb = ToRgb(b->buffer, b->textColour) | kPaletteRelative;
        const COLORREF backRgb = ToRgb(b->buffer, b->backColour) | kPaletteRelative;
        if (!g_brush || g_brushColour != backRgb) {
            DeleteBrush();
            g_brush = CreateSolidBrush(backRgb);
            g_brushColour = backRgb;
        }
        SetTextColor(dc, textRgb);
        SetBkColor(dc, backRgb);
        return reinterpret_cast<LRESULT>(g_brush);
    }
    if (message != WM_COMMAND) return 0;
    const u32 id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    if (code == EN_KILLFOCUS) {
        if (id != 0) {
            GSHotspot* h = FindHotspot(id, 0);
            if (h && h == gHotspots.active) {
                gHotspots.active = nullptr;
                SendNotify(h, 0);
            }
        }
        DeleteBrush();
        return 0;
    }
    if ((code == 0 || code == 1) && (id == IDOK || id == IDCANCEL)) {
        if (GSIEditButton* b = ActiveEditButton()) {
            SendEvent(b, GSEV_DEACTIVATE);
            if (gHotspots.active == b) SendNotify(b, GSEV_DEACTIVATE);
            SendMessageA(window, GSWM_HOTSPOT, id, 0);
        }
        return 0;
    }
    if (code == EN_SETFOCUS) {
        if (GSIEditButton* b = EditButtonById(id)) SendEvent(b, GSEV_ACTIVATE);
        return 0;
    }
    if (code == EN_CHANGE) {
        GSIEditButton* b = EditButtonById(id);
        if (b && b->editWindow) {
            if (b->text) GetWindowTextA(b->editWindow, b->text, b->textSize);
            if (b->flags & kNotifyOnChange) SendNotify(b, 0);
        }
        return 0;
    }
    return 0;
}

LONG_PTR EditButtonPropertyDialogProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

void InstallInterfaceHooks() {
    SetEditMessageHook(&EditButtonMessageHook);
    SetLastInterfaceIdHook(&GetLastInterfaceId);
    InstallFocusPointerHook();
}
