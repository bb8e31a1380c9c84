// How the system's dialog controls look: "STATIC", "Button" and "Edit" draw
// their frames and texts through GDI on WM_PAINT, in the system colours
// (the parent's WM_CTLCOLOR* brush, when it gives one, fills the back).
#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/win/gdi.h"
#include "platform/win/user.h"
#include "platform/win/user_internal.h"

namespace win::user {

namespace {

void Fill(HDC dc, int left, int top, int right, int bottom, int sysColour) {
    const RECT r{left, top, right, bottom};
    FillRect(dc, &r, reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>(sysColour + 1)));
}

// A frame one pixel wide: the top and left edges in one colour, the bottom
// and right in another (raised: light over dark; sunken the reverse).
void Frame(HDC dc, const RECT& r, int topLeft, int bottomRight) {
    if (r.right - r.left < 2 || r.bottom - r.top < 2) return;
    Fill(dc, r.left, r.top, r.right, r.top + 1, topLeft);
    Fill(dc, r.left, r.top, r.left + 1, r.bottom, topLeft);
    Fill(dc, r.left, r.bottom - 1, r.right, r.bottom, bottomRight);
    Fill(dc, r.right - 1, r.top, r.right, r.bottom, bottomRight);
}

RECT Inset(RECT r, int by) { return RECT{r.left + by, r.top + by, r.right - by, r.bottom - by}; }

// The background: the parent's answer to the colour query, else the face.
void Background(HDC dc, Window* w, const RECT& client, UINT query, int sysColour) {
    HBRUSH brush = nullptr;
    if ((w->style & WS_CHILD) && w->parent)
        brush = reinterpret_cast<HBRUSH>(
            Send(w->parent->handle, query, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(w->handle)));
    if (brush != nullptr)
        FillRect(dc, &client, brush);
    else
        Fill(dc, client.left, client.top, client.right, client.bottom, sysColour);
}

// One line of text in the rectangle: horizontally by `align` (0 left, 1
// centre, 2 right), vertically centred, or at the top with `top`.
void Text(HDC dc, const std::string& text, const RECT& r, int align, bool top, bool enabled, int sysColour,
          bool mnemonics = true) {
    if (text.empty()) return;
    std::string shown;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (mnemonics && text[i] == '&' && i + 1 < text.size()) ++i;  // the mnemonic's marker
        if (text[i] == '\r' || text[i] == '\n') break;
        shown += text[i];
    }
    SIZE size{};
    if (!GetTextExtentPoint32A(dc, shown.c_str(), static_cast<int>(shown.size()), &size)) return;
    int x = r.left;
    if (align == 1) x = r.left + (r.right - r.left - size.cx) / 2;
    if (align == 2) x = r.right - size.cx;
    const int y = top ? r.top : r.top + (r.bottom - r.top - size.cy) / 2;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(enabled ? sysColour : COLOR_GRAYTEXT));
    TextOutA(dc, x, y, shown.c_str(), static_cast<int>(shown.size()));
}

}  // namespace

void PaintStaticControl(HWND window, HDC dc) {
    Window* w = Find(window);
    if (!w) return;
    RECT client{};
    GetClientRect(window, &client);
    Background(dc, w, client, WM_CTLCOLORSTATIC, COLOR_BTNFACE);
    const int align = (w->style & 3) == 1 ? 1 : (w->style & 3) == 2 ? 2 : 0;
    Text(dc, w->text, client, align, true, !(w->style & WS_DISABLED), COLOR_WINDOWTEXT);
}

void PaintButtonControl(HWND window, HDC dc, UINT check, bool pressed) {
    Window* w = Find(window);
    if (!w) return;
    RECT client{};
    GetClientRect(window, &client);
    const DWORD kind = w->style & BS_TYPEMASK;
    const bool enabled = !(w->style & WS_DISABLED);
    if (kind == BS_OWNERDRAW) {
        // The owner draws it.
        if (!(w->style & WS_CHILD) || !w->parent) return;
        DRAWITEMSTRUCT item{ODT_BUTTON, static_cast<UINT>(w->id), 0, ODA_DRAWENTIRE,
                            (pressed ? ODS_SELECTED : 0u) | (enabled ? 0u : ODS_DISABLED), window, dc, client, 0};
        Send(w->parent->handle, WM_DRAWITEM, static_cast<WPARAM>(w->id), reinterpret_cast<LPARAM>(&item));
        return;
    }
    if (kind == BS_GROUPBOX) {
        Background(dc, w, client, WM_CTLCOLORSTATIC, COLOR_BTNFACE);
        RECT box = client;
        box.top += 7;
        Frame(dc, box, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
        Frame(dc, Inset(box, 1), COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW);
        SIZE size{};
        if (!w->text.empty() && GetTextExtentPoint32A(dc, w->text.c_str(), static_cast<int>(w->text.size()), &size)) {
            Fill(dc, client.left + 6, client.top, client.left + 10 + size.cx, client.top + size.cy, COLOR_BTNFACE);
            Text(dc, w->text, RECT{client.left + 8, client.top, client.right, client.bottom}, 0, true, enabled,
                 COLOR_BTNTEXT);
        }
        return;
    }
    const bool box = kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == 5 || kind == 6;
    if (box || kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON) {
        Background(dc, w, client, WM_CTLCOLORSTATIC, COLOR_BTNFACE);
        const int side = 13;
        const int top = client.top + (client.bottom - client.top - side) / 2;
        const RECT mark{client.left, top, client.left + side, top + side};
        Fill(dc, mark.left, mark.top, mark.right, mark.bottom, COLOR_WINDOW);
        Frame(dc, mark, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
        if (check != BST_UNCHECKED) {
            const RECT in = Inset(mark, box ? 3 : 4);
            Fill(dc, in.left, in.top, in.right, in.bottom, enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
        }
        Text(dc, w->text, RECT{client.left + side + 4, client.top, client.right, client.bottom}, 0, false, enabled,
             COLOR_BTNTEXT);
        return;
    }
    // A push button: the face, a raised frame (sunken while pressed; the
    // default button has a dark frame around it) and the centred text.
    Fill(dc, client.left, client.top, client.right, client.bottom, COLOR_BTNFACE);
    RECT face = client;
    if (kind == BS_DEFPUSHBUTTON) {
        Frame(dc, face, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME);
        face = Inset(face, 1);
    }
    if (pressed)
        Frame(dc, face, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
    else
        Frame(dc, face, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW);
    RECT text = face;
    if (pressed) text = RECT{text.left + 1, text.top + 1, text.right + 1, text.bottom + 1};
    Text(dc, w->text, text, 1, false, enabled, COLOR_BTNTEXT);
}

void PaintEditControl(HWND window, HDC dc, bool readOnly, int caret) {
    Window* w = Find(window);
    if (!w) return;
    RECT client{};
    GetClientRect(window, &client);
    const bool enabled = !(w->style & WS_DISABLED);
    Background(dc, w, client, (readOnly || !enabled) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT,
               (readOnly || !enabled) ? COLOR_BTNFACE : COLOR_WINDOW);
    RECT inside = client;
    if (w->style & WS_BORDER) {
        Frame(dc, client, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
        inside = Inset(client, 2);
    }
    std::string shown = w->text;
    if (w->style & ES_PASSWORD) shown.assign(shown.size(), '*');
    const int align = (w->style & ES_CENTER) ? 1 : (w->style & ES_RIGHT) ? 2 : 0;
    const bool top = (w->style & ES_MULTILINE) != 0;
    Text(dc, shown, inside, align, top, enabled, COLOR_WINDOWTEXT, false);

    // The caret: a line one pixel wide and one text line high before the
    // character at the caret, on the first line (the one drawn).
    const std::size_t lineEnd = std::min(shown.find_first_of("\r\n"), shown.size());
    if (caret < 0 || static_cast<std::size_t>(caret) > lineEnd || inside.right <= inside.left) return;
    SIZE line{}, before{}, height{};
    if (!GetTextExtentPoint32A(dc, shown.c_str(), static_cast<int>(lineEnd), &line) ||
        !GetTextExtentPoint32A(dc, shown.c_str(), caret, &before) || !GetTextExtentPoint32A(dc, "|", 1, &height))
        return;
    int x = inside.left;
    if (align == 1) x = inside.left + (inside.right - inside.left - line.cx) / 2;
    if (align == 2) x = inside.right - line.cx;
    x = std::clamp(x + static_cast<int>(before.cx), static_cast<int>(inside.left),
                   static_cast<int>(inside.right) - 1);
    const int y = top ? inside.top : inside.top + (inside.bottom - inside.top - height.cy) / 2;
    Fill(dc, x, std::max(y, static_cast<int>(inside.top)), x + 1,
         std::min(y + static_cast<int>(height.cy), static_cast<int>(inside.bottom)), COLOR_WINDOWTEXT);
}

}  // namespace win::user
