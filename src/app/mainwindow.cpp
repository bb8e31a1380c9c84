// The main window record: construction, title and styles, the wallpaper,
// the stored device choices and the release of everything at shutdown (its
// creation at start-up: mainwindow_create.cpp; its display modes:
// displaymode.cpp; its layout and upkeep: winproc.cpp).
#include "app/mainwindow.h"

#include <cstdio>
#include <new>

#include "applib/app.h"
#include "applib/bitmaptable.h"
#include "applib/ddbuffer.h"
#include "applib/gstext.h"
#include "applib/settings.h"
#include "applib/winbuffer.h"
#include "gfx/devicemanager.h"

MainWindow gMainWindow;
MainWindowGlobals gMainGlobals;

namespace {

// Swaps only the frame bits in 0xCF0000: old 0x50CF0000 with style 0x10CD0000 gives 0x50CD0000, so
// the child and visible bits survive.
void SetChildStyleBits(win::HWND child, u32 style) {
    const auto old = static_cast<u32>(win::GetWindowLongA(child, win::GWL_STYLE));
    win::SetWindowLongA(child, win::GWL_STYLE, static_cast<win::LONG_PTR>((old & ~0xCF0000u) | (style & 0xCF0000u)));
}

}  // namespace

MainWindow::MainWindow() = default;

const char* TextOr(u32 id, const char* fallback) {
    const char* text = GetText(id);
    return text != nullptr ? text : fallback;
}

MainWindow* MainWindowOf(win::HWND window) {
    return static_cast<MainWindow*>(win::GetPropA(window, kMainWindowProperty));
}

void ResetMainWindowForTesting() {
    // Destroys and rebuilds the record in the same storage, so pointers to gMainWindow stay valid.
    gMainWindow.~MainWindow();
    new (&gMainWindow) MainWindow();
    gMainGlobals = MainWindowGlobals{};
}

void MainWindow::SetTitle(const char* text) {
    // Null becomes an empty title. The windows are given the stored copy, so they show the same
    // shortened text.
    std::snprintf(title, sizeof title, "%s", text != nullptr ? text : "");
    if (parentWindow != nullptr) win::SetWindowTextA(parentWindow, title);
    if (childWindow != nullptr) win::SetWindowTextA(childWindow, title);
}

u32 MainWindow::SetViewStyle(u32 style) {
    const u32 old = viewStyle & 0xCF0000u;
    viewStyle = style & 0x10CF0000u;
    // Applied at once only while a mode other than the 2D screens is shown; otherwise the style is
    // just stored. SetScreenStyle does the reverse.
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
    // The new buffer is complete before the old wallpaper is deleted, so both failure returns
    // leave the old one in place. The bitmap comes from the table, which is therefore removed only
    // after the drawing.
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

bool MainWindow::IsSoftwareFullScreen() const { return fullScreen != 0 && fullScreenDevice.type == kDeviceSoftware; }
// Software full screen overrules the hardware flag: with both set this is false, while in a window
// the flag alone decides.
bool MainWindow::IsHardwareRendering() const { return hardware != 0 && !IsSoftwareFullScreen(); }
bool MainWindow::IsHardwareFullScreen() const { return fullScreen != 0 && IsHardwareRendering(); }

bool ReadDeviceSetting(const char* key, DisplayDeviceId* out) {
    const char* text = GetIniString(kWinInfoSection, key, "", nullptr);
    int type = 0, index = 0;
    char comma = 0;
    // All three conversions must succeed: "5,0" and "5 , 0" pass, "5" and "5;0" fail. A
    // well-formed pair returns true even for an unknown device, so callers should give out a value
    // beforehand.
    if (std::sscanf(text, "%d %c%d", &type, &comma, &index) != 3 || comma != ',') return false;
    if (GS3DBufferManager::FindDevice(type, static_cast<u32>(index)) >= 0 && out != nullptr)
        *out = DisplayDeviceId{type, static_cast<u32>(index)};
    return true;
}

void WriteDeviceSetting(const char* key, i32 type, u32 index) {
    char text[32];
    std::snprintf(text, sizeof text, "%d,%d", type, static_cast<i32>(index));
    PutIniString(kWinInfoSection, key, text, nullptr);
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
    // An id in the menu's range may still have no device: with three devices, first + 2 gives 2
    // and first + 3 gives -1.
    return index < GS3DBufferManager::DeviceCount() ? index : -1;
}

void MainWindow::ReleaseDevices() {
    // Without a parent window nothing is saved, so a release before creation does not overwrite
    // the stored choices with the record's initial values.
    if (parentWindow != nullptr) {
        PutIniInt(kWinInfoSection, "HardwareFullScreen", fullScreen, nullptr);
        WriteDeviceSetting("FullScreenDevice", fullScreenDevice.type, fullScreenDevice.driver);
        WriteDeviceSetting("WindowDevice", windowDevice.type, windowDevice.driver);
        // Start-up cleared the stored OpenGL choice; the preferences write it
        // back, but a run that quits before they were loaded must not lose it.
        PutIniInt("Hardware", "OpenGL", OpenGLOffered(), nullptr);
    }
    // Lifts any limit on the pointer's movement, which would otherwise outlast the window.
    win::ClipCursor(nullptr);
    // Cleared before the next one goes: the child's WM_DESTROY deletes the
    // main buffer too, and must find nothing left to delete.
    GS3DBuffer* main = mainBuffer;
    mainBuffer = nullptr;
    delete main;
    // Deleted after the main buffer because this one owns the display device.
    GS3DBuffer* device = deviceBuffer;
    deviceBuffer = nullptr;
    delete device;
    GSDDBuffer* dd = gMainGlobals.ddBuffer;
    gMainGlobals.ddBuffer = nullptr;
    delete dd;
    if (parentWindow != nullptr) {
        win::HWND parent = parentWindow;
        // Destroying the parent also destroys its child, so both handles are cleared. A second
        // call then skips the saving and the destruction.
        GSWindow::Destroy(parent);
        parentWindow = nullptr;
        childWindow = nullptr;
    }
}
