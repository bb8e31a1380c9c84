// The parent and child window procedures of the main window and the painting
// of the wallpaper, the title bar, the menu bar and the child's frame.
#include <algorithm>

#include "app/dialogstate.h"
#include "app/gamehooks.h"
#include "app/mainwindow.h"
#include "app/popups.h"
#include "app/programloop.h"
#include "app/programmenu.h"
#include "app/shellmedia.h"
#include "app/startup.h"
#include "applib/app.h"
#include "applib/bitmaptable.h"
#include "applib/font.h"
#include "applib/hotspot.h"
#include "applib/input.h"
#include "applib/menu.h"
#include "applib/palette.h"
#include "applib/settings.h"
#include "applib/winbuffer.h"
#include "platform/win/gdi.h"
#include "sound/sound.h"

namespace {

constexpr win::WPARAM kSysCommandLayout = 0xF125;
constexpr u32 kScreenSaverIdleMs = 60000;

}  // namespace

void MainWindow::PaintWallpaper(win::HWND window, win::HDC dc) {
    win::PAINTSTRUCT paint{};
    const bool begun = dc == nullptr;
    if (begun) dc = win::BeginPaint(window, &paint);
    win::RECT client;
    win::GetClientRect(window, &client);
    if (wallpaper == nullptr || wallpaper->width <= 0 || wallpaper->height <= 0) {
        // Without a wallpaper the area is still erased, whatever brush the
        // window class has (it may have none).
        win::FillRect(dc, &client, static_cast<win::HBRUSH>(win::GetStockObject(win::BLACK_BRUSH)));
    } else {
        win::POINT origin{0, 0};
        if (parentWindow != nullptr && window != parentWindow) win::MapWindowPoints(window, parentWindow, &origin, 1);
        const i32 w = wallpaper->width, h = wallpaper->height;
        const i32 startX = -(((origin.x % w) + w) % w);
        const i32 startY = -(((origin.y % h) + h) % h);
        win::HDC source = wallpaper->GetDC();
        for (i32 y = startY; y < client.bottom; y += h)
            for (i32 x = startX; x < client.right; x += w) win::BitBlt(dc, x, y, w, h, source, 0, 0, win::SRCCOPY);
        wallpaper->ReleaseDC(source);
    }
    if (begun) win::EndPaint(window, &paint);
}

namespace {

// The child's caption band as drawn in mode 0: an 8-bit window buffer (the
// band's size, palette "MenuBar.pal"), with the font and the bitmap table it
// is drawn from, loaded on first use and released together.
struct TitleBar {
    GSWinBuffer* buffer = nullptr;
    GSFont* font = nullptr;
    GSBitmapTable* bitmaps = nullptr;
};
TitleBar gTitleBar;

constexpr u32 kTitleColour = GSCOLOR_RGB | 0x7FFF;  // white
constexpr i32 kTitleBitmap = 2;

void ReleaseTitleBar() {
    delete gTitleBar.buffer;
    if (gTitleBar.font != nullptr) gTitleBar.font->Remove();
    if (gTitleBar.bitmaps != nullptr) gTitleBar.bitmaps->Remove();
    gTitleBar = TitleBar{};
}

// The band's picture, made again when the band's size changed; null when no
// buffer can be had.
GSWinBuffer* DrawTitleBar(i32 w, i32 h) {
    TitleBar& t = gTitleBar;
    if (t.buffer != nullptr && (t.buffer->width != w || t.buffer->height != h)) {
        delete t.buffer;
        t.buffer = nullptr;
    }
    if (t.buffer == nullptr) {
        t.buffer = new GSWinBuffer(w, h, 8, true);
        if (t.buffer->pixels == nullptr) {
            delete t.buffer;
            t.buffer = nullptr;
            return nullptr;
        }
        GSPalette palette;
        if (palette.Load("MenuBar.pal")) t.buffer->SetPalette(&palette);
    }
    if (t.font == nullptr) t.font = LoadFont("MenuBar.gsf");
    if (t.bitmaps == nullptr) t.bitmaps = LoadBitmapTable("MenuBar.gsb", 0);

    GSWinBuffer* b = t.buffer;
    b->Clear(0);
    if (t.bitmaps != nullptr)
        if (const GSBitmap* fill = t.bitmaps->GetBitmap(kTitleBitmap)) b->DrawScaled(fill, 0, 0, w, h, 0);
    const char* lake = gAppWorldHooks.LakeName();
    const char* title = lake != nullptr ? lake : "Kovra 3D";
    if (t.font != nullptr) {
        const u32 oldColour = b->SetColor(kTitleColour);
        GSFont* oldFont = b->SetFont(t.font);
        const i32 x = (w - t.font->GetTextWidth(title, -1, false)) / 2;
        const i32 y = (h - t.font->GetTextHeight(title, -1)) / 2;
        b->DrawText(title, x, y);
        b->SetFont(oldFont);
        b->SetColor(oldColour);
    }
    return b;
}

}  // namespace

void PaintMenuBar(win::HWND window) {
    MainWindow& m = gMainWindow;
    if (window == reinterpret_cast<win::HWND>(static_cast<win::LONG_PTR>(-1))) {
        ReleaseTitleBar();
        return;
    }
    if (window == nullptr) window = m.childWindow;
    if (window == nullptr) return;
    win::RECT frame;
    win::GetWindowRect(window, &frame);
    const i32 w = frame.right - frame.left, h = frame.bottom - frame.top;
    const auto style = static_cast<u32>(win::GetWindowLongA(window, win::GWL_STYLE));
    i32 bx = 0, by = 0;
    if ((style & win::WS_THICKFRAME) != 0) {
        bx = win::GetSystemMetrics(win::SM_CXFRAME);
        by = win::GetSystemMetrics(win::SM_CYFRAME);
    } else if ((style & win::WS_DLGFRAME) != 0) {
        bx = win::GetSystemMetrics(win::SM_CXDLGFRAME);
        by = win::GetSystemMetrics(win::SM_CYDLGFRAME);
    } else if ((style & win::WS_BORDER) != 0) {
        bx = win::GetSystemMetrics(win::SM_CXBORDER);
        by = win::GetSystemMetrics(win::SM_CYBORDER);
    }
    if (bx == 0 && by == 0) return;
    win::HDC dc = win::GetWindowDC(window);
    auto black = static_cast<win::HBRUSH>(win::GetStockObject(win::BLACK_BRUSH));
    const win::RECT bands[4] = {{0, 0, w, by}, {0, h - by, w, h}, {0, 0, bx, h}, {w - bx, 0, w, h}};
    for (const win::RECT& band : bands) win::FillRect(dc, &band, black);
    // Only a window with a caption has a band to draw it in.
    const i32 caption = win::GetSystemMetrics(win::SM_CYCAPTION);
    if (m.displayMode == kModeView && (style & win::WS_CAPTION) == win::WS_CAPTION && w > 2 * bx && caption > 0) {
        if (GSWinBuffer* bar = DrawTitleBar(w - 2 * bx, caption)) {
            win::HDC source = bar->GetDC();
            win::BitBlt(dc, bx, by, bar->width, bar->height, source, 0, 0, win::SRCCOPY);
            bar->ReleaseDC(source);
        }
    }
    win::ReleaseDC(window, dc);
}

win::LRESULT MainWindowProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    MainWindow* record = MainWindowOf(window);
    if (record == nullptr) return GSWindow::ParentWindowProc(window, message, wParam, lParam);
    MainWindow& m = *record;
    const bool quitting = m.quit != 0;
    switch (message) {
        case win::WM_DESTROY: {
            m.SetWallpaper(nullptr, 0);
            PutIniInt("WinInfo", "ChildX", m.childX, nullptr);
            PutIniInt("WinInfo", "ChildY", m.childY, nullptr);
            PutIniInt("WinInfo", "ParentX", m.parentX, nullptr);
            PutIniInt("WinInfo", "ParentY", m.parentY, nullptr);
            PutIniInt("WinInfo", "ParentW", m.parentW, nullptr);
            PutIniInt("WinInfo", "ParentH", m.parentH, nullptr);
            PutIniInt("WinInfo", "MainFullScreen", m.maximised, nullptr);
            PutIniInt("WinInfo", "ChildFullscreen", m.childMaximised, nullptr);
            break;
        }
        case win::WM_SIZE: {
            const i32 w = win::LOWORD(static_cast<win::ULONG_PTR>(lParam));
            const i32 h = win::HIWORD(static_cast<win::ULONG_PTR>(lParam));
            const bool known = gMainGlobals.parentClientW > 0 || gMainGlobals.parentClientH > 0;
            const i32 dw = w - gMainGlobals.parentClientW, dh = h - gMainGlobals.parentClientH;
            if (wParam != win::SIZE_MINIMIZED) {
                gMainGlobals.parentClientW = w;
                gMainGlobals.parentClientH = h;
            }
            // The player sizing the parent of a resizable view sizes the view
            // with it; our own layouts hold a pending show state.
            if (wParam == win::SIZE_RESTORED && known && (dw != 0 || dh != 0) && m.displayMode == kModeView &&
                (m.windowFlags & kFlagResizeView) != 0 && m.pendingShow == 0 && m.nesting == 0 &&
                m.childWindow != nullptr) {
                win::RECT child;
                win::GetWindowRect(m.childWindow, &child);
                win::SetWindowPos(m.childWindow, nullptr, 0, 0, std::max(0, child.right - child.left + dw),
                                  std::max(0, child.bottom - child.top + dh),
                                  win::SWP_NOMOVE | win::SWP_NOZORDER | win::SWP_NOACTIVATE | win::SWP_NOSENDCHANGING);
            }
            // A menu pop-up open over a hidden bar keeps its strip.
            if (gProgramMenu != nullptr && gProgramMenu->IsActive() && m.menuBarShown != 1 &&
                !m.IsHardwareFullScreen() && gMainWindow.MonitorLarger())
                gProgramMenu->ShowMenuBar(1);
            break;
        }
        case win::WM_ACTIVATE:
            if (gProgramMenu != nullptr) gProgramMenu->CloseSubmenus();
            break;
        case win::WM_CANCELMODE:
            if (!quitting) gAppWorldHooks.SetGameCursor(-1, -1);
            break;
        case win::WM_ACTIVATEAPP:
            if (quitting) return 0;
            if (wParam != 0) {
                GSSound::Pause(kAllSoundDevices, 0);
                if (win::IsIconic(window) && gMainGlobals.minimizeReason != 0) {
                    gMainGlobals.eatNextRestore = m.maximised != 0;
                    win::SendMessageA(window, win::WM_SYSCOMMAND, m.maximised != 0 ? win::SC_MAXIMIZE : win::SC_RESTORE,
                                      0);
                }
                gAppWorldHooks.SetGameCursor(0, 0);
                RunningMedia().JoystickReset();
            } else {
                const bool stays = m.maximised == 0 && m.hardware == 0 && gMainWindow.MonitorLarger();
                if (!stays && GetIniInt(nullptr, "MinimizeWhenInactive", 1, nullptr) != 0) m.Minimize(2);
                win::ClipCursor(nullptr);
                if (GameHooks().stopAllMovies != nullptr) GameHooks().stopAllMovies();
                GSSound::Stop(kAllSoundDevices);
                GSSound::Pause(kAllSoundDevices, 1);
            }
            return 0;
        case win::WM_GETMINMAXINFO: {
            GetMonitorRect(nullptr, window);
            const WinRect& mon = gMainGlobals.monitor;
            auto* info = reinterpret_cast<win::MINMAXINFO*>(lParam);
            const i32 fx = win::GetSystemMetrics(win::SM_CXFRAME), fy = win::GetSystemMetrics(win::SM_CYFRAME);
            const i32 caption = win::GetSystemMetrics(win::SM_CYCAPTION) - (ProgramMenuExists() ? 1 : 0);
            info->ptMaxTrackSize = win::POINT{mon.w + 2 * fx, mon.h + caption + 2 * fy};
            if (m.maximised != 0) {
                info->ptMaxSize = info->ptMaxTrackSize;
                info->ptMaxPosition = win::POINT{mon.x - fx, mon.y - fy - caption};
            }
            return 0;
        }
        case win::WM_WINDOWPOSCHANGING: {
            if (quitting) return 0;
            auto* pos = reinterpret_cast<win::WINDOWPOS*>(lParam);
            if (m.deviceSwitching != 0 || m.displayMode == 2) {
                WinRect r;
                m.CalcWindowRect(window, &r);
                pos->x = r.x;
                pos->y = r.y;
                pos->cx = r.w;
                pos->cy = r.h;
            } else if (win::IsIconic(window)) {
                gMainGlobals.wasMinimised = true;
            } else if (gMainGlobals.wasMinimised) {
                gMainGlobals.wasMinimised = false;
                if (m.pendingShow == 0) m.pendingShow = m.maximised != 0 ? 1 : -1;
                m.maximised = 0;
            } else if (m.nesting == 0 && m.maximised == 0 && m.menuBarShown != 1 &&
                       (m.pendingShow == 0 || m.pendingShow == -2) && (pos->flags & win::SWP_NOMOVE) == 0) {
                // A plain user move or resize: the child and the margins follow.
                // A move that comes while the screen no longer has the size we
                // know is the system keeping the windows on a changed screen:
                // the child's place before it is kept for the display-change
                // notice that follows, so the player's placement survives.
                const WinRect& known = gMainGlobals.monitor;
                if (!gMainGlobals.childSaved && (win::GetSystemMetrics(win::SM_CXSCREEN) != known.w ||
                                                 win::GetSystemMetrics(win::SM_CYSCREEN) != known.h)) {
                    gMainGlobals.childSaved = true;
                    gMainGlobals.savedChild = WinRect{m.childX, m.childY, m.childW, m.childH};
                }
                WinRect now;
                m.CalcWindowRect(window, &now);
                const WinRect& mon = gMainGlobals.monitor;
                m.childX += pos->x - now.x;
                m.childY += pos->y - now.y;
                if ((pos->flags & win::SWP_NOSIZE) == 0) {
                    const i32 dw = pos->cx - now.w, dh = pos->cy - now.h;
                    const i32 cw = std::clamp(m.childW + dw, m.minW, std::max(m.minW, mon.w));
                    const i32 ch = std::clamp(m.childH + dh, m.minH, std::max(m.minH, mon.h));
                    m.parentW += dw - (cw - m.childW);
                    m.parentH += dh - (ch - m.childH);
                }
            }
            return 0;
        }
        case win::WM_WINDOWPOSCHANGED: {
            const win::LRESULT result = GSWindow::ParentWindowProc(window, message, wParam, lParam);
            RestorePopupPlacement(nullptr);
            return result;
        }
        case win::WM_ERASEBKGND:
            if (m.IsHardwareFullScreen()) return 1;
            m.PaintWallpaper(window, reinterpret_cast<win::HDC>(wParam));
            return 1;
        case win::WM_DISPLAYCHANGE:
            if (quitting) return 0;
            if (win::IsIconic(window) && (m.deviceSwitching != 0 || UpdateOpenGLItem())) return 0;
            GetMonitorRect(nullptr, window);
            if (gMainGlobals.childSaved) {
                gMainGlobals.childSaved = false;
                const WinRect& saved = gMainGlobals.savedChild;
                m.childX = saved.x;
                m.childY = saved.y;
                m.childW = saved.w;
                m.childH = saved.h;
            }
            if (m.deviceSwitching == 0) {
                const bool openGLUsable = UpdateOpenGLItem();
                if (!openGLUsable || m.fullScreen == 0) {
                    if (m.windowDevice.type == kDeviceOpenGL) m.windowDevice = DisplayDeviceId{0, 0};
                    if (m.deviceBuffer != nullptr && m.deviceBuffer->openDevice.type == kDeviceOpenGL) {
                        (m.fullScreen != 0 ? m.fullScreenDevice : m.windowDevice) = DisplayDeviceId{0, 0};
                        m.SetDisplayMode(static_cast<u32>(m.displayMode), true);
                    }
                }
                win::HDC dc = win::GetDC(nullptr);
                gMainGlobals.desktopDepth = win::GetDeviceCaps(dc, win::BITSPIXEL);
                win::ReleaseDC(nullptr, dc);
                if (gMainGlobals.desktopDepth < 16 && m.fullScreen == 0)
                    m.SetDisplayMode(static_cast<u32>(m.displayMode) | kHardwareOn, true);
            }
            if ((!gMainWindow.MonitorLarger() || m.fullScreen != 0) && (m.maximised != 0 || (m.windowFlags & kFlagKeepMenuBar) != 0))
                win::SendMessageA(window, win::WM_SYSCOMMAND, kSysCommandLayout, 0);
            else
                m.ApplyShowState(777);
            RefreshDisplayDeviceItems();
            // The menu's pop-ups drew for the old screen.
            if (gProgramMenu != nullptr) gProgramMenu->Redraw(0);
            return 0;
        case win::WM_NCHITTEST: {
            const win::LRESULT hit = win::DefWindowProcA(window, message, wParam, lParam);
            if (DialogDepth > 0 && hit != win::HTCAPTION) return -1;
            if (m.windowFlags == 0 && (hit == win::HTSIZE || (hit >= win::HTLEFT && hit <= win::HTBOTTOMRIGHT)))
                return win::HTNOWHERE;
            return hit;
        }
        case win::WM_KEYDOWN:
            if (wParam != 3) QueueKeyEvent(static_cast<u32>(wParam) | 0x80000000u);
            break;
        case win::WM_CHAR:
            QueueKeyEvent(static_cast<u32>(wParam));
            break;
        case win::WM_KEYUP:
            if (wParam == win::VK_SNAPSHOT && GetIniInt(nullptr, "ScreenShots", 0, nullptr) != 0) TakeScreenshot();
            break;
        case win::WM_SYSKEYDOWN:
            if (wParam == win::VK_MENU) {
                // The input handler sees Alt in turn with the keys that
                // follow it: handed over at once, a key coming before the
                // frame latches its input (a slow frame) would take its place
                // and the menu bar would never take the keys.
                QueueKeyEvent(KEYQUEUE_PRESS | win::VK_MENU);
                m.Update(-100);
                return 0;
            }
            if (wParam == win::VK_F10) {
                ProcessInputMessage(window, message, wParam, lParam);
                return 0;
            }
            // A key pressed with Alt held (Alt+P, a chord) keeps its turn
            // behind the Alt queued before it, as a key pressed after Alt
            // does: handed over only at once, it was written over by the
            // Alt's turn when both came within one frame, and the menu bar
            // opened with the letter lost.
            QueueKeyEvent(KEYQUEUE_PRESS | KEYQUEUE_ALT | static_cast<u32>(wParam));
            break;
        case win::WM_SYSCOMMAND: {
            if (quitting) return 0;
            const win::WPARAM command = wParam & 0xFFF0;
            if (command == win::SC_SCREENSAVE) {
                if (RunningMedia().JoystickIdleMs() < kScreenSaverIdleMs) return 1;
                break;
            }
            const bool showCommand = command == win::SC_MAXIMIZE || command == win::SC_RESTORE;
            if (showCommand && DialogDepth > 0) return 0;
            if (command == win::SC_MINIMIZE) {
                m.Minimize(0);
                if (m.hardware != 0 && m.busy == 0) {
                    m.pendingFullScreen = m.fullScreen != 0 ? -1 : 1;
                    m.fullScreen = 0;
                    m.SetDisplayMode(static_cast<u32>(m.displayMode) | kHardwareOff, true);
                }
                break;
            }
            if (showCommand || wParam == kSysCommandLayout) {
                if ((m.fullScreen != 0 || !gMainWindow.MonitorLarger()) && win::IsWindowVisible(window) && wParam != kSysCommandLayout) {
                    // On a monitor other than the primary one the child is
                    // centred on that monitor, its own, for the layout to come.
                    const WinRect& mon = gMainGlobals.monitor;
                    if (mon.x != 0 || mon.y != 0) {
                        m.childX = mon.x + (mon.w - m.clientW) / 2;
                        m.childY = mon.y + (mon.h - m.clientH) / 2;
                        m.pendingShow = -1;
                    }
                    return 0;
                }
                if (gMainGlobals.eatNextRestore && command == win::SC_RESTORE) {
                    gMainGlobals.eatNextRestore = false;
                    return 0;
                }
                if (command == win::SC_MAXIMIZE) {
                    m.pendingShow = 1;
                } else {
                    m.pendingShow = -1;
                    m.menuBarShown = 0;
                }
                break;
            }
            if (command == win::SC_SIZE && m.displayMode == kModeScreens && (m.windowFlags & kFlagKeepMenuBar) == 0)
                return 0;
            break;
        }
        case win::WM_CLOSE:
            win::PostQuitMessage(0);
            return 0;
        case kDataCorruptedMessage:
            if (wParam == 0 && !gMainGlobals.quitPosted) {
                win::PostQuitMessage(0);
                gMainGlobals.quitPosted = true;
                return 0;
            }
            return gMainGlobals.quitPosted ? 1 : 0;
        case win::WM_PARENTNOTIFY:
            ProcessInputMessage(window, message, wParam, lParam);
            return 0;
        case win::WM_COMMAND:
            // From the accelerator table (Alt+Enter): the chord's Alt waits
            // in the key queue still, and in its turn it would light the
            // menu bar's first item over the screen the command brings.
            if (win::HIWORD(wParam) == 1) DropQueuedChordAlt();
            break;
        default:
            break;
    }
    return GSWindow::ParentWindowProc(window, message, wParam, lParam);
}

namespace {

// The library repaints every buffer bound to the child, starting from the
// current one. The control panel's strip is one of them and takes the view's
// bottom rows: with a pop-up's or a dialog's buffer current the view may come
// after the strip and cover it. For the pass the view is made shorter by the
// panel's height, so that the strip's rows are the strip's alone.
win::LRESULT PaintChildAbovePanel(MainWindow& m, win::HWND window, win::WPARAM wParam, win::LPARAM lParam) {
    const i32 panel = m.IsHardwareFullScreen() ? 0 : gAppScreenHooks.ControlPanelHeight();
    GS3DBuffer* views[2] = {m.mainBuffer, m.deviceBuffer};
    i32 heights[2] = {0, 0};
    for (i32 i = 0; i < 2; ++i) {
        GS3DBuffer* view = views[i];
        if (panel <= 0 || view == nullptr || view->window != window || view->height <= panel) {
            views[i] = nullptr;
            continue;
        }
        heights[i] = view->height;
        view->height -= panel;
    }
    const win::LRESULT result = GSWindow::ChildWindowProc(window, win::WM_PAINT, wParam, lParam);
    for (i32 i = 0; i < 2; ++i)
        if (views[i] != nullptr) views[i]->height = heights[i];
    return result;
}

}  // namespace

win::LRESULT ChildWindowProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    MainWindow* record = MainWindowOf(window);
    if (record == nullptr) return GSWindow::ChildWindowProc(window, message, wParam, lParam);
    MainWindow& m = *record;
    const bool quitting = m.quit != 0;
    switch (message) {
        case win::WM_DESTROY: {
            PaintMenuBar(reinterpret_cast<win::HWND>(static_cast<win::LONG_PTR>(-1)));
            GS3DBuffer* main = m.mainBuffer;
            m.mainBuffer = nullptr;
            delete main;
            m.childWindow = nullptr;
            break;
        }
        case win::WM_SIZE:
            GetMonitorRect(nullptr, nullptr);
            break;
        case win::WM_CLOSE:
            return 0;
        case win::WM_GETMINMAXINFO:
            return MainWindowProc(m.parentWindow, message, wParam, lParam);
        case win::WM_WINDOWPOSCHANGING: {
            auto* pos = reinterpret_cast<win::WINDOWPOS*>(lParam);
            ApplyPopupZOrder(window, pos);
            const win::LRESULT result = GSWindow::ChildWindowProc(window, message, wParam, lParam);
            if (!quitting && m.deviceSwitching == 0) {
                WinRect r;
                m.CalcWindowRect(window, &r);
                pos->x = r.x;
                pos->y = r.y;
                pos->cx = r.w;
                pos->cy = r.h;
            }
            return result;
        }
        case win::WM_NCHITTEST: {
            const win::LRESULT hit = win::DefWindowProcA(window, message, wParam, lParam);
            if (DialogDepth > 0) return -1;
            if (hit == win::HTCAPTION && (m.windowFlags & kFlagDragChild) == 0) return win::HTNOWHERE;
            const bool sizing = hit == win::HTSIZE || (hit >= win::HTLEFT && hit <= win::HTBOTTOMRIGHT);
            if (sizing && !(m.displayMode == kModeView && (m.windowFlags & kFlagResizeView) != 0)) return win::HTNOWHERE;
            return hit;
        }
        case win::WM_NCPAINT:
            if (!m.IsHardwareFullScreen()) PaintMenuBar(window);
            return 0;
        case win::WM_PAINT:
            if (m.IsHardwareFullScreen()) {
                // The device's frames cover the game area and carry every
                // window buffer: painted here they would show in place of
                // the frame until the next one. Only while no frame can come
                // (the device being reopened, or none) the wallpaper fills it.
                const bool noFrame = m.deviceSwitching != 0 || m.deviceBuffer == nullptr ||
                                     m.deviceBuffer->Surface() == nullptr;
                if (noFrame && m.wallpaper != nullptr) {
                    m.PaintWallpaper(window, nullptr);
                } else {
                    win::ValidateRect(window, nullptr);
                }
                return 0;
            }
            return PaintChildAbovePanel(m, window, wParam, lParam);
        case win::WM_SYSCOMMAND: {
            if (quitting) return 0;
            const win::WPARAM command = wParam & 0xFFF0;
            if (command == win::SC_MAXIMIZE && m.maximised != 0 && m.displayMode == kModeView) {
                m.childMaximised = 1;
                m.CalcWindowRect(window, nullptr);
                return 0;
            }
            if (command == win::SC_MOVE) {
                BeginPopupDrag(window);
                return 0;
            }
            break;
        }
        default:
            break;
    }
    return GSWindow::ChildWindowProc(window, message, wParam, lParam);
}
