// The main window's creation at start-up: its parent and child windows with
// their procedures, the device buffer and the main buffer, the stored
// placement and device choices.
#include "app/mainwindow.h"

#include "app/startup.h"
#include "applib/app.h"
#include "applib/dirty.h"
#include "applib/hotspot.h"
#include "applib/messagebox.h"
#include "applib/palette.h"
#include "applib/settings.h"
#include "gfx/devicemanager.h"
#include "gfx/direct3d/d3dsurface.h"
#include "platform/win/gdi.h"
#include "platform/win/kernel.h"
#include "sound/sound.h"

namespace {

// Asks the whole screen's device context (null window) for its bits per pixel. The context is
// borrowed from the system, so it is released before returning.
i32 DesktopDepth() {
    win::HDC dc = win::GetDC(nullptr);
    const int bits = win::GetDeviceCaps(dc, win::BITSPIXEL);
    win::ReleaseDC(nullptr, dc);
    return bits;
}

}  // namespace

// Makes the main buffer, or remakes it at another depth. Returns 1 on success and 0 for a depth
// other than 8 or 16, which leaves the present buffer untouched, or when the new buffer comes out
// empty.
i32 MainWindow::CreateMainBuffer(i32 bits) {
    if (bits == 0) bits = bufferDepth;
    if (bits != 8 && bits != 16) return 0;
    if (mainBuffer != nullptr && mainBuffer->bytesPerPixel * 8 == bits) return 1;
    // Without a child window there is nothing to draw on yet, so only the depth is noted; a later
    // call with 0 picks it up.
    if (childWindow == nullptr) {
        bufferDepth = bits;
        return 1;
    }
    GS3DBuffer* made = nullptr;
    // A depth change carries the picture and palette over. The palette goes into a local copy
    // because the old buffer is deleted before the new one receives it.
    if (mainBuffer != nullptr) {
        GSPalette copied;
        if (mainBuffer->palette != nullptr) copied.Copy(*mainBuffer->palette);
        made = new GS3DBuffer(bufferW, bufferH, bits, true);
        GSRect whole{0, 0, bufferW, bufferH};
        mainBuffer->CopyTo(&whole, made, &whole);
        GS3DBuffer* old = mainBuffer;
        // Cleared before the delete, so code reached from the destructor finds null here and not a
        // buffer half torn down.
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
    // Depth and size are read back from the finished buffer, since the window path passes no size;
    // the next depth change builds its replacement from bufferW and bufferH.
    bufferDepth = made->bytesPerPixel * 8;
    bufferW = made->width;
    bufferH = made->height;
    // Only the first hotspot in the list that draws on this buffer is asked to redraw.
    for (GSHotspot* h = gHotspots.head; h != nullptr; h = h->next)
        if (h->buffer == made) {
            AskRedraw(h);
            break;
        }
    return 1;
}

// Does nothing if either window already exists. The order matters: CreateMainBuffer needs the
// child window to make a buffer, and the Direct3D settings must be in place before the first
// buffer.
void CreateMainWindow(i32 bits) {
    MainWindow& m = gMainWindow;
    if (m.parentWindow != nullptr || m.childWindow != nullptr) return;
    PumpMessages(0, false);
    GetMonitorRect(nullptr, nullptr);
    const WinRect& monitor = gMainGlobals.monitor;

    gMainGlobals.desktopDepth = DesktopDepth();
    if (gMainGlobals.desktopDepth < 8) {
        MessageBoxF(win::MB_ICONERROR, TextOr(60000, "Color Depth Not Supported"), "%s", TextOr(60001, ""));
        // ExitProcess does not unwind the stack, so the sound devices are closed by hand first.
        CloseSoundDevices();
        // A run that could not show anything must not report success.
        gApp.exitCode = kExitDisplayFailed;
        win::ExitProcess(static_cast<win::UINT>(gApp.exitCode));
    }

    const i32 storedW = GetIniInt(kWinInfoSection, "ChildW", 640, nullptr);
    const i32 storedH = GetIniInt(kWinInfoSection, "ChildH", 480, nullptr);
    // The stored size serves only to centre the default position: 640x480 on a 1024x768 monitor
    // gives (1024 - 640) / 2 = 192 and (768 - 480) / 2 = 144. The window's own size comes from
    // clientW and clientH below.
    m.childX = GetIniInt(kWinInfoSection, "ChildX", (monitor.w - storedW) / 2, nullptr);
    m.childY = GetIniInt(kWinInfoSection, "ChildY", (monitor.h - storedH) / 2, nullptr);
    m.parentW = GetIniInt(kWinInfoSection, "ParentW", 0, nullptr);
    m.parentH = GetIniInt(kWinInfoSection, "ParentH", 0, nullptr);
    // Parent values are offsets from the child's rectangle. A ParentW of 40 gives a default
    // ParentX of -20, so the parent is 40 wider and sticks out 20 on each side.
    m.parentX = GetIniInt(kWinInfoSection, "ParentX", -m.parentW / 2, nullptr);
    m.parentY = GetIniInt(kWinInfoSection, "ParentY", -m.parentH / 2, nullptr);
    const i32 mainFullScreen = GetIniInt(kWinInfoSection, "MainFullScreen", m.maximised, nullptr);
    const i32 childFullScreen = GetIniInt(kWinInfoSection, "ChildFullscreen", 0, nullptr);
    m.childW = m.clientW;
    m.childH = m.clientH;
    gMainGlobals.placementSaved = GetIniInt(kWinInfoSection, "ChildX", 0, nullptr) != 0;

    // The class gets a black brush so that the parent is erased even where
    // no wallpaper covers it.
    gApp.background = static_cast<win::HBRUSH>(win::GetStockObject(win::BLACK_BRUSH));
    m.parentWindow = GSWindow::CreateParent(m.title, MainWindowProc, 0xCF0000, m.childX + m.parentX,
                                            m.childY + m.parentY, m.childW + m.parentW, m.childH + m.parentH);
    if (m.parentWindow == nullptr) return;
    // The property leads from the window handle back to the MainWindow. It is set after creation,
    // so messages sent during creation do not find it yet.
    win::SetPropA(m.parentWindow, kMainWindowProperty, &m);
    // The icon is swapped for this one child window and put back right after, so later children
    // keep their own.
    const char* savedIcon = gApp.childIcon;
    gApp.childIcon = "ApplicationIcon";
    m.childWindow = GSWindow::CreateChild(m.title, ChildWindowProc,
                                          m.displayMode == kModeScreens ? m.screenStyle : m.viewStyle, m.childX,
                                          m.childY, m.childW, m.childH);
    gApp.childIcon = savedIcon;
    if (m.childWindow != nullptr) win::SetPropA(m.childWindow, kMainWindowProperty, &m);

    WinRect parentRect;
    m.CalcWindowRect(m.parentWindow, &parentRect);
    // While nesting is non-zero, SaveOne in popups.cpp does not take a pop-up's new position as
    // the player's choice for the current layout.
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

    m.hardwareFullScreenSetting = GetIniInt(kWinInfoSection, "HardwareFullScreen", 1, nullptr) != 0 ? 1 : 0;
    // Prefers the second device when there is more than one. A negative type means none was found,
    // and 0,0, the software device, stands in.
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
        // This comes after the stored choices are read, so too little memory overrides them. A
        // reported 0 does not count as low.
        if (memory != 0 && memory < kLowTextureMemory) {
            m.hardwareFullScreenSetting = 0;
            m.windowDevice = DisplayDeviceId{0, 0};
        }
        // The real values are written back only at an orderly shutdown, so a
        // run that dies on a device starts the next time on the software one.
        PutIniInt(kWinInfoSection, "HardwareFullScreen", 0, nullptr);
        WriteDeviceSetting("FullScreenDevice", 0, 0);
        WriteDeviceSetting("WindowDevice", 0, 0);
    }

    // Runs last, so a desktop below 16 bits forces hardware full screen even where the steps above
    // turned it off.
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
    // The stored maximised state now lives on in wasMaximised, showMode and pendingShow.
    m.maximised = 0;
}
