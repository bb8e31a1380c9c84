// The edit button: an interface button with a real "Edit" child window laid
// over it, and the message hook that routes the window's notifications and
// colours back into the hotspot scheme.
#include "applib/editbutton.h"

#include <cstdio>

#include "applib/app.h"
#include "base/endian.h"
#include "base/gsfile.h"
#include "base/lasterror.h"
#include "applib/input.h"
#include "applib/interface.h"
#include "applib/palette.h"
#include "applib/scrollbar.h"
#include "applib/winbuffer.h"
#include "platform/win/commdlg.h"
#include "platform/win/gdi.h"
#include "platform/win/user_layer.h"

using namespace win;

namespace {

// Style bits taken off the stored style before the window is made, and the
// ones every edit window gets (child, visible, tab stop).
constexpr DWORD kStyleCleared = 0x80000000u | 0x40000000u | 0x10000000u | 0x10000u;
// Set after the clearing, so a stored style of 0x90000004 becomes 0x50010004: the popup bit goes
// and the low edit bits stay.
constexpr DWORD kStyleSet = 0x50010000u;
// Hotspot flag: notify the owner on every change of the text.
constexpr u32 kNotifyOnChange = 0x80000000u;
// Bytes of the record below version 2000.
constexpr u32 kOldRecordSize = 18;
// A colour as a palette-relative colour of the device context.
constexpr COLORREF kPaletteRelative = 0x02000000u;

// The library-wide background brush and the colour it was made of.
HBRUSH g_brush = nullptr;
// Holds the value with kPaletteRelative already in it, and means something only while g_brush is
// non-null.
COLORREF g_brushColour = 0;

// Clearing both values makes a second call harmless and forces the next colour request to build a
// new brush.
void DeleteBrush() {
    if (g_brush) DeleteObject(reinterpret_cast<HGDIOBJ>(g_brush));
    g_brush = nullptr;
    g_brushColour = 0;
}

// Null for an unknown id and for a button of another type, so every caller has to test the result.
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

// A callback set on the hotspot replaces the virtual method; the two never both run.
u32 SendEvent(GSHotspot* h, u32 flags) { return h->eventCallback ? h->eventCallback(h, flags) : h->HandleEvent(flags); }

u32 SendNotify(GSHotspot* h, u32 flags) {
    return h->notifyCallback ? h->notifyCallback(h->id, flags) : h->Notify(flags);
}

// A colour of the button (palette index, or GSCOLOR_RGB | RGB555) as RGB.
COLORREF ToRgb(const GSBuffer* buffer, u32 colour) {
    if (colour & GSCOLOR_RGB) {
        const u32 c = colour & 0x7FFF;
        // Each 5-bit channel moves up by 3 bits, so the brightest value is 248, not 255: 0x17C00
        // has red 31 and gives RGB(248, 0, 0).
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
    // Without a file the button keeps the cleared fields of the initialiser list.
    if (file == nullptr) return;
    const u32 version = gInterfaceVersion;
    if (version < GSI_VERSION_CHUNKED) {
        u8 scratch[kOldRecordSize];
        // The old record is read only to move past it, so that whatever follows in the file is
        // read from the right place; the fields stay 0.
        file->Read(scratch, kOldRecordSize);
        return;
    }
    u32 v = 0;
    if (version < GSI_VERSION_SAVED) {
        le::ReadU16(*file, v);
        // The 16-bit value is sign-extended: 0x8004 becomes 0xFFFF8004. CreateEditControl later
        // masks off the bits it decides itself.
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
    // An existing window is kept, so repeated calls do no harm. Callers that try only once set the
    // on-state word themselves before calling.
    if (editWindow || !buffer) return;
    HWND parent = buffer->GetWindow();
    if (!parent) parent = gApp.mainWindow;
    const DWORD windowStyle = (style & ~kStyleCleared) | kStyleSet;
    i32 originX = 0;
    i32 originY = 0;
    buffer->GetOrigin(&originX, &originY);
    // The button's id travels in the menu argument, which for a child window is its control id.
    // The hook finds the button again through it, from WM_COMMAND and from GetDlgCtrlID.
    editWindow = CreateWindowExA(0, "Edit", text, windowStyle, x - originX, y - originY, width, height, parent,
                                 reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(id)), gApp.instance, nullptr);
    if (!editWindow) return;
    const LONG_PTR previous = GetWindowLongA(editWindow, GWL_WNDPROC);
    // The old procedure must be stored before the new one is installed, since
    // GearsetDefaultEditProc reads it from the property on every message. If the property can't be
    // set, the window keeps its own procedure.
    if (SetPropA(editWindow, GSEDIT_PROC_PROPERTY, reinterpret_cast<HANDLE>(previous)))
        SetWindowLongA(editWindow, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&GearsetDefaultEditProc));

    // The text sits in the middle of the button's height.
    RECT format{};
    SendMessageA(editWindow, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    // With a height of 30 and a text rectangle 16 high, d is 7: the window moves down by 7 and
    // loses 7 at the bottom as well, leaving 16.
    const i32 d = (height - (format.bottom - format.top)) / 2;
    RECT placed{};
    GetWindowRect(editWindow, &placed);
    // GetWindowRect answers in screen coordinates but MoveWindow wants the parent's client
    // coordinates; the rectangle is converted as two points.
    MapWindowPoints(nullptr, GetParent(editWindow), reinterpret_cast<POINT*>(&placed), 2);
    MoveWindow(editWindow, placed.left, placed.top + d, placed.right - placed.left,
               (placed.bottom - d) - (placed.top + d), TRUE);

    // A read-only edit is disabled outright, so it can't take the focus by a click either.
    EnableWindow(editWindow, (style & ES_READONLY) ? FALSE : TRUE);
    if (text) {
        // One byte is kept for the terminating null: a buffer of 16 bytes takes 15 characters.
        SendMessageA(editWindow, EM_LIMITTEXT, static_cast<WPARAM>(textSize - 1), 0);
        SendMessageA(editWindow, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    }
}

void GSIEditButton::Draw() {
    if (!CreationTried()) {
        // Marked before the attempt, so a window that can't be made is not tried again on every
        // draw.
        on = 1;
        CreateEditControl();
    }
    GSIButton::Draw();
    if (!editWindow) return;
    // The edit window is a window of its own and does not follow the hotspot's flag, so it has to
    // be shown and hidden explicitly.
    if (flags & GSHS_HIDDEN) {
        ShowWindow(editWindow, SW_HIDE);
        return;
    }
    ShowWindow(editWindow, SW_SHOW);
    if (!buffer) return;
    // The background is filled over the whole button because the centred edit window may cover
    // only part of its height. The buffer's colour and fill flag are put back afterwards for the
    // next user.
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
            // Disabling the window makes it give up the focus, and enabling it at once keeps it
            // usable. This way the focus is not pulled to the main window while a dialog is open.
            EnableWindow(b->editWindow, FALSE);
            EnableWindow(b->editWindow, TRUE);
        } else {
            SetFocus(gApp.mainWindow);
        }
        // Only a button that really was active asks for a notification.
        eventFlags |= GSEV_NOTIFY;
    }
    // Raises the count to at least one redraw without lowering a larger pending count.
    if (b->redrawCount < 1) b->redrawCount = 1;
    gHotspots.active = nullptr;
    return eventFlags;
}

u32 GSIEditButton::HandleEvent(u32 eventFlags) {
    // Handled before the creation step below, so that a button being destroyed doesn't make a
    // window first.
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
    // Without a left press or an activation nothing changes; the event counts as consumed only
    // while this button is the active one.
    if (!(gInput.left & (GSBUTTON_PRESSED | GSBUTTON_DOUBLE)) && !(eventFlags & GSEV_ACTIVATE))
        return eventFlags | (gHotspots.active == this ? GSEV_CONSUMED : 0u);
    // A press that lands outside the button is turned into a deactivation, and the added flag goes
    // back to the caller.
    if (!(eventFlags & (GSEV_INSIDE | GSEV_ACTIVATE))) return Deactivate(this, eventFlags | GSEV_DEACTIVATE);
    // The text is selected only when the focus arrives, so a click into an edit already in use
    // keeps its caret. SetFocus also raises EN_SETFOCUS, which the hook sends back here as
    // GSEV_ACTIVATE; by then the window has the focus and this test ends the recursion.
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
    // The window has to exist first: creation sets its enabled state from ES_READONLY, and the
    // requested value must come after that.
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
    // Registered here so that the template is in place before anyone opens a page with the
    // procedure just handed out.
    RegisterEditButtonPageTemplate();
    return 1;
}

bool GSIEditButton::Save(GSFile* file) {
    // The on-state word only says whether the window was tried: stored as 0.
    const u32 tried = on;
    on = 0;
    bool ok = GSIButton::Save(file);
    // Put back at once, whether or not the save worked, so the running button still knows that its
    // window was tried.
    on = tried;
    // Written in the newest layout, with a 32-bit style. The first failed write stops the ones
    // after it.
    ok = ok && le::WriteU32(*file, style) && le::WriteU32(*file, textColour) && le::WriteU32(*file, backColour);
    if (!ok) SetLastErr(GSERR_WRITE);
    return GetLastErr() != GSERR_WRITE;
}

void SetEditButtonColors(u32 id, u32 textColour, u32 backColour) {
    GSIEditButton* b = EditButtonById(id);
    if (!b) return;
    b->textColour = textColour;
    b->backColour = backColour;
    // Repainting makes the edit ask its parent for colours with WM_CTLCOLOREDIT, and the hook then
    // answers with the new ones.
    if (b->editWindow) InvalidateRect(b->editWindow, nullptr, TRUE);
    if (b->redrawCount < 1) b->redrawCount = 1;
}

// ---- the edit window's procedure and the message hook ---------------------------------------

LRESULT GearsetDefaultEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null when the property is absent; passOn then falls back to the system's default procedure.
    const auto previous = reinterpret_cast<WNDPROC>(GetPropA(window, GSEDIT_PROC_PROPERTY));
    auto passOn = [&]() {
        return previous ? CallWindowProcA(previous, window, message, wParam, lParam)
                        : DefWindowProcA(window, message, wParam, lParam);
    };
    switch (message) {
        case WM_KILLFOCUS: {
            const LRESULT r = passOn();
            // A zero wParam means that no window was named to receive the focus, so the parent
            // takes it and keyboard input still arrives somewhere. This comes after the edit has
            // handled its own loss of focus.
            if (wParam == 0) SetFocus(GetParent(window));
            return r;
        }
        // Claims all keys, so that a dialog doesn't use Tab, Enter and Escape for its own
        // navigation before they get here.
        case WM_GETDLGCODE: return DLGC_WANTALLKEYS;
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_CHAR:
            // The library's input sees each key first. Tab, Enter and Escape then stop here and
            // never reach the edit; the test also works for WM_CHAR because their character codes
            // 9, 13 and 27 equal their key codes.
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
        // The handle is compared because a control in some other window may carry the same id. Two
        // colours of 0 mean that none were chosen, and the zero result leaves the painting to the
        // default.
        if (!b || b->editWindow != edit || !b->buffer || (b->textColour == 0 && b->backColour == 0)) return 0;
        const HDC dc = reinterpret_cast<HDC>(wParam);
        // Selected before the colours are set, as palette-relative colours are matched against the
        // palette in the device context.
        if (HPALETTE palette = ProgramGdiPalette()) SelectPalette(dc, palette, FALSE);
        const COLORREF textRgb = ToRgb(b->buffer, b->textColour) | kPaletteRelative;
        const COLORREF backRgb = ToRgb(b->buffer, b->backColour) | kPaletteRelative;
        // One brush serves all edit buttons and is remade only when the background differs from
        // the last one. It stays owned here; the receiver of the result must not delete it.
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
                // Cleared before the notification, so that the owner already finds no active
                // hotspot when it is called.
                gHotspots.active = nullptr;
                SendNotify(h, 0);
            }
        }
        // The next WM_CTLCOLOREDIT makes the brush again if one is needed.
        DeleteBrush();
        return 0;
    }
    // Code 0 is a menu choice or button click and 1 an accelerator; with these two ids they stand
    // for a dialog's OK and Cancel.
    if ((code == 0 || code == 1) && (id == IDOK || id == IDCANCEL)) {
        if (GSIEditButton* b = ActiveEditButton()) {
            SendEvent(b, GSEV_DEACTIVATE);
            // The button's own handler clears the active hotspot, so this runs only when an event
            // callback left the button active.
            if (gHotspots.active == b) SendNotify(b, GSEV_DEACTIVATE);
            SendMessageA(window, GSWM_HOTSPOT, id, 0);
        }
        return 0;
    }
    if (code == EN_SETFOCUS) {
        // Focus that arrives without a click on the hotspot, such as from the keyboard, thus
        // activates the button too.
        if (GSIEditButton* b = EditButtonById(id)) SendEvent(b, GSEV_ACTIVATE);
        return 0;
    }
    if (code == EN_CHANGE) {
        GSIEditButton* b = EditButtonById(id);
        // A change raised while CreateWindowExA is still running finds editWindow null and is
        // ignored.
        if (b && b->editWindow) {
            // The copy comes before the notification, so the owner reads the new text.
            // GetWindowTextA writes at most textSize bytes, the null included.
            if (b->text) GetWindowTextA(b->editWindow, b->text, b->textSize);
            if (b->flags & kNotifyOnChange) SendNotify(b, 0);
        }
        return 0;
    }
    return 0;
}

// ---- the property page -----------------------------------------------------------------------

namespace {

// The style bits the page offers, in the order of its check boxes.
constexpr u32 kPageStyleBits[GSEDIT_PAGE_STYLE_BITS] = {ES_PASSWORD,  ES_RIGHT,     ES_CENTER,
                                                        ES_MULTILINE, ES_UPPERCASE, ES_LOWERCASE,
                                                        ES_READONLY,  WS_BORDER};
// Names, bits and control ids share one index: check box 10513 is entry 3, "Multi-line" and
// ES_MULTILINE. A new entry must go into both arrays at the same place.
constexpr const char* kPageStyleNames[GSEDIT_PAGE_STYLE_BITS] = {
    "Password", "Right aligned", "Centred", "Multi-line", "Upper case", "Lower case", "Read only", "Border"};

// What the page keeps while it is open (DWL_USER).
struct EditPage {
    // Not owned: the page's end deletes the swatches but leaves the button.
    GSIEditButton* button = nullptr;
    GSWinBuffer* swatches[2] = {nullptr, nullptr};  // text, background
    bool filling = false;  // the page itself is writing its fields: no change to report
};

// Null before WM_INITDIALOG has stored the page, after WM_DESTROY, and when the sheet was not
// given an edit button.
EditPage* PageOf(HWND dialog) { return reinterpret_cast<EditPage*>(GetWindowLongA(dialog, DWL_USER)); }

// A decimal number, or "0x" and hexadecimal digits; reading stops at the
// first character that is not one.
u32 ParseNumber(const char* text) {
    // "0x1f" gives 1 * 16 + 15 = 31, "12a" gives 12, and an empty text or a leading minus gives 0.
    // Numbers too large for 32 bits wrap around.
    u32 value = 0;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        for (const char* p = text + 2;; ++p) {
            const char c = *p;
            u32 digit = 0;
            if (c >= '0' && c <= '9')
                digit = static_cast<u32>(c - '0');
            else if (c >= 'a' && c <= 'f')
                digit = static_cast<u32>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                digit = static_cast<u32>(c - 'A' + 10);
            else
                break;
            value = value * 16 + digit;
        }
        return value;
    }
    for (const char* p = text; *p >= '0' && *p <= '9'; ++p) value = value * 10 + static_cast<u32>(*p - '0');
    return value;
}

u32 FieldValue(HWND dialog, int id) {
    char text[32] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return ParseNumber(text);
}

void SetField(HWND dialog, int id, const char* format, u32 value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    EditPage* page = PageOf(dialog);
    // SetDlgItemTextA sends EN_CHANGE before it returns; the flag makes the page procedure ignore
    // it, so filling a field doesn't mark the page as changed.
    if (page) page->filling = true;
    SetDlgItemTextA(dialog, id, text);
    if (page) page->filling = false;
}

// A colour as the page writes it: RGB555 with its flag ("0x%04x") or a
// palette index ("%d").
void SetColourField(HWND dialog, int id, u32 colour) {
    // Four digits are only the minimum width: with its flag, full red prints as "0x17c00".
    SetField(dialog, id, (colour & GSCOLOR_RGB) ? "0x%04x" : "%d", colour);
}

const GSPalette& PaletteOf(const GSBuffer* buffer) {
    return buffer && buffer->palette ? *buffer->palette : ProgramPalette();
}

COLORREF ColourRgb(const GSBuffer* buffer, u32 colour) {
    if (colour & GSCOLOR_RGB) {
        const u32 c = colour & 0x7FFF;
        return RGB(static_cast<BYTE>(((c >> 10) & 31) << 3), static_cast<BYTE>(((c >> 5) & 31) << 3),
                   static_cast<BYTE>((c & 31) << 3));
    }
    const GSPaletteEntry& e = PaletteOf(buffer).entries[colour & 0xFF];
    return RGB(e.red, e.green, e.blue);
}

u32 Rgb555Colour(COLORREF rgb) {
    // The low three bits of each channel are dropped: RGB(255, 128, 0) becomes 31, 16 and 0, which
    // makes 0x17E00.
    return GSCOLOR_RGB | (static_cast<u32>(GetRValue(rgb) >> 3) << 10) | (static_cast<u32>(GetGValue(rgb) >> 3) << 5) |
           static_cast<u32>(GetBValue(rgb) >> 3);
}

// Fills a swatch's buffer with the colour of its field and shows it.
void PaintSwatch(HWND dialog, int which) {
    EditPage* page = PageOf(dialog);
    if (!page || !page->swatches[which]) return;
    GSWinBuffer* swatch = page->swatches[which];
    const u32 colour = FieldValue(dialog, which == 0 ? GSEDIT_PAGE_TEXT_COLOUR : GSEDIT_PAGE_BACK_COLOUR);
    // The field may hold an index into the palette of the button's buffer, so it is resolved there
    // and handed to the 16-bit swatch as RGB555.
    const u32 oldColour = swatch->SetColor(Rgb555Colour(ColourRgb(page->button->buffer, colour)));
    const u32 wasFilled = swatch->SetFlags(GSBUF_FILLED);
    const GSRect whole{0, 0, swatch->width, swatch->height};
    swatch->DrawRect(&whole);
    if (!wasFilled) swatch->ClearFlags(GSBUF_FILLED);
    swatch->SetColor(oldColour);
    swatch->Update(&whole);
}

void ShowStyleChecks(HWND dialog, u32 style) {
    for (int i = 0; i < GSEDIT_PAGE_STYLE_BITS; ++i)
        CheckDlgButton(dialog, GSEDIT_PAGE_STYLE_FIRST + i, (style & kPageStyleBits[i]) ? BST_CHECKED : BST_UNCHECKED);
}

// The colour chooser on a colour field; the choice goes back into the field.
void ChooseFieldColour(HWND dialog, int field) {
    EditPage* page = PageOf(dialog);
    if (!page) return;
    const GSBuffer* buffer = page->button->buffer;
    COLORREF custom[16];
    // The dialog requires an array of 16 custom colours; this one is local, so colours the user
    // adds are forgotten when the function returns.
    for (COLORREF& c : custom) c = RGB(255, 255, 255);
    CHOOSECOLORA choice{};
    choice.lStructSize = sizeof choice;
    choice.hwndOwner = dialog;
    choice.rgbResult = ColourRgb(buffer, FieldValue(dialog, field));
    choice.lpCustColors = custom;
    choice.Flags = CC_RGBINIT | CC_FULLOPEN;
    // On cancel or failure the field, the swatch and the page's state stay as they were.
    if (!ChooseColorA(&choice)) return;
    if (buffer && buffer->bytesPerPixel == 2) {
        SetField(dialog, field, "0x%04x", Rgb555Colour(choice.rgbResult));
    } else {
        const u8 rgb[3] = {GetRValue(choice.rgbResult), GetGValue(choice.rgbResult), GetBValue(choice.rgbResult)};
        SetField(dialog, field, "%d", static_cast<u32>(PaletteOf(buffer).FindNearest(rgb, 0, 256)));
    }
    // SetField suppresses its own change message, so the swatch and the sheet have to be told
    // here.
    PaintSwatch(dialog, field == GSEDIT_PAGE_TEXT_COLOUR ? 0 : 1);
    SendMessageA(GetParent(dialog), PSM_CHANGED, reinterpret_cast<WPARAM>(dialog), 0);
}

void ApplyPage(HWND dialog) {
    EditPage* page = PageOf(dialog);
    if (!page) return;
    GSIEditButton* b = page->button;
    SetEditButtonColors(b->id, FieldValue(dialog, GSEDIT_PAGE_TEXT_COLOUR), FieldValue(dialog, GSEDIT_PAGE_BACK_COLOUR));
    const u32 style = FieldValue(dialog, GSEDIT_PAGE_STYLE);
    if (style != b->style) {
        const bool hadWindow = b->editWindow != nullptr;
        // Styles such as ES_MULTILINE can't be changed on an existing edit, so the window is made
        // anew. CreateEditControl refuses to run while editWindow is set, hence the null first;
        // the text comes back from the owner's buffer.
        if (hadWindow) GSWindow::Destroy(b->editWindow);
        b->editWindow = nullptr;
        b->style = style;
        if (hadWindow) b->CreateEditControl();
    }
    b->flags |= GSHS_NEW;
}

}  // namespace

void RegisterEditButtonPageTemplate() {
    layer::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE;
    t.title = "Edit button";
    t.cx = 300;
    t.cy = 196;
    const DWORD edit = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
    const DWORD swatch = WS_CHILD | WS_VISIBLE | BS_OWNERDRAW | BS_NOTIFY;
    t.items = {
        {"STATIC", "Text colour:", WS_CHILD | WS_VISIBLE, 0, 8, 10, 90, 20, 0},
        {"Button", "", swatch, 0, 100, 8, 24, 24, GSEDIT_PAGE_TEXT_SWATCH},
        {"Edit", "", edit, 0, 132, 10, 100, 20, GSEDIT_PAGE_TEXT_COLOUR},
        {"STATIC", "Background:", WS_CHILD | WS_VISIBLE, 0, 8, 40, 90, 20, 0},
        {"Button", "", swatch, 0, 100, 38, 24, 24, GSEDIT_PAGE_BACK_SWATCH},
        {"Edit", "", edit, 0, 132, 40, 100, 20, GSEDIT_PAGE_BACK_COLOUR},
        {"STATIC", "Style:", WS_CHILD | WS_VISIBLE, 0, 8, 70, 90, 20, 0},
        {"Edit", "", edit, 0, 132, 70, 100, 20, GSEDIT_PAGE_STYLE},
    };
    for (int i = 0; i < GSEDIT_PAGE_STYLE_BITS; ++i) {
        // Two columns, filled row by row: entry 5 lands at x = 8 + 146 = 154 and y = 100 + 2 * 24
        // = 148. The last row ends at 192, just inside the page's height of 196.
        t.items.push_back({"Button", kPageStyleNames[i], WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0,
                           8 + (i % 2) * 146, 100 + (i / 2) * 24, 140, 20, GSEDIT_PAGE_STYLE_FIRST + i});
    }
    layer::RegisterDialogTemplate(GSEDIT_PAGE_TEMPLATE, t);
}

LONG_PTR EditButtonPropertyDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            const auto* sheetPage = reinterpret_cast<const PROPSHEETPAGEA*>(lParam);
            auto* button = sheetPage ? reinterpret_cast<GSIButton*>(sheetPage->lParam) : nullptr;
            auto* edit = dynamic_cast<GSIEditButton*>(button);
            // No page is stored in this case, so the later messages find a null page and do
            // nothing with it.
            if (!edit) return TRUE;
            auto* page = new EditPage;
            page->button = edit;
            // Stored before the fields are filled, because SetField and PaintSwatch both look the
            // page up through the dialog.
            SetWindowLongA(dialog, DWL_USER, reinterpret_cast<LONG_PTR>(page));
            const int swatchIds[2] = {GSEDIT_PAGE_TEXT_SWATCH, GSEDIT_PAGE_BACK_SWATCH};
            for (int i = 0; i < 2; ++i)
                if (HWND w = GetDlgItem(dialog, swatchIds[i])) page->swatches[i] = new GSWinBuffer(w, 16, true);
            SetColourField(dialog, GSEDIT_PAGE_TEXT_COLOUR, edit->textColour);
            SetColourField(dialog, GSEDIT_PAGE_BACK_COLOUR, edit->backColour);
            SetField(dialog, GSEDIT_PAGE_STYLE, "0x%08x", edit->style);
            ShowStyleChecks(dialog, edit->style);
            // Painted after the fields are written, since a swatch takes its colour from the
            // field's text.
            PaintSwatch(dialog, 0);
            PaintSwatch(dialog, 1);
            return TRUE;
        }
        case WM_COMMAND: {
            EditPage* page = PageOf(dialog);
            if (!page) return FALSE;
            const int id = LOWORD(wParam);
            const WORD code = HIWORD(wParam);
            if (id == GSEDIT_PAGE_TEXT_SWATCH || id == GSEDIT_PAGE_BACK_SWATCH) {
                if (code == BN_CLICKED || code == BN_DOUBLECLICKED)
                    ChooseFieldColour(dialog, id == GSEDIT_PAGE_TEXT_SWATCH ? GSEDIT_PAGE_TEXT_COLOUR
                                                                            : GSEDIT_PAGE_BACK_COLOUR);
                return TRUE;
            }
            if (id >= GSEDIT_PAGE_STYLE_FIRST && id < GSEDIT_PAGE_STYLE_FIRST + GSEDIT_PAGE_STYLE_BITS) {
                if (code != BN_CLICKED) return FALSE;
                // The style field is the master copy: the check box only flips its bit there, and
                // all boxes are then set again from the result. Ticking "Read only" turns
                // 0x00000000 into 0x00000800, and bits without a box survive.
                const u32 style = FieldValue(dialog, GSEDIT_PAGE_STYLE) ^ kPageStyleBits[id - GSEDIT_PAGE_STYLE_FIRST];
                SetField(dialog, GSEDIT_PAGE_STYLE, "0x%08x", style);
                ShowStyleChecks(dialog, style);
                SendMessageA(GetParent(dialog), PSM_CHANGED, reinterpret_cast<WPARAM>(dialog), 0);
                return TRUE;
            }
            // Only typing by the user gets past this line; the page's own writes are marked by
            // filling.
            if (code != EN_CHANGE || page->filling) return FALSE;
            if (id == GSEDIT_PAGE_TEXT_COLOUR) PaintSwatch(dialog, 0);
            if (id == GSEDIT_PAGE_BACK_COLOUR) PaintSwatch(dialog, 1);
            if (id == GSEDIT_PAGE_STYLE) ShowStyleChecks(dialog, FieldValue(dialog, GSEDIT_PAGE_STYLE));
            SendMessageA(GetParent(dialog), PSM_CHANGED, reinterpret_cast<WPARAM>(dialog), 0);
            return TRUE;
        }
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            if (header && header->code == PSN_APPLY) ApplyPage(dialog);
            return TRUE;
        }
        case WM_DESTROY: {
            EditPage* page = PageOf(dialog);
            if (!page) return FALSE;
            // Detached before the deletes, so that a message arriving during them finds no page.
            SetWindowLongA(dialog, DWL_USER, 0);
            delete page->swatches[0];
            delete page->swatches[1];
            delete page;
            return TRUE;
        }
        default: return FALSE;
    }
}
