// Tool tips and context help: the hover timing over the hotspot list, the tip
// text table and its parser, the tip's text id by game state, the framed tip
// window, and the F1 help topics.
#include "app/tooltips.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/gamehooks.h"
#include "applib/app.h"
#include "applib/bitmapbox.h"
#include "applib/bitmaptable.h"
#include "applib/font.h"
#include "applib/gstext.h"
#include "applib/hotspot.h"
#include "applib/input.h"
#include "applib/menu.h"
#include "applib/menupopup.h"
#include "applib/palette.h"
#include "applib/sessionfacts.h"
#include "applib/textcontrol.h"
#include "app/mainwindow.h"
#include "base/names.h"
#include "engine3d/buffer3d.h"
#include "platform/win/kernel.h"
#include "platform/win/user.h"

bool gToolTipsEnabled = false;

namespace {

inline constexpr char kTipClass[] = "GSToolTip";

struct TipState {
    // The hover.
    GSHotspot* tracked = nullptr;  // compared only; never followed unless found in the list again
    u32 trackedId = 0;
    u32 textId = 0;
    bool armed = false;
    u32 hoverStart = 0;
    i32 hoverX = 0;
    i32 hoverY = 0;
    // The open tip.
    win::HWND window = nullptr;
    GS3DBuffer* buffer = nullptr;
    i32 boxWidth = 0;
    i32 boxHeight = 0;
    // What the tips draw with, each tried once.
    GSFont* font = nullptr;
    GSBitmapTable* frame = nullptr;
    GSText* texts = nullptr;
    bool fontTried = false;
    bool frameTried = false;
    bool textsTried = false;
};
TipState g;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The digits of text[0..n) as a number; false when one is not a digit.
bool ReadDigits(const char* text, i32 n, u32* value) {
    u32 v = 0;
    for (i32 i = 0; i < n; ++i) {
        if (!IsDigit(text[i])) return false;
        v = v * 10 + static_cast<u32>(text[i] - '0');
    }
    *value = v;
    return true;
}

bool AnyButtonDown() {
    return ((gInput.left | gInput.right | gInput.middle) & GSBUTTON_DOWN) != 0;
}

// Where the mouse is in the buffer's coordinates: a buffer that draws into
// a band of its window (the control panel's strip at the foot of the view)
// counts from its origin, not from the window's corner.
void MouseInBuffer(GSBuffer* buffer, i32* x, i32* y) {
    win::HWND window = buffer->GetWindow();
    if (window == nullptr) {
        GetMousePosition(buffer, x, y);
        return;
    }
    win::POINT p{};
    win::GetCursorPos(&p);
    win::ScreenToClient(window, &p);
    *x = p.x + buffer->originX;
    *y = p.y + buffer->originY;
}

bool Holds(const GSHotspot* h, i32 x, i32 y) {
    return x >= h->x && x < h->x + h->width && y >= h->y && y < h->y + h->height;
}

// One of the program menu's windows lies under the pointer: a list opened
// under a pointer that rests is there before the pointer moves again.
bool MenuUnderPointer() {
    const GSMenu* menu = gProgramMenu;
    if (menu == nullptr || menu->window == nullptr) return false;
    win::POINT p{};
    win::GetCursorPos(&p);
    win::ScreenToClient(menu->window, &p);
    const win::HWND under = win::ChildWindowFromPointEx(menu->window, p, win::CWP_SKIPINVISIBLE);
    return under != nullptr && under != menu->window && win::GetPropA(under, GSMENU_WINDOW_PROPERTY) != nullptr;
}

// The enabled control under the mouse, with the mouse in its buffer; null
// when none, or when the program menu lies over the mouse.
GSHotspot* ControlUnderMouse(i32* x, i32* y) {
    if (MenuUnderPointer()) return nullptr;
    GSBuffer* buffer = gInput.buffer;
    if (g.trackedId != 0 && (buffer == nullptr || (g.buffer != nullptr && buffer == g.buffer))) {
        // The tip's own window (or nothing) is under the mouse: only the
        // tracked control's buffer can still hold it.
        GSHotspot* same = FindHotspot(g.trackedId, 0);
        if (same == nullptr || same != g.tracked) return nullptr;
        buffer = same->buffer;
    }
    if (buffer == nullptr) return nullptr;
    MouseInBuffer(buffer, x, y);
    for (GSHotspot* h = gHotspots.head; h != nullptr; h = h->next)
        if ((h->flags & GSHS_DISABLED) == 0 && h->buffer == buffer && Holds(h, *x, *y)) return h;
    return nullptr;
}

void LoadTipResources() {
    if (!g.fontTried) {
        g.fontTried = true;
        g.font = LoadFont(TOOLTIP_FONT_FILE);
    }
    if (!g.frameTried) {
        g.frameTried = true;
        g.frame = LoadBitmapTable(TOOLTIP_FRAME_FILE, GSB_READ_ALL);
    }
    if (!g.textsTried) {
        g.textsTried = true;
        LoadToolTipTexts(nullptr);
    }
}

i64 ISqrt(i64 n) {
    if (n <= 0) return 0;
    i64 r = static_cast<i64>(std::sqrt(static_cast<double>(n)));
    while (r * r > n) --r;
    while ((r + 1) * (r + 1) <= n) ++r;
    return r;
}

win::HWND CreateTipWindow(win::HWND parent, i32 x, i32 y, i32 width, i32 height) {
    win::WNDCLASSA wc{};
    wc.lpfnWndProc = &GSWindow::ChildWindowProc;
    wc.hInstance = gApp.instance;
    wc.hCursor = win::LoadCursorA(nullptr, win::IDC_ARROW);
    wc.lpszClassName = kTipClass;
    win::RegisterClassA(&wc);  // a class registered before stays
    return win::CreateWindowExA(0, kTipClass, "", win::WS_CHILD | win::WS_VISIBLE, x, y, width, height, parent,
                                nullptr, gApp.instance, nullptr);
}

// The screens raise their own windows (the game area, the pop-ups) as they
// draw: a tip left where it was made ends under them and is never seen. It
// goes on top of them but under the program menu's bar and open lists, as
// the game's own windows do: a list opened while the tip is up covers it and
// takes the clicks on its rows.
void KeepTipOnTop() {
    win::HWND parent = win::GetParent(g.window);
    if (parent == nullptr) return;
    win::WINDOWPOS place{};
    place.hwnd = g.window;
    if (gProgramMenu != nullptr) gProgramMenu->OrderWindow(g.window, &place, 0);
    const win::HWND above = win::GetWindow(g.window, win::GW_HWNDPREV);
    if (place.hwndInsertAfter == win::HWND_TOP ? above == nullptr : above == place.hwndInsertAfter) return;
    win::SetWindowPos(g.window, place.hwndInsertAfter, 0, 0, 0, 0,
                      win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);
}

void ShowToolTip() {
    if (g.window != nullptr || g.trackedId == 0 || g.trackedId >= TOOLTIP_NO_TIP_FROM) return;
    GSHotspot* control = FindHotspot(g.trackedId, 0);
    if (control == nullptr || control != g.tracked || control->buffer == nullptr) return;
    LoadTipResources();
    const char* text = NameTableGet(TOOLTIP_NAME_DOMAIN, g.textId);
    if (text == nullptr || text[0] == 0) return;

    // A box about eight times wider than high: s x s is half the one-line
    // text's area, the box 4s wide.
    GSFontTextControl measure(text, GSTEXT_WRAP);
    measure.font = g.font;
    const i64 w = measure.GetTextWidth(text, 0);
    const i64 h = measure.GetTextHeight(text, 0);
    const i32 s = static_cast<i32>(ISqrt(w * h / 2));
    measure.width = 4 * s;
    measure.height = 0x7FFFFFFF;
    i32 wrappedW = 0, wrappedH = 0;
    measure.GetExtent(&wrappedW, &wrappedH);
    const i32 boxW = 4 * s + 2;
    const i32 boxH = wrappedH;

    GSBuffer* controlBuffer = control->buffer;
    win::HWND controlWindow = controlBuffer->GetWindow();
    i32 edgeW = controlBuffer->width, edgeH = controlBuffer->height;
    if (controlWindow != nullptr) {
        win::RECT client{};
        win::GetClientRect(controlWindow, &client);
        edgeW = client.right - client.left;
        edgeH = client.bottom - client.top;
    }
    i32 hoverY = g.hoverY;
    if (g.trackedId >= 22000 && g.trackedId <= 22999) hoverY -= controlBuffer->originY;
    i32 x = g.hoverX + 10;
    if (x + boxW > edgeW) x = g.hoverX - 10 - boxW;
    i32 y = hoverY + 20;
    if (y + boxH > edgeH - 5) y = hoverY - 20 - boxH;

    win::HWND parent = gApp.mainWindow;
    if (gApp.dialogWindow != nullptr && controlWindow != nullptr) {
        parent = controlWindow;
    } else if (gApp.mainWindow != nullptr) {
        win::POINT p{x, y};
        if (controlWindow != nullptr) win::MapWindowPoints(controlWindow, gApp.mainWindow, &p, 1);
        win::RECT client{};
        win::GetClientRect(gApp.mainWindow, &client);
        // The lower bound last: on a client too small for the tip it still
        // starts inside.
        x = std::max(10, std::min(static_cast<i32>(p.x), static_cast<i32>(client.right) - boxW - 26));
        y = std::max(10, std::min(static_cast<i32>(p.y), static_cast<i32>(client.bottom) - boxH - 26));
    }
    if (parent == nullptr) return;

    const i32 winW = boxW + 16, winH = boxH + 16;
    win::HWND window = CreateTipWindow(parent, x, y, winW, winH);
    if (window == nullptr) return;

    GSBuffer* previous = gMainWindow.mainBuffer != nullptr ? gMainWindow.mainBuffer->MakeCurrent()
                                                           : GSBuffer::GetCurrent();
    auto* buffer = new GS3DBuffer(winW, winH, 8, false);
    buffer->SetWindow(window);
    buffer->CreateSurface();
    if (buffer->Surface() == nullptr) {
        GSWindow::Destroy(window);
        delete buffer;
        GSBuffer::SetCurrent(previous);
        return;
    }
    g.window = window;
    g.buffer = buffer;
    KeepTipOnTop();
    g.boxWidth = boxW;
    g.boxHeight = boxH;
    if (g.frame != nullptr && g.frame->palette != nullptr) buffer->SetPalette(g.frame->palette);
    gAppWorldHooks.DrawInterfaceOn3DView(buffer, 64, 64);
    buffer->SetFlags(GSBUF_DIRTY);

    GSBuffer::SetCurrent(buffer);
    buffer->Clear(0);
    if (g.frame != nullptr)
        DrawBitmapBox(buffer, g.frame, TOOLTIP_FRAME_ENTRY, GSRect{0, 0, winW, winH},
                      BOX_TILE_CENTRE | BOX_FILL_WHOLE);
    u32 ink = 0;
    const GSPalette* palette = g.frame != nullptr && g.frame->palette != nullptr ? g.frame->palette : buffer->palette;
    if (palette != nullptr) {
        const u8 black[3] = {0, 0, 0};
        ink = static_cast<u32>(palette->FindNearest(black, 1, 255));
    }
    buffer->SetColor(ink);
    GSFontTextControl draw(text, GSTEXT_WRAP);
    draw.font = g.font;
    draw.x = 8;
    draw.y = 8;
    draw.width = winW - 16;
    draw.height = winH - 16;
    draw.Draw();
    buffer->Update(nullptr);
    GSBuffer::SetCurrent(previous);
}

}  // namespace

bool ParseToolTipText(const char* text, u32* controlId, const char** tip) {
    if (text == nullptr || !IsDigit(text[0])) return false;
    // Every character up to the tip is checked before the next is read, so
    // a short text ends the test at its terminator.
    i32 digits = 0;
    while (digits < 6 && IsDigit(text[digits])) ++digits;
    u32 id = 0;
    const char* rest = nullptr;
    if (digits == 5 && text[5] == ' ') {
        ReadDigits(text, 5, &id);
        rest = text + 6;
    } else if (digits == 6 && text[6] != 0) {
        ReadDigits(text, 6, &id);
        rest = text + 7;
    } else {
        return false;
    }
    if (rest[0] == 0 || id == 0) return false;
    *controlId = id;
    *tip = rest;
    return true;
}

i32 LoadToolTipTexts(const char* name) {
    if (name == nullptr) name = TOOLTIP_TEXT_FILE;
    GSText* table = LoadText(TOOLTIP_TEXT_FIRST_ID, name, 0);
    if (table == nullptr) return -1;
    i32 added = 0;
    const u32 count = GetTextCount(TOOLTIP_TEXT_FIRST_ID);
    for (u32 i = 0; i < count; ++i) {
        u32 id = 0;
        const char* tip = nullptr;
        if (!ParseToolTipText(GetText(TOOLTIP_TEXT_FIRST_ID + i), &id, &tip)) continue;
        if (NameTableGet(TOOLTIP_NAME_DOMAIN, id) != nullptr) continue;
        if (NameTableAdd(TOOLTIP_NAME_DOMAIN, id, tip) == id) ++added;
    }
    if (g.texts == nullptr)
        g.texts = table;
    else
        table->Remove();  // one reference is kept, however often loaded
    return added;
}

u32 ToolTipTextId(u32 id) {
    if (id >= 24000 && id <= 24049 && id != 24001 && id != 24019) {
        const i32 mode = gSession.GameMode();
        const bool network = gSession.network.inProgress;
        if ((mode == 0 && !network) || (network && gSession.network.host)) return id - 8;
        if (id != 24011) return id;
        u32 text = 24025;
        if (mode != 0) {
            ++text;
            const TournamentSettings& settings = gSession.tournamentSettings;
            if (gSession.TournamentActive() && settings.format == 1 && gSession.tournament.holeMoves < 4 &&
                gSession.tournament.day == static_cast<u32>(settings.days))
                ++text;
        }
        return text;
    }
    if (id >= 25500 && id <= 25549 && gAppCareerHooks.StandingsFinal()) return id + 25;
    return id;
}

i32 ContextHelpTopic() {
    auto present = [](u32 id) { return FindHotspot(id, 0) != nullptr; };
    if (present(25700)) return 25;
    if (present(10000)) return 4;
    if (present(17000) || present(19000) || present(20000)) return 6;
    if (present(11000)) return 5;
    if (present(25800)) {
        const GSHotspot* standings = FindHotspot(26100, 0);
        return standings != nullptr && (standings->flags & GSHS_HIDDEN) == 0 ? 8 : 7;
    }
    static constexpr struct {
        u32 control;
        i32 topic;
    } kRest[] = {{26200, 9},  {27700, 11}, {26500, 16}, {13000, 10}, {16000, 12}, {22000, 13},
                 {25350, 20}, {20500, 23}, {25200, 33}, {27400, 35}, {27200, 34}};
    for (const auto& entry : kRest)
        if (present(entry.control)) return entry.topic;
    return 0;
}

void UpdateToolTips() {
    if (gInput.keyCode == TOOLTIP_HELP_KEY) {
        const i32 topic = ContextHelpTopic();
        if (topic != 0) gAppScreenHooks.ShowHelpTopic(topic);
    }
    if (!gToolTipsEnabled) return;

    GSHotspot* found = nullptr;
    i32 x = 0, y = 0;
    if (gHotspots.active == nullptr && !AnyButtonDown()) found = ControlUnderMouse(&x, &y);
    if (found != nullptr) {
        g.hoverX = x;
        g.hoverY = y;
    }

    const u32 now = win::timeGetTime();
    if (found != g.tracked || (found != nullptr && found->id != g.trackedId)) {
        g.tracked = nullptr;
        g.trackedId = 0;
        g.textId = 0;
        HideToolTip();
        g.armed = false;
        if (found != nullptr) {
            g.tracked = found;
            g.trackedId = found->id;
            g.armed = true;
            g.hoverStart = now;
        }
    }
    if (found != nullptr) g.textId = ToolTipTextId(found->id);

    if (g.window != nullptr) {
        if (static_cast<i32>(now - g.hoverStart) >= static_cast<i32>(TOOLTIP_SHOW_MS)) HideToolTip();
        else KeepTipOnTop();
    } else if (g.armed && static_cast<u32>(std::abs(static_cast<i32>(now - g.hoverStart))) >= TOOLTIP_ARM_MS) {
        g.armed = false;
        g.hoverStart = now;
        ShowToolTip();
    }
}

void HideToolTip() {
    win::HWND window = g.window;
    GS3DBuffer* buffer = g.buffer;
    g.window = nullptr;
    g.buffer = nullptr;
    if (window != nullptr) GSWindow::Destroy(window);
    delete buffer;
}

ToolTipStatus GetToolTipStatus() {
    return ToolTipStatus{g.trackedId, g.textId, g.armed,  g.hoverStart, g.hoverX,
                         g.hoverY,    g.window, g.buffer, g.boxWidth,   g.boxHeight};
}

void ResetToolTipsForTesting() {
    HideToolTip();
    if (g.font != nullptr) g.font->Remove();
    if (g.frame != nullptr) g.frame->Remove();
    if (g.texts != nullptr) g.texts->Remove();
    NameTableClear(TOOLTIP_NAME_DOMAIN);
    g = TipState{};
}
