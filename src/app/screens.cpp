// Screens, dialogs and pop-up interfaces: loading an interface with its
// buffer, the full-screen interface, the modal dialog runner, pop-up windows
// and the window procedures, palettes and window upkeep they share.
#include "app/screens.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/gameinterface.h"
#include "app/gamehooks.h"
#include "app/mainwindow.h"
#include "app/popups.h"
#include "app/programloop.h"
#include "app/programmenu.h"
#include "app/startup.h"
#include "app/tooltips.h"
#include "applib/app.h"
#include "applib/input.h"
#include "applib/listbox.h"
#include "applib/menu.h"
#include "applib/menupopup.h"
#include "applib/palette.h"
#include "applib/scrollbar.h"
#include "applib/textentry.h"
#include "engine3d/buffer3d.h"
#include "platform/win/kernel.h"

ProgInterface* CurrentInterface = nullptr;
u32 CurrentScreenId = 0;

namespace {

inline constexpr u32 kDialogNameSize = 260;
inline constexpr char kInterfaceProp[] = "pInterface";
inline constexpr char kIsDialogProp[] = "IsDialog";

struct ScreenState {
    char dialogName[kDialogNameSize] = {};
    const char* runningDialog = nullptr;
    InterfaceInit dialogInit = nullptr;
    win::HWND paletteHolder = nullptr;
    bool showingWindows = false;
};
ScreenState g;

// The live interfaces by handle, and the handles being closed.
struct InterfaceRegistry {
    InterfaceHandle lastHandle = 0;
    std::vector<ProgInterface*> live;
    std::vector<InterfaceHandle> closing;
};
InterfaceRegistry& Registry() {
    static InterfaceRegistry registry;
    return registry;
}

bool BeingClosed(InterfaceHandle handle) {
    const std::vector<InterfaceHandle>& closing = Registry().closing;
    return std::find(closing.begin(), closing.end(), handle) != closing.end();
}

GSPalette& ScreenPaletteStore() {
    static GSPalette palette;
    return palette;
}

// "dir\name.gsi" -> "name.pal": the palette lives beside the program, not the interface.
std::string PaletteName(const char* name) {
    std::string file(name);
    const std::size_t cut = file.find_last_of("\\/|:");
    if (cut != std::string::npos) file.erase(0, cut + 1);
    const std::size_t dot = file.rfind('.');
    if (dot != std::string::npos) file.erase(dot);
    return file + ".pal";
}

// The controls of the interface drawn now.
void DrawControls(GSInterface* iface) {
    if (iface->id == 0) return;
    SetHotspotRedraw(1, 0, iface->id);
    DrawHotspots(0, iface->id);
}

bool HotspotListed(const GSHotspot* hotspot) {
    for (GSHotspot* h = gHotspots.head; h != nullptr; h = h->next)
        if (h == hotspot) return true;
    return false;
}

void SendClosing(GSHotspot* control) {
    if (control != nullptr && control->notifyCallback != nullptr) control->notifyCallback(kInterfaceClosingId, 0);
}

bool IsMainWindow(win::HWND window) {
    return window == gApp.mainWindow || window == gMainWindow.childWindow || window == gMainWindow.parentWindow;
}

// Steps 3 to 6 shared by the dialog runner and the pop-ups: the name kept,
// the window centred, made, bound to the buffer and drawn. The window, or
// null when it could not be made.
win::HWND OpenInterfaceWindow(ProgInterface* iface, const char* name, InterfaceInit init, const GSPalette* palette,
                              bool dialog, const char* placement = nullptr) {
    std::strncpy(g.dialogName, name, kDialogNameSize - 1);
    g.dialogName[kDialogNameSize - 1] = 0;
    g.dialogInit = init;
    if (dialog) g.runningDialog = g.dialogName;
    gHotspots.active = nullptr;

    win::RECT client{};
    if (gApp.mainWindow != nullptr) win::GetClientRect(gApp.mainWindow, &client);
    i32 clientW = client.right - client.left;
    i32 clientH = client.bottom - client.top;
    // A modal dialog is centred on the whole client area, bar included, but
    // one as tall as the screen lies on the screen: centred on the client it
    // would leave the rows of the game beneath it showing at the bottom.
    const i32 screenTop = ScreenAreaTop();
    const i32 top = dialog && iface->height < clientH - screenTop ? 0 : screenTop;
    clientH -= top;
    i32 x = iface->x + (clientW - iface->width) / 2;
    // A pop-up placed under a name of its own lies on a multiple of 4.
    if (placement != nullptr) x -= ((x % 4) + 4) % 4;
    const i32 y = iface->y + top + (clientH - iface->height) / 2;

    if (dialog) ++DialogDepth;
    gAppWorldHooks.SetGameCursor(GSCURSOR_ARROW, 0);
    const win::DWORD style = win::WS_CHILD | win::WS_VISIBLE;
    win::HWND window = GSWindow::CreateChild(name, dialog ? DialogInterfaceWindowProc : PopupInterfaceWindowProc,
                                             style, x, y, iface->width, iface->height);
    if (window != nullptr && !dialog) win::SetPropA(window, kInterfaceProp, iface);
    if (window != nullptr) SubclassPopup(placement != nullptr ? placement : name, window, iface->id);
    gAppWorldHooks.SetGameCursor(GSCURSOR_WAIT, 0);

    GSBuffer::SetCurrent(iface->buffer);
    // Only a buffer of the interface's own is bound: the shared one is the
    // main view's and keeps its window.
    if (iface->ownsBuffer != 0) {
        auto* own = static_cast<GS3DBuffer*>(iface->buffer);
        own->SetRenderFlags(RenderFlag::kTranslucent, false);
        own->SetWindow(window);
    }
    if (palette != nullptr) iface->buffer->SetPalette(palette);
    // The key latched last was the opener's (the menu's letter, or one typed
    // at once that the frames still replay from the queue): a field the init
    // makes active must not type it again.
    gInput.keyCode = 0;
    gInput.character = 0;
    if (init != nullptr) init(iface, name);
    DrawControls(iface);
    if (window != nullptr) SetWindowShapeFromBuffer(window, iface->buffer);
    gAppWorldHooks.DrawInterfaceOn3DView(iface->buffer, 64, 64);
    MoveCursorToDefaultButton(iface);
    PumpMessages(0, false);
    LatchInput();
    FlushInput();
    return window;
}

}  // namespace

void ForwardGameCursor(i32 kind, u32 priority) { gAppWorldHooks.SetGameCursor(kind, static_cast<i32>(priority)); }

// ---- ProgInterface --------------------------------------------------------------------------

ProgInterface::ProgInterface() : handle(++Registry().lastHandle) { Registry().live.push_back(this); }

ProgInterface::~ProgInterface() {
    std::erase(Registry().live, this);
    // The controls go first: they still draw on and report to the buffer
    // while they are removed. Unloading forgets the buffer, so an own buffer
    // is taken beforehand.
    GSBuffer* own = ownsBuffer != 0 ? buffer : nullptr;
    Unload();
    buffer = nullptr;
    delete own;
}

GSIButton* ProgInterface::CreateButton(u32 type, GSFile* file) {
    switch (type) {
        case GSIBTN_LIBRARY_TYPES: return new GSIToggleButton(this, type, file);
        case GSIBTN_LISTBOX: return new MyStringListBox(this, type, file);
        case GSIBTN_SCROLLBAR: return new MyScrollBar(this, type, file);
        case GSIBTN_TEXTENTRY: return new MyEditButton(this, type, file);
        default: return GSInterface::CreateButton(type, file);  // types 0-6; others: error 11
    }
}

const char* ProgInterface::ButtonTypeName(u32) { return nullptr; }
const char* ProgInterface::ButtonTypeHelp(u32) { return nullptr; }

void ProgInterface::AttachBuffer(u32 flags, InterfaceHandler handler) {
    buffer = GSBuffer::GetCurrent();
    if ((flags & kInterfaceOwnBuffer) != 0) {
        GS3DBuffer* own = nullptr;
        win::HWND holder = PaletteHolderWindow();
        const i32 depth = buffer != nullptr ? 8 * buffer->bytesPerPixel : 8;
        if (width > 0 && height > 0) {
            GSBuffer* previous = gMainWindow.mainBuffer != nullptr ? gMainWindow.mainBuffer->MakeCurrent() : nullptr;
            own = new GS3DBuffer(width, height, depth, false);
            // The holder window gives the buffer a window surface and a
            // palette; the dialog or pop-up binds its own window later.
            own->SetWindow(holder);
            own->CreateSurface();
            own->SetWindow(nullptr);
            own->SetFlags(GSBUF_DIRTY);
            if (previous != nullptr) GSBuffer::SetCurrent(previous);
            if (own->Surface() == nullptr) {
                delete own;
                own = nullptr;
            }
        }
        if (own != nullptr)
            buffer = own;
        else
            flags &= ~kInterfaceOwnBuffer;
    }
    ownsBuffer = (flags & kInterfaceOwnBuffer) != 0 ? 1 : 0;
    SetBuffer(buffer);
    buffer->Clear(0);
    if (handler != nullptr && id != 0)
        for (GSHotspot* h = gHotspots.head; h != nullptr; h = h->next)
            if (h->group == id) h->notifyCallback = handler;
}

void ProgInterface::GetBounds(i32* outX, i32* outY, i32* outW, i32* outH) const {
    if (outX != nullptr) *outX = x;
    if (outY != nullptr) *outY = y;
    if (outW != nullptr) *outW = width;
    if (outH != nullptr) *outH = height;
}

// ---- loading and showing --------------------------------------------------------------------

const char* RunningDialogName() { return g.runningDialog; }

GSPalette& ScreenPalette() { return ScreenPaletteStore(); }

win::HWND TopDialogWindow() {
    if (gApp.mainWindow == nullptr) return nullptr;
    win::HWND top = nullptr;
    std::intptr_t depth = 0;
    for (win::HWND w = win::GetWindow(gApp.mainWindow, win::GW_CHILD); w != nullptr;
         w = win::GetWindow(w, win::GW_HWNDNEXT)) {
        const auto d = reinterpret_cast<std::intptr_t>(win::GetPropA(w, kIsDialogProp));
        if (d > depth && win::IsWindowVisible(w)) {
            top = w;
            depth = d;
        }
    }
    return top;
}

i32 ScreenAreaTop() {
    if (!ProgramMenuExists() || gMainWindow.menuBarShown == 0 || gMainWindow.IsHardwareFullScreen()) return 0;
    win::RECT client{};
    if (gApp.mainWindow != nullptr) win::GetClientRect(gApp.mainWindow, &client);
    return client.bottom - client.top > 480 ? GetMenuBarHeight() : 0;
}

ProgInterface* LoadInterface(const char* name, u32 flags, InterfaceHandler handler) {
    if (name == nullptr || name[0] == 0) return nullptr;
    auto* iface = new ProgInterface;

    // The animation the file names is found beside the interface file.
    char saved[win::MAX_PATH] = {};
    win::GetCurrentDirectoryA(sizeof saved, saved);
    std::string file(name);
    bool moved = false;
    const std::size_t bar = file.find('|');
    const std::size_t cut = file.find_last_of("\\/", bar);
    if (cut != std::string::npos && (bar == std::string::npos || cut < bar)) {
        const std::string dir = cut == 0 ? file.substr(0, 1) : file.substr(0, cut);
        if (win::SetCurrentDirectoryA(dir.c_str())) {
            moved = true;
            file.erase(0, cut + 1);
        }
    }
    const u32 loadFlags = (flags & (kInterfaceOwnBuffer | kInterfaceAtOrigin)) != 0 ? GSI_LOAD_AT_ORIGIN : 0;
    const u32 id = iface->Load(file.c_str(), loadFlags);
    if (id == 0) {
        if (moved) win::SetCurrentDirectoryA(saved);
        delete iface;
        return nullptr;
    }
    if (GSHotspot* first = FindHotspot(0, id)) iface->SetId(first->id);
    if (moved) win::SetCurrentDirectoryA(saved);
    iface->AttachBuffer(flags, handler);
    return iface;
}

void ShowInterface(const char* name, InterfaceHandler handler, InterfaceInit init, ProgramLoop* loop) {
    gAppCareerHooks.CloseHallOfFame();
    if (CurrentScreenId != 0) SendClosing(FindHotspot(CurrentScreenId, 0));
    CurrentScreenId = 0;
    delete CurrentInterface;
    CurrentInterface = nullptr;
    // A tip belongs to a control of the screen that went; the next loop may
    // never look at it again (the fishing view's does not).
    HideToolTip();
    if (loop != nullptr) CurrentLoop = loop;
    if (name == nullptr) return;

    // The screen draws straight into the main 3D buffer.
    GSBuffer* previous = gMainWindow.mainBuffer != nullptr ? gMainWindow.mainBuffer->MakeCurrent()
                                                           : GSBuffer::GetCurrent();
    ProgInterface* iface = LoadInterface(name, kInterfaceAtOrigin, handler);
    GSBuffer::SetCurrent(previous);
    if (iface == nullptr) return;
    CurrentInterface = iface;

    gMainWindow.SetDisplayMode(kModeScreens, false);
    if (CurrentLoop != nullptr) {
        GSPalette palette(PaletteName(name).c_str(), true);
        iface->buffer->SetPalette(&palette);
    }
    if (init != nullptr) init(iface, name);
    // The group's run is in id order, highest first: its last is the lowest id.
    for (GSHotspot* h = FindHotspot(0, iface->id); h != nullptr && h->group == iface->id; h = h->next)
        CurrentScreenId = h->id;
    if (iface->buffer->palette != nullptr) ScreenPalette().Copy(*iface->buffer->palette);
    ReapplyScreenPalette();
    DrawControls(iface);
    MoveCursorToDefaultButton(iface);
    PumpMessages(0, false);
    LatchInput();
    FlushInput();
    DropQueuedKeys();
}

void RunDialogInterface(const char* name, InterfaceHandler handler, InterfaceInit init, ProgramLoop* loop) {
    if (gProgramMenu != nullptr && gProgramMenu->bar != nullptr && gProgramMenu->bar->child != nullptr) {
        gProgramMenu->CloseSubmenus();
        RefreshScreen();
    }
    if (loop != nullptr) CurrentLoop = loop;
    if (name == nullptr) return;

    ProgInterface* iface = nullptr;
    GSPalette palette;
    if (strcasecmp(name, kGenericDialogName) == 0) {
        iface = gAppScreenHooks.BuildGenericMessageInterface();
        if (iface == nullptr) return;
        iface->AttachBuffer(kInterfaceOwnBuffer | kInterfaceAtOrigin, handler);
        if (const GSPalette* generic = gAppScreenHooks.GenericPalette()) palette.Copy(*generic);
    } else {
        iface = LoadInterface(name, kInterfaceOwnBuffer | kInterfaceAtOrigin, handler);
        if (iface == nullptr) return;
        palette.Load(PaletteName(name).c_str());
        palette.SetSystemColors();
    }

    GSHotspot* const savedActive = gHotspots.active;
    GSBuffer* const previous = GSBuffer::GetCurrent();
    win::HWND window = OpenInterfaceWindow(iface, name, init, &palette, true);

    DialogResult = DIALOG_RESULT_PENDING;
    do {
        gDialogProgramLoop.RunFrame(20);
    } while (gInput.keyCode != 27 && DialogResult == DIALOG_RESULT_PENDING);

    --DialogDepth;
    win::POINT mouse{};
    win::GetCursorPos(&mouse);
    SendClosing(FindHotspot(0, iface->id));
    const bool overDialog = gInput.buffer != nullptr && gInput.buffer == iface->buffer;
    if (window != nullptr) {
        UnsubclassPopup(window, g.dialogName[0] != 0);
        GSWindow::Destroy(window);
    }
    if (iface->ownsBuffer != 0) static_cast<GS3DBuffer*>(iface->buffer)->FreeTiles();
    GSBuffer::SetCurrent(previous);
    delete iface;

    if (overDialog) {
        SetMousePosition(mouse.x, mouse.y);
        LatchInput();
    }
    PumpMessages(0, false);
    // The saved hotspot may have gone with a screen the dialog closed.
    if (savedActive != nullptr && HotspotListed(savedActive)) gHotspots.active = savedActive;
    g.runningDialog = nullptr;
    g.dialogInit = nullptr;
}

void RunWaitingFrame() {
    // As the dialog runner does, the active control is put aside; no group
    // is high enough to take the mouse, and the frame's keys and buttons are
    // dropped once latched.
    GSHotspot* const savedActive = gHotspots.active;
    gHotspots.active = nullptr;
    gDialogProgramLoop.BeginFrame(20);
    gInput.left = gInput.right = gInput.middle = 0;
    gInput.keyCode = gInput.character = 0;
    gInput.buttonEvent = 0;
    gInput.anyInput = 0;
    gDialogProgramLoop.UpdateFrom(UINT32_MAX);
    gDialogProgramLoop.DrawHotspots();
    gDialogProgramLoop.Present();
    if (savedActive != nullptr && HotspotListed(savedActive)) gHotspots.active = savedActive;
}

InterfaceHandle OpenPopupInterface(const char* name, InterfaceHandler handler, InterfaceInit init,
                                   ProgramLoop* loop) {
    return OpenPopupInterfaceAs(name, nullptr, handler, init, loop);
}

InterfaceHandle OpenPopupInterfaceAs(const char* name, const char* placement, InterfaceHandler handler,
                                     InterfaceInit init, ProgramLoop* loop) {
    ProgInterface* iface = LoadInterface(name, kInterfaceOwnBuffer | kInterfaceAtOrigin, handler);
    if (iface == nullptr) return 0;
    const InterfaceHandle handle = iface->handle;
    GSPalette palette;
    const bool withPalette = loop != nullptr || CurrentLoop != nullptr;
    if (withPalette) palette.Load(PaletteName(name).c_str());
    GSBuffer* const previous = GSBuffer::GetCurrent();
    win::HWND window = OpenInterfaceWindow(iface, name, init, withPalette ? &palette : nullptr, false, placement);
    GSBuffer::SetCurrent(previous);
    if (window == nullptr) {
        delete iface;  // nothing would ever close it
        return 0;
    }
    // Its initialiser may already have closed it.
    return InterfaceByHandle(handle) != nullptr ? handle : 0;
}

void EndDialogInterface(win::HWND window, i32 result) {
    DialogResult = result;
    DialogResultDepth = DialogDepth;
    if (gMainWindow.IsHardwareFullScreen() || gMainWindow.IsSoftwareFullScreen()) return;
    win::HWND dialog = window != nullptr ? window : gApp.dialogWindow;
    if (dialog != nullptr) win::EndDialog(dialog, result);
}

ProgInterface* InterfaceByHandle(InterfaceHandle handle) {
    if (handle == 0) return nullptr;
    for (ProgInterface* iface : Registry().live)
        if (iface->handle == handle) return iface;
    return nullptr;
}

namespace {

// The close of both ways in: the closing event goes to the control's handler.
void CloseInterfaceAt(ProgInterface* iface, GSHotspot* control) {
    const InterfaceHandle handle = iface->handle;
    if (BeingClosed(handle)) return;
    // While its handler hears of the close the interface stays whole: a close
    // asked for again adds nothing and its window's end does not free it.
    Registry().closing.push_back(handle);
    SendClosing(control);
    std::erase(Registry().closing, handle);
    if (InterfaceByHandle(handle) != iface) return;  // freed by other means (a test's reset)
    if (iface == CurrentInterface) {
        CurrentInterface = nullptr;
        CurrentScreenId = 0;
    }
    // A screen on the main view has the game area's window, which is not its own.
    win::HWND window = iface->buffer != nullptr ? iface->buffer->GetWindow() : nullptr;
    if (window != nullptr && !IsMainWindow(window) && win::IsWindow(window)) {
        win::RemovePropA(window, kInterfaceProp);
        GSWindow::Destroy(window);
    }
    delete iface;
}

}  // namespace

void ClosePopupInterface(u32 id) {
    auto* iface = dynamic_cast<ProgInterface*>(GetButtonInterface(id, 0));
    if (iface != nullptr) CloseInterfaceAt(iface, FindHotspot(id, 0));
}

void CloseInterface(InterfaceHandle handle) {
    if (ProgInterface* iface = InterfaceByHandle(handle)) CloseInterfaceAt(iface, FindHotspot(0, iface->id));
}

// ---- windows and palettes -------------------------------------------------------------------

void ReapplyScreenPalette() {
    GSPalette copy(ScreenPalette());
    gMainWindow.ApplyGamma(copy.entries);
    if (gMainWindow.mainBuffer != nullptr) gMainWindow.mainBuffer->SetPalette(&copy);
    if (CurrentLoop != nullptr) CurrentLoop->SetPalette(&copy);
}

void ShowInterfaceWindows(i32 show) {
    if (g.showingWindows) return;
    g.showingWindows = true;
    gMainWindow.Update(1);
    ReapplyScreenPalette();
    GS3DBuffer* const main = gMainWindow.mainBuffer;
    for (GSBuffer* b = main != nullptr ? main->next : nullptr; b != nullptr && b != main; b = b->next) {
        auto* buffer = dynamic_cast<GS3DBuffer*>(b);
        // The display buffers share the game area's window: no interface's.
        if (buffer == nullptr || buffer->window == nullptr || IsMainWindow(buffer->window)) continue;
        if (buffer->palette != nullptr) {
            GSPalette again(*buffer->palette);
            buffer->SetPalette(&again);
        }
        if (show == 0) {
            win::ShowWindow(buffer->window, win::SW_HIDE);
            continue;
        }
        if (win::GetPropA(buffer->window, "Caster") == nullptr && win::GetPropA(buffer->window, "HallOfFame") == nullptr)
            win::ShowWindow(buffer->window, show);
        gAppWorldHooks.DrawInterfaceOn3DView(buffer, 64, 64);
    }
    g.showingWindows = false;
}

void MoveCursorToDefaultButton(GSInterface* iface) {
    if (iface == nullptr || iface->id == 0) return;
    // An editor that the screen's initialiser made active keeps the keys:
    // the pointer goes onto the Enter button without taking them away.
    const i32 activate = gHotspots.active == nullptr ? 1 : 0;
    for (GSHotspot* h = gHotspots.head; h != nullptr; h = h->next)
        if (h->group == iface->id && (h->flags & GSHS_ENTER) != 0) {
            MoveCursorToButton(h->id, activate);
            return;
        }
}

void BringControlWindowToTop(u32 id) {
    GSIButton* button = FindButton(id);
    if (button == nullptr || button->buffer == nullptr) return;
    // The game area lies under every pop-up: raised for a control of its own
    // (a screen's button, the control panel's) it would bury them all.
    win::HWND window = button->buffer->GetWindow();
    if (window != nullptr && window != gMainWindow.childWindow) win::BringWindowToTop(window);
}

void BringPopupToTop(win::HWND window) {
    HideToolTip();
    win::BringWindowToTop(window);
}

win::LRESULT PopupInterfaceWindowProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    switch (message) {
        case win::WM_DESTROY:
            // One being closed is freed by its close once its handler is done.
            if (auto* iface = static_cast<ProgInterface*>(win::RemovePropA(window, kInterfaceProp));
                iface != nullptr && !BeingClosed(iface->handle)) {
                delete iface;
            }
            break;
        case win::WM_MOUSEACTIVATE:
            BringPopupToTop(window);
            break;
        case win::WM_WINDOWPOSCHANGING: {
            const win::LRESULT result = GSWindow::ChildWindowProc(window, message, wParam, lParam);
            ApplyPopupZOrder(window, reinterpret_cast<win::WINDOWPOS*>(lParam));
            return result;
        }
        default:
            break;
    }
    return GSWindow::ChildWindowProc(window, message, wParam, lParam);
}

win::LRESULT DialogInterfaceWindowProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    switch (message) {
        case win::WM_CREATE:
            win::SetPropA(window, kIsDialogProp,
                          reinterpret_cast<win::HANDLE>(static_cast<std::intptr_t>(DialogDepth)));
            break;
        case win::WM_MOUSEACTIVATE:
            BringPopupToTop(window);
            break;
        case win::WM_WINDOWPOSCHANGING:
            ApplyPopupZOrder(window, reinterpret_cast<win::WINDOWPOS*>(lParam));
            break;
        default:
            break;
    }
    return GSWindow::ChildWindowProc(window, message, wParam, lParam);
}

win::HWND PaletteHolderWindow() {
    if (g.paletteHolder != nullptr && win::IsWindow(g.paletteHolder)) return g.paletteHolder;
    g.paletteHolder = GSWindow::CreateChild("PalHolder", GSWindow::ChildWindowProc,
                                            win::WS_CHILD | win::WS_DISABLED, -10, -10, 0, 0);
    return g.paletteHolder;
}

bool ControlExists(u32 id) { return FindHotspot(id, 0) != nullptr; }

GSHotspot* HookControl(u32 id, GSHotspotDraw draw, GSHotspotEvent event) {
    const GSHotspot* control = FindHotspot(id, 0);
    return SetHotspotCallbacks(id, draw, event, control != nullptr ? control->notifyCallback : nullptr);
}

void ResetScreensForTesting() {
    delete CurrentInterface;
    CurrentInterface = nullptr;
    CurrentScreenId = 0;
    DialogDepth = 0;
    DialogResult = DIALOG_RESULT_PENDING;
    g.dialogName[0] = 0;
    g.runningDialog = nullptr;
    g.dialogInit = nullptr;
    g.paletteHolder = nullptr;
    g.showingWindows = false;
    ScreenPalette().Copy(GSPalette());
}
