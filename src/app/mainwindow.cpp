// The main window record: construction, title, flags and styles, the
// wallpaper, window creation at start-up, the main buffer, the stored device
// choices and the release of everything at shutdown.
#include "app/mainwindow.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/gamehooks.h"
#include "app/programmenu.h"
#include "app/startup.h"
#include "applib/app.h"
#include "applib/bitmaptable.h"
#include "applib/ddbuffer.h"
#include "applib/dirty.h"
#include "applib/gstext.h"
#include "applib/hotspot.h"
#include "applib/messagebox.h"
#include "applib/palette.h"
#include "applib/settings.h"
#include "applib/winbuffer.h"
#include "gfx/devicemanager.h"
#include "gfx/direct3d/d3dsurface.h"
#include "platform/win/gdi.h"
#include "platform/win/kernel.h"
#include "sound/sound.h"

MainWindow gMainWindow;
MainWindowGlobals gMainGlobals;

namespace {

constexpr const char* kWinInfo = "WinInfo";
constexpr const char* kRecordProperty = "WinControlClass";

void SetChildStyleBits(win::HWND child, u32 style) {
    const auto old = static_cast<u32>(win::GetWindowLongA(child, win::GWL_STYLE));
    win::SetWindowLongA(child, win::GWL_STYLE, static_cast<win::LONG_PTR>((old & ~0xCF0000u) | (style & 0xCF0000u)));
}

i32 DesktopDepth() {
    win::HDC dc = win::GetDC(nullptr);
    const int bits = win::GetDeviceCaps(dc, win::BITSPIXEL);
    win::ReleaseDC(nullptr, dc);
    return bits;
}

}  // namespace

MainWindow::MainWindow() = default;

const char* TextOr(u32 id, const char* fallback) {
    const char* text = GetText(id);
    return text != nullptr ? text : fallback;
}

MainWindow* MainWindowOf(win::HWND window) {
    return static_cast<MainWindow*>(win::GetPropA(window, kRecordProperty));
}

void ResetMainWindowForTesting() {
    gMainWindow.~MainWindow();
    new (&gMainWindow) MainWindow();
    gMainGlobals = MainWindowGlobals{};
}

void MainWindow::SetTitle(const char* text) {
    std::snprintf(title, sizeof title, "%s", text != nullptr ? text : "");
    if (parentWindow != nullptr) win::SetWindowTextA(parentWindow, title);
    if (childWindow != nullptr) win::SetWindowTextA(childWindow, title);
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

u32 MainWindow::SetViewStyle(u32 style) {
    const u32 old = viewStyle & 0xCF0000u;
    viewStyle = style & 0x10CF0000u;
    if (childWindow != nullptr && displayMode != kModeScreens) SetChildStyleBits(childWindow, viewStyle);
    // The child has no Windows system menu in this layer, so there is no
    // close item to grey.
    return old;
}

u32 MainWindow::SetScreenStyle(u32 style) {
    const u32 old = screenStyle & 0xCF0000u;
    screenStyle = style & 0x10CF0000u;
    if (childWindow != nullptr && displayMode == kModeScreens) SetChildStyleBits(childWindow, screenStyle);
    return old;
}

i32 MainWindow::SetWallpaper(const char* file, i32 index) {
    if (file == nullptr) {
        delete wallpaper;
        wallpaper = nullptr;
        return 1;
    }
    GSBitmapTable* table = LoadBitmapTable(file, 0);
    if (table == nullptr) return 0;
    GSBitmap* bitmap = table->GetBitmap(index);
    if (bitmap == nullptr) {
        table->Remove();
        return 0;
    }
    auto* buffer = new GSWinBuffer(bitmap->width, bitmap->height, bitmap->bytesPerPixel * 8, true);
    buffer->Draw(bitmap, 0, 0, 0);
    if (table->palette != nullptr) buffer->SetPalette(table->palette);
    table->Remove();
    delete wallpaper;
    wallpaper = buffer;
    return 1;
}

void MainWindow::SetClientSize(i32 w, i32 h) {
    const bool changed = w != clientW || h != clientH;
    clientW = w;
    clientH = h;
    if (changed && displayMode == kModeScreens) SetDisplayMode(kModeScreens, true);
}

bool MainWindow::IsSoftwareFullScreen() const { return fullScreen != 0 && fullScreenDevice.type == kDeviceSoftware; }
bool MainWindow::IsHardwareRendering() const { return hardware != 0 && !IsSoftwareFullScreen(); }
bool MainWindow::IsHardwareFullScreen() const { return fullScreen != 0 && IsHardwareRendering(); }

i32 MainWindow::CreateMainBuffer(i32 bits) {
    if (bits == 0) bits = bufferDepth;
    if (bits != 8 && bits != 16) return 0;
    if (mainBuffer != nullptr && mainBuffer->bytesPerPixel * 8 == bits) return 1;
    if (childWindow == nullptr) {
        bufferDepth = bits;
        return 1;
    }
    GS3DBuffer* made = nullptr;
    if (mainBuffer != nullptr) {
        GSPalette copied;
        if (mainBuffer->palette != nullptr) copied.Copy(*mainBuffer->palette);
        made = new GS3DBuffer(bufferW, bufferH, bits, true);
        GSRect whole{0, 0, bufferW, bufferH};
        mainBuffer->CopyTo(&whole, made, &whole);
        GS3DBuffer* old = mainBuffer;
        mainBuffer = nullptr;
        delete old;
        made->SetWindow(childWindow);
        made->SetPalette(&copied);
        RetargetHotspots(old, made);
    } else {
        made = new GS3DBuffer(childWindow, bits, true);
        made->Clear(0);
    }
    if (made->Surface() == nullptr && made->pixels == nullptr && made->width == 0) {
        delete made;
        FatalErrorBox();
        return 0;
    }
    mainBuffer = made;
    GSBuffer::SetCurrent(made);
    // The dirty list is made with the flag, so the flag goes first; then the
    // whole area counts as changed and the next flush shows all of it.
    made->SetFlags(GSBUF_DIRTY);
    if (made->dirty != nullptr) made->dirty->Add(0, 0, made->width, made->height, nullptr);
    bufferDepth = made->bytesPerPixel * 8;
    bufferW = made->width;
    bufferH = made->height;
    for (GSHotspot* h = gHotspots.head; h != nullptr; h = h->next)
        if (h->buffer == made) {
            AskRedraw(h);
            break;
        }
    return 1;
}

bool ReadDeviceSetting(const char* key, DisplayDeviceId* out) {
    const char* text = GetIniString(kWinInfo, key, "", nullptr);
    int type = 0, index = 0;
    char comma = 0;
    if (std::sscanf(text, "%d %c%d", &type, &comma, &index) != 3 || comma != ',') return false;
    if (GS3DBufferManager::FindDevice(type, static_cast<u32>(index)) >= 0 && out != nullptr)
        *out = DisplayDeviceId{type, static_cast<u32>(index)};
    return true;
}

void WriteDeviceSetting(const char* key, i32 type, u32 index) {
    char text[32];
    std::snprintf(text, sizeof text, "%d,%d", type, static_cast<i32>(index));
    PutIniString(kWinInfo, key, text, nullptr);
}

i32 MenuDeviceCount() {
    const i32 count = GS3DBufferManager::DeviceCount();
    return count < kMaxMenuDevices ? count : kMaxMenuDevices;
}

CommandId DeviceCommandForIndex(i32 index) {
    if (index < 0 || index >= kMaxMenuDevices || index >= GS3DBufferManager::DeviceCount()) return CommandId{};
    return kDeviceCommandFirst + static_cast<u32>(index);
}

i32 DeviceIndexForCommand(CommandId command) {
    if (command < kDeviceCommandFirst || command >= kDeviceCommandFirst + kMaxMenuDevices) return -1;
    const auto index = static_cast<i32>(command - kDeviceCommandFirst);
    return index < GS3DBufferManager::DeviceCount() ? index : -1;
}

void CreateMainWindow(i32 bits) {
    MainWindow& m = gMainWindow;
    if (m.parentWindow != nullptr || m.childWindow != nullptr) return;
    PumpMessages(0, false);
    GetMonitorRect(nullptr, nullptr);
    const WinRect& monitor = gMainGlobals.monitor;

    gMainGlobals.desktopDepth = DesktopDepth();
    if (gMainGlobals.desktopDepth < 8) {
        MessageBoxF(win::MB_ICONERROR, TextOr(60000, "Color Depth Not Supported"), "%s", TextOr(60001, ""));
        CloseSoundDevices();
        // A run that could not show anything must not report success.
        gApp.exitCode = kExitDisplayFailed;
        win::ExitProcess(static_cast<win::UINT>(gApp.exitCode));
    }

    const i32 storedW = GetIniInt(kWinInfo, "ChildW", 640, nullptr);
    const i32 storedH = GetIniInt(kWinInfo, "ChildH", 480, nullptr);
    m.childX = GetIniInt(kWinInfo, "ChildX", (monitor.w - storedW) / 2, nullptr);
    m.childY = GetIniInt(kWinInfo, "ChildY", (monitor.h - storedH) / 2, nullptr);
    m.parentW = GetIniInt(kWinInfo, "ParentW", 0, nullptr);
    m.parentH = GetIniInt(kWinInfo, "ParentH", 0, nullptr);
    m.parentX = GetIniInt(kWinInfo, "ParentX", -m.parentW / 2, nullptr);
    m.parentY = GetIniInt(kWinInfo, "ParentY", -m.parentH / 2, nullptr);
    const i32 mainFullScreen = GetIniInt(kWinInfo, "MainFullScreen", m.maximised, nullptr);
    const i32 childFullScreen = GetIniInt(kWinInfo, "ChildFullscreen", 0, nullptr);
    m.childW = m.clientW;
    m.childH = m.clientH;
    gMainGlobals.placementSaved = GetIniInt(kWinInfo, "ChildX", 0, nullptr) != 0;

    // The class gets a black brush so that the parent is erased even where
    // no wallpaper covers it.
    gApp.background = static_cast<win::HBRUSH>(win::GetStockObject(win::BLACK_BRUSH));
    m.parentWindow = GSWindow::CreateParent(m.title, MainWindowProc, 0xCF0000, m.childX + m.parentX,
                                            m.childY + m.parentY, m.childW + m.parentW, m.childH + m.parentH);
    if (m.parentWindow == nullptr) return;
    win::SetPropA(m.parentWindow, kRecordProperty, &m);
    const char* savedIcon = gApp.childIcon;
    gApp.childIcon = "ApplicationIcon";
    m.childWindow = GSWindow::CreateChild(m.title, ChildWindowProc,
                                          m.displayMode == kModeScreens ? m.screenStyle : m.viewStyle, m.childX,
                                          m.childY, m.childW, m.childH);
    gApp.childIcon = savedIcon;
    if (m.childWindow != nullptr) win::SetPropA(m.childWindow, kRecordProperty, &m);

    WinRect parentRect;
    m.CalcWindowRect(m.parentWindow, &parentRect);
    ++m.nesting;
    win::SetWindowPos(m.parentWindow, nullptr, parentRect.x, parentRect.y, parentRect.w, parentRect.h,
                      win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    --m.nesting;
    m.CalcWindowRect(m.childWindow, nullptr);
    m.wasMaximised = mainFullScreen != 0 ? 1 : 0;
    m.maximised = mainFullScreen;
    m.childMaximised = childFullScreen;

    // The Direct3D surfaces made from here on take these.
    Direct3D::SetHardwareSettings(Direct3D::HardwareSettingsFrom(
        GetIniInt("Hardware", "MultiPassInhibit", 0, nullptr), GetIniInt("Hardware", "MultiTextureInhibit", 0, nullptr),
        GetIniInt("Hardware", "TexelSpace", 0, nullptr), GetIniInt("Hardware", "TexelOffsetPos", 0, nullptr)));
    SetOpenGLOffered(GetIniInt("Hardware", "OpenGL", 0, nullptr) != 0 ? 1 : 0);
    // Written back as 0 at once: a run that crashes in OpenGL starts the next
    // time without it. An orderly shutdown writes the real choice again.
    PutIniInt("Hardware", "OpenGL", 0, nullptr);

    m.deviceBuffer = new GS3DBuffer(1, 1, 8, true);
    m.deviceBuffer->SetWindow(nullptr);
    m.deviceBuffer->LoadPalette("Default.ppl");

    m.CreateMainBuffer(bits != 0 ? bits : m.bufferDepth);

    m.hardwareFullScreenSetting = GetIniInt(kWinInfo, "HardwareFullScreen", 1, nullptr) != 0 ? 1 : 0;
    const DisplayDeviceId first = GS3DBufferManager::GetDevice(GS3DBufferManager::DeviceCount() > 1 ? 1 : 0,
                                                               nullptr, nullptr, nullptr);
    const DisplayDeviceId initial = first.type < 0 ? DisplayDeviceId{0, 0} : first;
    m.fullScreenDevice = initial;
    m.windowDevice = GS3DBufferManager::CanDeviceRunInWindow(initial.type, initial.driver) ? initial
                                                                                           : DisplayDeviceId{0, 0};
    if (GetIniInt(nullptr, "Hardware", 1, nullptr) == 0) {
        m.fullScreenDevice = DisplayDeviceId{0, 0};
        m.windowDevice = DisplayDeviceId{0, 0};
        m.hardwareFullScreenSetting = 0;
    } else {
        const u32 memory = GS3DBufferManager::GetDeviceTextureMemory(m.fullScreenDevice.type, m.fullScreenDevice.driver);
        ReadDeviceSetting("FullScreenDevice", &m.fullScreenDevice);
        ReadDeviceSetting("WindowDevice", &m.windowDevice);
        if (memory != 0 && memory < kLowTextureMemory) {
            m.hardwareFullScreenSetting = 0;
            m.windowDevice = DisplayDeviceId{0, 0};
        }
        // The real values are written back only at an orderly shutdown, so a
        // run that dies on a device starts the next time on the software one.
        PutIniInt(kWinInfo, "HardwareFullScreen", 0, nullptr);
        WriteDeviceSetting("FullScreenDevice", 0, 0);
        WriteDeviceSetting("WindowDevice", 0, 0);
    }

    if (gMainGlobals.desktopDepth < 16) m.hardwareFullScreenSetting = 1;
    if (m.hardwareFullScreenSetting != 0) {
        gApp.showMode = win::SW_SHOWNORMAL;
        m.pendingShow = -1;
    } else if (mainFullScreen != 0) {
        gApp.showMode = win::SW_SHOWMAXIMIZED;
        m.pendingShow = 1;
    } else {
        gApp.showMode = win::SW_SHOWNORMAL;
        m.pendingShow = -1;
    }
    m.maximised = 0;
}

void MainWindow::ReleaseDevices() {
    if (parentWindow != nullptr) {
        PutIniInt(kWinInfo, "HardwareFullScreen", fullScreen, nullptr);
        WriteDeviceSetting("FullScreenDevice", fullScreenDevice.type, fullScreenDevice.driver);
        WriteDeviceSetting("WindowDevice", windowDevice.type, windowDevice.driver);
        // Start-up cleared the stored OpenGL choice; the preferences write it
        // back, but a run that quits before they were loaded must not lose it.
        PutIniInt("Hardware", "OpenGL", OpenGLOffered(), nullptr);
    }
    win::ClipCursor(nullptr);
    // Cleared before the next one goes: the child's WM_DESTROY deletes the
    // main buffer too, and must find nothing left to delete.
    GS3DBuffer* main = mainBuffer;
    mainBuffer = nullptr;
    delete main;
    GS3DBuffer* device = deviceBuffer;
    deviceBuffer = nullptr;
    delete device;
    GSDDBuffer* dd = gMainGlobals.ddBuffer;
    gMainGlobals.ddBuffer = nullptr;
    delete dd;
    if (parentWindow != nullptr) {
        win::HWND parent = parentWindow;
        GSWindow::Destroy(parent);
        parentWindow = nullptr;
        childWindow = nullptr;
    }
}
