// The "Messages" window itself: a child window of the main window whose 8-bit
// buffer holds a frame of "MenuBar.gsb" bitmaps 11 onward and the notice's
// text with a drop shadow; dragging anywhere in it moves it.
#include "net/messageswindow_screen.h"

#include "app/popups.h"
#include "applib/app.h"
#include "applib/bitmapbox.h"
#include "applib/bitmaptable.h"
#include "applib/font.h"
#include "applib/menu.h"
#include "applib/menupopup.h"
#include "applib/palette.h"
#include "applib/textcontrol.h"
#include "engine3d/buffer3d.h"
#include "net/messageswindow.h"
#include "platform/win/kernel.h"
#include "platform/win/user.h"
#include "world/viewwindows.h"

namespace {

// The text's colour and its shadow's (entries of "MenuBar.pal").
constexpr u32 kNoticeTextColour = 4;
constexpr u32 kNoticeShadowColour = 255;
constexpr u32 kNoticeFrameFirst = 11;
constexpr u32 kWindowHandle = 1;

struct NoticeWindow {
    win::HWND window = nullptr;
    GS3DBuffer* buffer = nullptr;
    GSFont* font = nullptr;
    GSBitmapTable* frame = nullptr;
};
NoticeWindow gW;

GSFont* NoticeFont() {
    if (!gW.font) gW.font = LoadFont("Generic.gsf");
    return gW.font;
}

win::LRESULT NoticeWindowProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (message == win::WM_NCHITTEST) return win::HTCAPTION;
    // Raised to the top, the notice still stays under the program menu's
    // open lists: the player is choosing from them.
    if (message == win::WM_WINDOWPOSCHANGING && gProgramMenu != nullptr)
        gProgramMenu->OrderWindow(window, reinterpret_cast<win::WINDOWPOS*>(lParam), 0);
    return GSWindow::ChildWindowProc(window, message, wParam, lParam);
}

// A window of the program menu (its bar or an open list).
bool MenuWindow(win::HWND window) { return win::GetPropA(window, GSMENU_WINDOW_PROPERTY) != nullptr; }

}  // namespace

void MeasureNoticeText(const char* text, i32* width, i32* lineHeight) {
    GSFont* font = NoticeFont();
    *width = font ? font->GetTextWidth(text, -1, true) : static_cast<i32>(std::char_traits<char>::length(text));
    *lineHeight = font ? font->GetMaxHeight() : 1;
    if (*lineHeight <= 0) *lineHeight = 1;
}

// The notice's text laid out in the notice font (the character count without
// one). A line that only just fitted the wrapping width may not fit again at
// the widest line's width (the run measure and the word-by-word measure differ
// at the glyphs' edges); the box then keeps the wrapping width, which lays the
// text out the same way again when it is drawn.
bool NoticeTextExtent(const char* text, i32 wrap, i32* width, i32* height) {
    GSFontTextControl layout(text, GSTEXT_WRAP);
    layout.font = NoticeFont();
    if (!layout.font) {
        // Without the font: the characters counted, one unit a line.
        GSTextControl counted(text, GSTEXT_WRAP);
        counted.x = counted.y = 0;
        counted.width = wrap;
        counted.height = 99999;
        return counted.GetExtent(width, height) > 0;
    }
    layout.x = layout.y = 0;
    layout.width = wrap;
    layout.height = 99999;
    const i32 lines = layout.GetExtent(width, height);
    if (lines <= 0) return false;
    i32 againWidth = 0, againHeight = 0;
    layout.width = *width;
    if (layout.GetExtent(&againWidth, &againHeight) != lines) *width = wrap;
    return true;
}

NoticeRect NoticeWindows::ClientRect() {
    win::RECT client{};
    if (gApp.mainWindow) win::GetClientRect(gApp.mainWindow, &client);
    return {0, 0, client.right - client.left, client.bottom - client.top};
}

void DrawNoticeBuffer(GSBuffer* buffer, const MessageNotice& notice) {
    if (!buffer) return;
    buffer->Clear(0);
    if (!gW.frame) gW.frame = LoadBitmapTable("MenuBar.gsb", 0);
    if (gW.frame)
        DrawBitmapBox(buffer, gW.frame, kNoticeFrameFirst, GSRect{0, 0, buffer->width, buffer->height},
                      BOX_TILE_CENTRE);
    GSFontTextControl text(notice.text.c_str(), 39);
    text.font = NoticeFont();
    text.x = 8;
    text.y = 8;
    text.width = buffer->width - 16;
    text.height = buffer->height - 16;
    GSBuffer* previous = GSBuffer::SetCurrent(buffer);
    const u32 old = buffer->SetColor(kNoticeTextColour);
    text.Draw();
    text.x -= 2;
    text.y -= 2;
    buffer->SetColor(kNoticeShadowColour);
    text.Draw();
    buffer->SetColor(old);
    GSBuffer::SetCurrent(previous);
}

u32 NoticeWindows::OpenWindow(const MessageNotice& notice, NoticeRect at, bool remembered) {
    gW.window = GSWindow::CreateChild("Messages", NoticeWindowProc, win::WS_CHILD | win::WS_VISIBLE, at.x, at.y,
                                      at.width, at.height);
    if (!gW.window) return 0;
    // Made on top of every window, under the menu's open lists too.
    win::BringWindowToTop(gW.window);
    if (remembered) SubclassPopup("Messages", gW.window, 0);
    // The surface is made once the buffer knows its window: one made
    // before it draws into memory only, and nothing reaches the screen.
    gW.buffer = new GS3DBuffer(at.width, at.height, 8, false);
    gW.buffer->SetWindow(gW.window);
    gW.buffer->CreateSurface();
    GSPalette palette("MenuBar.pal");
    gW.buffer->SetPalette(&palette);
    DrawNoticeBuffer(gW.buffer, notice);
    world::DrawInterfaceOn3DView(gW.buffer, 64, 64);
    gW.buffer->Update(nullptr);
    return kWindowHandle;
}

void NoticeWindows::CloseWindow(u32, i32* x, i32* y) {
    if (gW.window) {
        win::RECT r{};
        win::GetWindowRect(gW.window, &r);
        win::POINT p{r.left, r.top};
        if (gApp.mainWindow) win::ScreenToClient(gApp.mainWindow, &p);
        *x = p.x;
        *y = p.y;
        if (win::GetPropA(gW.window, "Title")) UnsubclassPopup(gW.window, false);
        GSWindow::Destroy(gW.window);
    }
    delete gW.buffer;
    gW.window = nullptr;
    gW.buffer = nullptr;
}

// Only the program menu's windows may lie above the notice.
bool NoticeWindows::IsTopWindow(u32) {
    if (!gW.window) return true;
    for (win::HWND w = win::GetTopWindow(win::GetParent(gW.window)); w != nullptr && w != gW.window;
         w = win::GetWindow(w, win::GW_HWNDNEXT))
        if (!MenuWindow(w)) return false;
    return true;
}

void NoticeWindows::BringToTop(u32) {
    if (gW.window) win::BringWindowToTop(gW.window);
}

void ReleaseMessagesWindowResources() {
    if (gW.font) gW.font->Remove();
    gW.font = nullptr;
    if (gW.frame) gW.frame->Remove();
    gW.frame = nullptr;
}

win::HWND NoticeWindowHandle() { return gW.window; }
