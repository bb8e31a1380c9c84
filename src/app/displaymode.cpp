// Display modes of the main window: switching between the 3D view and the 2D
// screens, hardware on and off, the device choice with its warnings, gamma,
// and the monitor rectangle.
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
#include "applib/menu.h"
#include "applib/menupopup.h"
#include "applib/messagebox.h"
#include "applib/palette.h"
#include "applib/settings.h"

namespace {

constexpr f32 kGammaTable[10] = {0.4f, 0.55f, 0.7f, 0.85f, 1.0f, 1.2f, 1.4f, 1.6f, 1.8f, 2.0f};
// Generic message texts and buttons of the device warnings.
constexpr i32 kTextNowFullScreen = 12, kTextNowWindowed = 13, kTextNeeds16Bits = 16, kTextLowTextureMemory = 17;
constexpr i32 kCheckDontAskAgain = 11;
constexpr i32 kTicked = 0x100000;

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
        gWorldHooks.DrawInterfaceOn3DView(popup->buffer, 64, 64);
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
        const bool onTheLake = gWorldHooks.LakeName() != nullptr && gWorldHooks.SceneLoopCurrent();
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
        gWorldHooks.SetGameCursor(-1, -1);
        DrawMenuOn3DView();
        gWorldHooks.Setup3DView();
        gScreenHooks.LayoutControlPanel();
        ShowInterfaceWindows(win::SW_SHOW);
        SetGamma(0);
        // The lake's palette, lit for the hour and the brightness, comes last:
        // the windows and the gamma above hand the loop the screens' palette,
        // which it would put on the new device unlit at its next frame.
        if (onTheLake) gWorldHooks.ApplyLakePalette();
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
        gScreenHooks.ShowGenericMessage(kTextNeeds16Bits, 0, 0, 3, 0);
        full = true;
    }
    if (type == -1) {
        const DisplayDeviceId stored = full ? fullScreenDevice : windowDevice;
        type = stored.type;
        index = stored.driver;
    }
    if (!full && !GS3DBufferManager::CanDeviceRunInWindow(type, index)) {
        if (interactive && GetIniInt("Warnings", "HardwareMode", 1, nullptr) != 0) {
            const i32 answer = gScreenHooks.ShowGenericMessage(fullScreen != 0 ? kTextNowFullScreen : kTextNowWindowed,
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
        const i32 answer = gScreenHooks.ShowGenericMessage(kTextLowTextureMemory, 1, 2, 0, kCheckDontAskAgain);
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
