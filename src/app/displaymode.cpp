// Display modes of the main window: switching between the 3D view and the 2D
// screens, hardware on and off, the device choice with its warnings, gamma,
// the monitor rectangle; the layout of the parent and child windows, their
// show states and minimising, and the per-frame upkeep (the menu bar shown
// near the top edge, the cursor kept in the window in full screen).
#include <algorithm>
#include <cstdio>

#include "app/gamehooks.h"
#include "app/mainwindow.h"
#include "app/popups.h"
#include "app/programmenu.h"
#include "app/screens.h"
#include "app/startup.h"
#include "applib/app.h"
#include "applib/ddbuffer.h"
#include "applib/gstext.h"
#include "applib/hotspot.h"
#include "applib/menu.h"
#include "applib/menupopup.h"
#include "applib/messagebox.h"
#include "applib/palette.h"
#include "applib/settings.h"
#include "sound/sound.h"

namespace {

constexpr f32 kGammaTable[10] = {0.4f, 0.55f, 0.7f, 0.85f, 1.0f, 1.2f, 1.4f, 1.6f, 1.8f, 2.0f};
// Generic message texts and buttons of the device warnings.
constexpr i32 kTextNowFullScreen = 12, kTextNowWindowed = 13, kTextNeeds16Bits = 16, kTextLowTextureMemory = 17;
constexpr i32 kCheckDontAskAgain = 11;
constexpr i32 kTicked = 0x100000;
constexpr u32 kMenuBarDelayMs = 500;

i32 MenuHeight() { return GetMenuBarHeight(); }

void Grow(WinRect& r, u32 style) {
    win::RECT rect{r.x, r.y, r.x + r.w, r.y + r.h};
    win::AdjustWindowRect(&rect, style, win::FALSE);
    r = WinRect{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

u32 StyleOf(win::HWND window, u32 fallback) {
    return window != nullptr ? static_cast<u32>(win::GetWindowLongA(window, win::GWL_STYLE)) : fallback;
}

void SetStyleBits(win::HWND window, u32 bits, bool on) {
    if (window == nullptr) return;
    const auto style = static_cast<u32>(win::GetWindowLongA(window, win::GWL_STYLE));
    win::SetWindowLongA(window, win::GWL_STYLE, static_cast<win::LONG_PTR>(on ? style | bits : style & ~bits));
}

// The program menu's open lists, the bar first, drawn again where the device
// now shows them: each has kept its picture, but not where it is shown.
void DrawMenuOn3DView() {
    if (gProgramMenu == nullptr) return;
    for (GSMenuPopup* popup = gProgramMenu->bar; popup != nullptr; popup = popup->child)
        gAppWorldHooks.DrawInterfaceOn3DView(popup->buffer, 64, 64);
}

}  // namespace

void GetMonitorRect(WinRect* out, win::HWND window) {
    WinRect& r = out != nullptr ? *out : gMainGlobals.monitor;
    r = WinRect{0, 0, win::GetSystemMetrics(win::SM_CXSCREEN), win::GetSystemMetrics(win::SM_CYSCREEN)};
    if (gMainWindow.skipMonitor != 0) return;
    // The nearest monitor is used only when the virtual screen covers the
    // primary one; otherwise its answers cannot be trusted.
    if (win::GetSystemMetrics(win::SM_CXVIRTUALSCREEN) < r.w || win::GetSystemMetrics(win::SM_CYVIRTUALSCREEN) < r.h)
        return;
    win::HWND of = window != nullptr ? window : gMainWindow.parentWindow;
    win::HMONITOR monitor = win::MonitorFromWindow(of, win::MONITOR_DEFAULTTONEAREST);
    win::MONITORINFO info{};
    info.cbSize = sizeof info;
    if (monitor == nullptr || !win::GetMonitorInfoA(monitor, &info)) return;
    r = WinRect{info.rcMonitor.left, info.rcMonitor.top, info.rcMonitor.right - info.rcMonitor.left,
                info.rcMonitor.bottom - info.rcMonitor.top};
}

void MainWindow::SetDisplayMode(u32 request, bool force) {
    i32 wantHardware = hardware;
    if ((request & kHardwareOn) != 0) wantHardware = 1;
    if ((request & kHardwareOff) != 0) wantHardware = 0;
    i32 mode = static_cast<i32>(request & ~(kHardwareOn | kHardwareOff));
    if (mode == kModePrevious) mode = previousMode;
    if (!force && mode == displayMode) return;
    previousMode = displayMode;
    displayMode = mode;
    menuBarShown = 0;

    if (force || wantHardware != hardware) {
        const bool wasHardwareFullScreen = IsHardwareFullScreen();
        hardware = wantHardware;
        if (fullScreen != 0 && childWindow != nullptr) {
            ++nesting;
            win::ShowWindow(childWindow, win::SW_HIDE);
            --nesting;
            ShowInterfaceWindows(0);
            if (parentWindow != nullptr) win::RedrawWindow(parentWindow, nullptr, nullptr, win::RDW_INVALIDATE);
        }
        if (deviceBuffer != nullptr) deviceBuffer->SetWindow(IsHardwareRendering() ? childWindow : nullptr);
        if (mainBuffer != nullptr && mainBuffer->window != childWindow) mainBuffer->SetWindow(childWindow);

        deviceSwitching = 1;
        if (!IsSoftwareFullScreen() && gMainGlobals.ddBuffer != nullptr) {
            delete gMainGlobals.ddBuffer;
            gMainGlobals.ddBuffer = nullptr;
        }
        if (deviceBuffer != nullptr) {
            const bool hardwareFull = IsHardwareFullScreen();
            const DisplayDeviceId want =
                hardware != 0 ? (fullScreen != 0 ? fullScreenDevice : windowDevice) : DisplayDeviceId{0, 0};
            if (!deviceBuffer->SelectDevice(hardwareFull, want.type, want.driver, 0, 0, true)) {
                (fullScreen != 0 ? fullScreenDevice : windowDevice) = DisplayDeviceId{0, 0};
                hardware = 0;
                deviceBuffer->SelectDevice(false, 0, 0, 0, 0, true);
            }
        }
        GS3DBuffer::SetHardwareRendering(IsHardwareRendering());

        if (IsSoftwareFullScreen() && gMainGlobals.ddBuffer == nullptr) {
            gMainGlobals.ddBuffer = new GSDDBuffer(1, 1, 16, false);
            if (GSDDBuffer::SetDisplayMode(640, 480, 16) == 0) {
                delete gMainGlobals.ddBuffer;
                gMainGlobals.ddBuffer = nullptr;
                fullScreen = 0;
                deviceSwitching = 0;
                MessageBoxF(win::MB_ICONERROR, TextOr(60000, "Color Depth Not Supported"), "%s", TextOr(60002, ""));
                // The start-up and the shutdown report this as a failed run.
                gApp.exitCode = kExitDisplayFailed;
                ShutdownGame();
                return;
            }
            gMainGlobals.ddBuffer->Flip();
            gMainGlobals.ddBuffer->FlipToGDISurface();
        }

        deviceSwitching = 0;
        const bool onTheLake = gAppWorldHooks.LakeName() != nullptr && gAppWorldHooks.SceneLoopCurrent();
        if (onTheLake && mainBuffer != nullptr) mainBuffer->Clear(0);
        if (mainBuffer != nullptr) {
            if (IsHardwareFullScreen()) {
                mainBuffer->AllocateTiles(64, 64);
                GSRect whole{0, 0, mainBuffer->width, mainBuffer->height};
                mainBuffer->Update(&whole);
            } else {
                mainBuffer->FreeTiles();
            }
        }
        if (childWindow != nullptr && win::GetPropA(childWindow, "HallOfFame") == nullptr) {
            ++nesting;
            win::ShowWindow(childWindow, win::SW_SHOW);
            --nesting;
        }
        gAppWorldHooks.SetGameCursor(-1, -1);
        DrawMenuOn3DView();
        gAppWorldHooks.Setup3DView();
        gAppScreenHooks.LayoutControlPanel();
        ShowInterfaceWindows(win::SW_SHOW);
        SetGamma(0);
        // The lake's palette, lit for the hour and the brightness, comes last:
        // the windows and the gamma above hand the loop the screens' palette,
        // which it would put on the new device unlit at its next frame.
        if (onTheLake) gAppWorldHooks.ApplyLakePalette();
        if (wasHardwareFullScreen != IsHardwareFullScreen() && GetIniInt(nullptr, "HideMouse", 1, nullptr) != 0)
            win::ShowCursor(IsHardwareFullScreen() ? win::FALSE : win::TRUE);
    }

    if (childWindow != nullptr) {
        const u32 style = displayMode == kModeScreens ? screenStyle : viewStyle;
        const auto old = static_cast<u32>(win::GetWindowLongA(childWindow, win::GWL_STYLE));
        win::SetWindowLongA(childWindow, win::GWL_STYLE,
                            static_cast<win::LONG_PTR>((old & ~0xCF0000u) | (style & 0xCF0000u)));
        // OpenGL in full screen draws over the whole window: no clipping of
        // siblings and children there.
        const bool clip = !(fullScreen != 0 && deviceBuffer != nullptr && deviceBuffer->openDevice.type == kDeviceOpenGL);
        SetStyleBits(childWindow, win::WS_CLIPSIBLINGS | win::WS_CLIPCHILDREN, clip);
        SetStyleBits(parentWindow, win::WS_CLIPCHILDREN, clip);
    }
    ApplyShowState(777);
    RestorePopupPlacement(nullptr);
    // The parent has no Windows menu in this layer, so flag 8 has nothing to grey.
}

i32 MainWindow::SetWindowFlags(i32 flags) {
    const i32 old = windowFlags;
    windowFlags = flags;
    if (flags != old) {
        // Re-applying the same mode unforced would do nothing, so the mode is
        // flipped first and the old one requested.
        const i32 mode = displayMode;
        displayMode = mode == kModeView ? kModeScreens : kModeView;
        SetDisplayMode(static_cast<u32>(mode), false);
    }
    return old;
}

void MainWindow::SetClientSize(i32 w, i32 h) {
    const bool changed = w != clientW || h != clientH;
    clientW = w;
    clientH = h;
    if (changed && displayMode == kModeScreens) SetDisplayMode(kModeScreens, true);
}

void MainWindow::SelectDisplayDevice(bool full, i32 type, u32 index, bool interactive) {
    if (!full && gMainGlobals.desktopDepth < 16) {
        gAppScreenHooks.ShowGenericMessage(kTextNeeds16Bits, 0, 0, 3, 0);
        full = true;
    }
    if (type == -1) {
        const DisplayDeviceId stored = full ? fullScreenDevice : windowDevice;
        type = stored.type;
        index = stored.driver;
    }
    if (!full && !GS3DBufferManager::CanDeviceRunInWindow(type, index)) {
        if (interactive && GetIniInt("Warnings", "HardwareMode", 1, nullptr) != 0) {
            const i32 answer = gAppScreenHooks.ShowGenericMessage(fullScreen != 0 ? kTextNowFullScreen : kTextNowWindowed,
                                                               1, 2, 0, kCheckDontAskAgain);
            if ((answer & ~kTicked) != 1) return;
            if ((answer & kTicked) != 0) PutIniInt("Warnings", "HardwareMode", 0, nullptr);
        }
        if (interactive && fullScreen == 0) {
            full = true;
        } else {
            type = kDeviceSoftware;
            index = 0;
        }
    }
    const u32 memory = GS3DBufferManager::GetDeviceTextureMemory(type, index);
    if (memory != 0 && memory < kLowTextureMemory && GetIniInt("Warnings", "LowTextureMemory", 1, nullptr) != 0) {
        const i32 answer = gAppScreenHooks.ShowGenericMessage(kTextLowTextureMemory, 1, 2, 0, kCheckDontAskAgain);
        // Only the first button goes on: Esc (918273645) and a box that
        // could not open (-1) stop here like the second.
        if ((answer & ~kTicked) != 1) return;
        if ((answer & kTicked) != 0) PutIniInt("Warnings", "LowTextureMemory", 0, nullptr);
    }
    if (interactive) (full ? fullScreenDevice : windowDevice) = DisplayDeviceId{type, index};

    const DisplayDeviceId current = deviceBuffer != nullptr ? deviceBuffer->openDevice : DisplayDeviceId{-1, 0};
    if (current.type == type && current.driver == index && (fullScreen != 0) == full) return;
    if (fullScreen != 0 && !full) {
        pendingShow = wasMaximised != 0 ? 1 : -1;
    } else if (fullScreen == 0 && full && maximised != 0) {
        pendingShow = -1;
    }
    if ((fullScreen != 0) != full) wasMaximised = static_cast<u8>(maximised != 0 ? 1 : 0);
    fullScreen = full ? 1 : 0;
    if (full) {
        fullScreenDevice = DisplayDeviceId{type, index};
    } else {
        windowDevice = DisplayDeviceId{type, index};
    }
    if (deviceBuffer != nullptr) deviceBuffer->SelectDevice(full && type != kDeviceSoftware, type, index, 0, 0, false);
    const bool softwareWindow = !full && type == kDeviceSoftware;
    SetDisplayMode(static_cast<u32>(displayMode) | (softwareWindow ? kHardwareOff : kHardwareOn), true);
    RefreshDisplayDeviceItems();
}

void MainWindow::SetGamma(f32 value) {
    char key[80] = "";
    const char* name = nullptr;
    if (GS3DBufferManager::FindDevice(fullScreenDevice.type, fullScreenDevice.driver, &name) >= 0 && name != nullptr)
        std::snprintf(key, sizeof key, "%s%d", name, static_cast<i32>(fullScreenDevice.driver));

    if (value >= static_cast<f32>(kGammaCommandFirst)) {
        // Only the ten brightness commands index the table; any higher number
        // is no command and would read past it.
        if (value > static_cast<f32>(kGammaCommandLast)) return;
        gamma = kGammaTable[static_cast<i32>(value) - static_cast<i32>(kGammaCommandFirst)];
    } else if (value > 0.1f) {
        gamma = value;
    } else if (IsHardwareFullScreen()) {
        f32 stored = static_cast<f32>(GetIniInt("Gamma", key, 100, nullptr)) * 0.01f;
        if (stored < 0.4f) stored = 0.4f;
        if (stored > 2.0f) stored = 2.0f;
        gamma = stored;
    }
    if (IsHardwareFullScreen() && key[0] != 0)
        PutIniInt("Gamma", key, static_cast<i32>((gamma + 0.005f) * 100.0f), nullptr);
    ReapplyScreenPalette();

    if (gProgramMenu != nullptr) {
        // "&Options" is top-level item 2; its item 12 is "&Brightness".
        const u32 options = gProgramMenu->GetSubMenu(kOptionsPosition, 0);
        const u32 brightness = options != 0 ? gProgramMenu->GetSubMenu(12, options) : 0;
        gProgramMenu->EnableMenuItem(12, GSMENU_BYPOSITION | (IsHardwareFullScreen() ? 0u : 1u), options);
        for (i32 i = 0; i < 10 && brightness != 0; ++i) {
            const f32 low = i == 0 ? 0.0f : kGammaTable[i - 1];
            const f32 high = i == 0 ? 0.405f : kGammaTable[i] + 0.005f;
            const bool on = low < gamma && gamma <= high;
            gProgramMenu->CheckMenuItem(static_cast<u32>(i), GSMENU_BYPOSITION | (on ? 8u : 0u), brightness);
        }
    }
}

void MainWindow::ApplyGamma(GSPaletteEntry* entries) const {
    if (entries == nullptr || !IsHardwareFullScreen() || gamma == 1.0f) return;
    for (i32 i = 0; i < 256; ++i) {
        GSPaletteEntry& e = entries[i];
        auto scale = [this](u8 v) -> u8 {
            const i32 s = static_cast<i32>(static_cast<f32>(v) * gamma);
            return static_cast<u8>(s > 255 ? 255 : s);
        };
        e.red = scale(e.red);
        e.green = scale(e.green);
        e.blue = scale(e.blue);
        // Black is kept for entry 0 alone (transparent colour on some devices).
        if (i != 0 && e.red == 0 && e.green == 0 && e.blue == 0) e.red = 1;
    }
}

// ---- layout, show states and upkeep ---------------------------------------------------------

bool MainWindow::MonitorLarger() const {
    return gMainGlobals.monitor.w > clientW && gMainGlobals.monitor.h > clientH;
}

void MainWindow::CalcWindowRect(win::HWND window, WinRect* out) {
    const WinRect& mon = gMainGlobals.monitor;
    const bool larger = MonitorLarger();
    const bool menu = ProgramMenuExists();
    const i32 caption = win::GetSystemMetrics(win::SM_CYCAPTION);
    const i32 captionP = menu ? caption - 1 : caption;
    const i32 menuHeight = MenuHeight();
    const bool hardwareFull = IsHardwareFullScreen();

    childW = 640;
    childH = 480;
    if (displayMode == kModeView && gMainGlobals.placementSaved) {
        gMainGlobals.placementSaved = false;
        childX += parentW / 2 + parentX;
        childY += parentH / 2 + parentY;
        parentX = -parentW / 2;
        parentY = -parentH / 2;
    }
    childX = childX / 4 * 4;

    WinRect r;
    if (window != nullptr && window == parentWindow) {
        r = WinRect{childX, childY, childW, childH};
        if (maximised == 0 && displayMode != 2) {
            if (displayMode == kModeScreens) {
                r.w = clientW;
                r.h = clientH;
            }
            if (!larger) {
                r.x = mon.x;
                r.y = mon.y;
            }
        } else {
            r = mon;
        }
        if (maximised == 0 && fullScreen == 0 && larger) {
            r.x += parentX;
            r.y += parentY;
            r.w += parentW;
            r.h += parentH;
        }
        r.w = std::max(r.w, minW);
        r.h = std::max(r.h, minH);
        r.x = r.x / 4 * 4;
        Grow(r, StyleOf(parentWindow, 0xCF0000));
        if (fullScreen == 0 && menu && (maximised != 0 || larger)) r.h += menuHeight;

        if (menuBarShown == 1 && !hardwareFull && larger) {
            r.y += captionP;
        } else if (menuBarShown == 1 && !hardwareFull && !menu) {
            r.y += caption;
        } else if (pendingShow < 1 && maximised != 0 && (windowFlags & kFlagPinMenuBar) == 0) {
            r.y += captionP + 1;
            r.h -= captionP + 1 + menuHeight;
        } else if (fullScreen == 0 && menu && maximised != 0 && (windowFlags & kFlagPinMenuBar) != 0) {
            r.y -= menuHeight;
        }
        if (out != nullptr) *out = r;
        return;
    }

    r = WinRect{childX - mon.x, childY - mon.y, 640, 480};
    if (((windowFlags & kFlagKeepMenuBar) != 0 || maximised != 0 || displayMode == 2) && larger && fullScreen == 0) {
        if (displayMode == kModeScreens) {
            r.w = clientW;
            r.h = clientH;
            if (maximised != 0) {
                r.x = (mon.w - clientW) / 2;
                r.y = (mon.h - clientH) / 2;
            } else {
                r.x = parentW / 2;
                r.y = parentH / 2 + (menu ? menuHeight : 0);
            }
        } else if (displayMode == 2 || childMaximised != 0) {
            r = WinRect{0, 0, mon.w, mon.h};
        } else if (maximised == 0) {
            r.x = -parentX;
            r.y = -parentY + (menu ? menuHeight : 0);
        }
    } else {
        r.x = 0;
        r.y = 0;
        if (maximised == 0 && fullScreen == 0 && larger) {
            r.x -= parentX;
            r.y -= parentY;
        }
        if (displayMode == kModeScreens) {
            r.w = clientW;
            r.h = clientH;
        }
        if (menu && !hardwareFull && larger) r.y += menuHeight;
    }
    r.w = std::max(r.w, minW);
    r.h = std::max(r.h, minH);
    r.x = r.x / 4 * 4;
    Grow(r, StyleOf(childWindow, displayMode == kModeScreens ? screenStyle : viewStyle));
    if (!hardwareFull && menu && maximised != 0 && larger) r.y += (windowFlags & kFlagPinMenuBar) != 0 ? menuHeight : 1;
    if (menuBarShown == 1) {
        r.y -= caption;
        if (menu) r.y -= menuHeight;
    }
    if (out != nullptr) {
        *out = r;
    } else if (childWindow != nullptr) {
        ++nesting;
        win::SetWindowPos(childWindow, nullptr, r.x, r.y, r.w, r.h,
                          win::SWP_NOZORDER | win::SWP_NOACTIVATE | win::SWP_NOSENDCHANGING);
        --nesting;
    }
}

void MainWindow::ApplyShowState(i32 state) {
    if (state == 777) state = pendingShow != 0 ? pendingShow : (maximised != 0 ? 1 : -1);
    if (state == 0) return;
    pendingShow = state;
    maximised = state > 0 ? 1 : 0;
    gMainGlobals.minimizeReason = -1;
    GetMonitorRect(nullptr, nullptr);
    if (parentWindow != nullptr) {
        ++nesting;
        const auto style = static_cast<u32>(win::GetWindowLongA(parentWindow, win::GWL_STYLE));
        win::SetWindowLongA(parentWindow, win::GWL_STYLE, static_cast<win::LONG_PTR>(style & ~win::WS_MAXIMIZE));
        const WinRect& mon = gMainGlobals.monitor;
        if (IsSoftwareFullScreen())
            win::SetWindowPos(parentWindow, nullptr, mon.x - 1, mon.y - 1, mon.w + 2, mon.h + 2,
                              win::SWP_NOZORDER | win::SWP_NOREDRAW | win::SWP_NOACTIVATE);
        WinRect child, parent;
        CalcWindowRect(childWindow, &child);
        CalcWindowRect(parentWindow, &parent);
        const win::UINT flags = win::SWP_NOZORDER | win::SWP_NOREDRAW | win::SWP_FRAMECHANGED | win::SWP_NOACTIVATE;
        if (childWindow != nullptr) win::SetWindowPos(childWindow, nullptr, child.x, child.y, child.w, child.h, flags);
        win::SetWindowPos(parentWindow, nullptr, parent.x, parent.y, parent.w, parent.h, flags);
        if (maximised != 0 && !win::IsIconic(parentWindow)) {
            const auto now = static_cast<u32>(win::GetWindowLongA(parentWindow, win::GWL_STYLE));
            win::SetWindowLongA(parentWindow, win::GWL_STYLE, static_cast<win::LONG_PTR>(now | win::WS_MAXIMIZE));
        }
        win::RedrawWindow(parentWindow, nullptr, nullptr, win::RDW_INVALIDATE | win::RDW_ALLCHILDREN);
        --nesting;
    }
    pendingShow = 0;
    if (maximised == 0) win::InvalidateRect(nullptr, nullptr, win::TRUE);
}

void MainWindow::Minimize(i32 reason) {
    i32& r = gMainGlobals.minimizeReason;
    switch (reason) {
        case 0: r = 0; return;
        case 1: r = 1; if (hardware == 0) return; break;
        case 2: if (r != -1) return; r = 0; break;
        case 3: r = 1; break;
        default: return;
    }
    if (maximised == 0 && hardware == 0 && MonitorLarger() && reason != 3) return;
    GSSound::Stop(1000);
    busy = 1;
    if (parentWindow != nullptr) win::ShowWindow(parentWindow, win::SW_SHOWMINNOACTIVE);
    if (hardware != 0) {
        pendingFullScreen = fullScreen != 0 ? -1 : 1;
        fullScreen = 0;
        const i32 saved = r;
        SetDisplayMode(static_cast<u32>(displayMode) | kHardwareOff, true);
        r = saved;
    }
    busy = 0;
}

void MainWindow::Update(i32 reason) {
    if (parentWindow != nullptr && win::IsIconic(parentWindow)) {
        win::ClipCursor(nullptr);
        return;
    }
    if (pendingFullScreen != 0 && busy == 0) {
        fullScreen = pendingFullScreen < 0 ? 1 : 0;
        pendingFullScreen = 0;
        SetDisplayMode(static_cast<u32>(displayMode) | kHardwareOn, true);
    }
    ApplyShowState(pendingShow);
    if (fullScreen != 0 && parentWindow != nullptr) {
        win::RECT client;
        win::GetClientRect(parentWindow, &client);
        win::POINT corner{0, 0};
        win::ClientToScreen(parentWindow, &corner);
        const win::RECT clip{corner.x, corner.y, corner.x + client.right, corner.y + client.bottom};
        win::ClipCursor(&clip);
    } else if (deviceBuffer == nullptr || deviceBuffer->openDevice.type != kDeviceOpenGL) {
        win::ClipCursor(nullptr);
    }
    if (reason == -101 || parentWindow == nullptr) return;

    const i32 oldShown = menuBarShown;
    const bool menuOpen = gProgramMenu != nullptr && gProgramMenu->IsActive();
    if (reason != -100) {
        const bool menu = ProgramMenuExists();
        const i32 band = win::GetSystemMetrics(win::SM_CYFRAME) + win::GetSystemMetrics(win::SM_CYCAPTION) +
                         (menu ? MenuHeight() : 0);
        win::POINT mouse{0, 0};
        win::GetCursorPos(&mouse);
        win::RECT parentRect;
        win::GetWindowRect(parentWindow, &parentRect);
        i32 below = mouse.y - parentRect.top;
        if (reason != 0 || FindHotspot(10500, 0) != nullptr || FindHotspot(10060, 0) != nullptr ||
            gAppFishingHooks.CasterActionState() != 0 || win::GetCapture() != nullptr)
            below = 99999;
        const WinRect& mon = gMainGlobals.monitor;
        const bool overMonitor = mouse.x >= mon.x && mouse.x < mon.x + mon.w;
        if (reason == 0 && ((windowFlags & (kFlagPinMenuBar | kFlagKeepMenuBar)) != 0 || maximised != 0 ||
                            displayMode == 2) &&
            MonitorLarger() && fullScreen == 0) {
            menuBarShown = -1;
        } else if (menuBarShown != 1 && below <= band && overMonitor) {
            const u32 now = win::timeGetTime();
            if (gMainGlobals.menuBarTimer == 0) {
                gMainGlobals.menuBarTimer = now + kMenuBarDelayMs;
            } else if (static_cast<i32>(now - gMainGlobals.menuBarTimer) >= 0) {
                gMainGlobals.menuBarTimer = 0;
                menuBarShown = 1;
            }
        } else if (menuBarShown == 1 && below > band + 2 && !menuOpen) {
            menuBarShown = 0;
            gMainGlobals.menuBarTimer = 0;
        } else {
            gMainGlobals.menuBarTimer = 0;
        }
    }
    if (menuBarShown != oldShown && MonitorLarger() && fullScreen == 0) {
        ApplyShowState(777);
        if (menuBarShown == 1 && !menuOpen && gProgramMenu != nullptr) gProgramMenu->ShowMenuBar(1);
    }
    if (reason == -100 && !menuOpen) {
        if (gProgramMenu != nullptr) gProgramMenu->ShowMenuBar(1);
        if (menuBarShown == 0) menuBarShown = 1;
    }
}
