// Pop-up windows: titles and the wrapped procedure, placement records in
// [PopupInfo] and the saved-game chunk, the stacking rule and dragging.
#include "app/popups.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <utility>
#include <vector>

#include "app/dialogstate.h"
#include "app/mainwindow.h"
#include "applib/app.h"
#include "applib/input.h"
#include "applib/menu.h"
#include "applib/menupopup.h"
#include "applib/settings.h"
#include "base/memory.h"
#include "core/stream.h"

PopupHotspot gPopupHotspot;

namespace {

constexpr char kTitleProp[] = "Title";
constexpr char kOldProcProp[] = "OldWndProc";
constexpr char kPickupProp[] = "PickupID";
constexpr char kIsDialogProp[] = "IsDialog";
constexpr char kMenuClassProp[] = "GSMenuClass";
constexpr i32 kDeferRoom = 25;

struct DefaultPlacement {
    const char* title;
    const char* record;
    // One of the panels that together tile the game area's whole height
    // (the navigation screen): the menu bar may cover its top rows.
    bool tiles = false;
};
constexpr DefaultPlacement kDefaults[] = {
    {"SimDepth", "0,20,0,0,0,20,1"},
    {"GameClock", "530,20,530,0,530,20,1"},
    {"TourneyClock", "420,20,420,0,420,20,1"},
    {"LakeConditionsPopup", "418,20,418,0,418,20,1"},
    {"Messages", "1,366,1,346,1,366,1"},
    {"NavMapDS", "0,20,0,0,0,20,1", true},
    {"NavMap", "0,186,0,166,0,186,1", true},
    {"NavMapControl", "0,337,0,317,0,337,1", true},
};

// x1, y1 (last position), x2, y2 (normal layout), x3, y3 (large-screen
// layout), and a seventh value 1 on a built-in default not yet converted.
struct Record {
    i32 v[7] = {};
    int count = 0;
};

const char* TitleOf(win::HWND window) { return static_cast<const char*>(win::GetPropA(window, kTitleProp)); }

i32 DialogDepthOf(win::HWND window) {
    return static_cast<i32>(reinterpret_cast<std::intptr_t>(win::GetPropA(window, kIsDialogProp)));
}

void WriteRecord(const char* title, const Record& r) {
    char text[96];
    std::snprintf(text, sizeof text, "%d,%d,%d,%d,%d,%d", r.v[0], r.v[1], r.v[2], r.v[3], r.v[4], r.v[5]);
    PutIniString(kPopupInfoSection, title, text, nullptr);
}

// The stored record, else the built-in default; a default is converted to
// main-window coordinates (the game area's origin added to its third pair,
// 20 taken off y3) and stored with six values.
Record LoadRecord(const char* title) {
    Record r;
    std::string text = GetIniString(kPopupInfoSection, title, nullptr, nullptr);
    if (text.empty()) {
        const char* fallback = PopupDefaultPlacement(title);
        if (fallback == nullptr) return r;
        text = fallback;
    }
    r.count = std::sscanf(text.c_str(), "%d,%d,%d,%d,%d,%d,%d", &r.v[0], &r.v[1], &r.v[2], &r.v[3], &r.v[4],
                          &r.v[5], &r.v[6]);
    if (r.count < 0) r.count = 0;
    if (r.count >= 7 && r.v[6] != 0) {
        GSRect area{};
        if (gMainWindow.childWindow != nullptr) GSWindow::GetClientRectInParent(gMainWindow.childWindow, &area);
        r.v[4] += area.x;
        r.v[5] += area.y - 20;
        r.v[6] = 0;
        r.count = 6;
        WriteRecord(title, r);
    }
    return r;
}

bool Tiles(const char* title) {
    for (const DefaultPlacement& d : kDefaults)
        if (strcasecmp(d.title, title) == 0) return d.tiles;
    return false;
}

// The screen is larger than the game area both ways and the game is windowed.
bool LargeLayout() {
    const MainWindow& m = gMainWindow;
    return gMainGlobals.monitor.w > m.clientW && gMainGlobals.monitor.h > m.clientH && m.fullScreen == 0;
}

// The window's top-left corner in its parent's client coordinates.
win::POINT PositionOf(win::HWND window) {
    win::RECT r{};
    win::GetWindowRect(window, &r);
    win::POINT p{r.left, r.top};
    if (win::HWND parent = win::GetParent(window)) win::ScreenToClient(parent, &p);
    return p;
}

std::vector<win::HWND> ChildrenOfMain() {
    std::vector<win::HWND> out;
    if (gApp.mainWindow == nullptr) return out;
    for (win::HWND w = win::GetWindow(gApp.mainWindow, win::GW_CHILD); w != nullptr;
         w = win::GetWindow(w, win::GW_HWNDNEXT))
        out.push_back(w);
    return out;
}

void RestoreOne(win::HWND window) {
    const char* title = TitleOf(window);
    if (title == nullptr || gApp.mainWindow == nullptr) return;
    const Record r = LoadRecord(title);
    if (r.count < 6) return;
    const bool large = LargeLayout();
    i32 x = large ? r.v[4] : r.v[2];
    i32 y = large ? r.v[5] : r.v[3];
    win::RECT client{}, frame{};
    win::GetClientRect(gApp.mainWindow, &client);
    win::GetWindowRect(window, &frame);
    // The program's menu bar lies over the top of the client area in both
    // layouts (in the normal one over the game area's top rows): a pop-up
    // keeps clear of it, but for the panels that tile the whole height. A
    // modal dialog is centred on the whole client area, bar included: pushed
    // down once its place is recorded (its first activation), it would leave
    // where it was drawn and clicked.
    const bool underBar = DialogDepthOf(window) == 0 && !Tiles(title) &&
                          (large || (gProgramMenu != nullptr && !gMainWindow.IsHardwareFullScreen()));
    const i32 minY = underBar ? MenuBarBottom() : 0;
    // A window larger than the client area keeps its top-left corner inside.
    x = std::max(std::min(x, static_cast<i32>(client.right - (frame.right - frame.left))), 0);
    y = std::max(std::min(y, static_cast<i32>(client.bottom - (frame.bottom - frame.top))), minY);
    const win::POINT now = PositionOf(window);
    if (now.x == x && now.y == y) return;
    win::UINT flags = win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE;
    if (win::GetPropA(window, "Caster") == nullptr && win::GetPropA(window, "HallOfFame") == nullptr)
        flags |= win::SWP_SHOWWINDOW;
    win::SetWindowPos(window, nullptr, x, y, 0, 0, flags);
    SavePopupPlacement(window);
}

void SaveOne(win::HWND window) {
    const char* title = TitleOf(window);
    if (title == nullptr) return;
    Record r = LoadRecord(title);
    const win::POINT p = PositionOf(window);
    r.v[0] = p.x;
    r.v[1] = p.y;
    if (r.count < 5) {
        r.v[4] = p.x;
        r.v[5] = p.y;
    }
    if (r.count < 3) {
        r.v[2] = p.x;
        r.v[3] = p.y - 20;
    }
    // The main window's own re-layouts move pop-ups that the player did not.
    if (gMainWindow.nesting == 0) {
        const int pair = LargeLayout() ? 4 : 2;
        r.v[pair] = p.x;
        r.v[pair + 1] = p.y;
    }
    WriteRecord(title, r);
}

u32 PickupCallback(GSHotspot* handle, u32 flags) {
    if ((flags & GSEV_INSIDE) != 0 && (gInput.left & GSBUTTON_PRESSED) != 0 && handle->buffer != nullptr) {
        if (win::HWND window = handle->buffer->GetWindow()) BeginPopupDrag(window);
    }
    return handle->HandleEvent(flags);
}

bool DragRegistered() { return FindHotspot(kPopupDragHotspotId, 0) == &gPopupHotspot; }

void EndDrag() {
    if (DragRegistered()) RemoveHotspots(kPopupDragHotspotId, 0);
    if (gHotspots.active == &gPopupHotspot) gHotspots.active = nullptr;
    if (gPopupHotspot.window != nullptr && !gMainWindow.IsHardwareFullScreen()) win::ClipCursor(nullptr);
    gPopupHotspot.window = nullptr;
}

win::LRESULT PopupWindowProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    auto old = reinterpret_cast<win::WNDPROC>(win::GetPropA(window, kOldProcProp));
    switch (message) {
        case win::WM_DESTROY:
            UnsubclassPopup(window, false);
            break;
        case win::WM_CHILDACTIVATE:
            SavePopupPlacement(window);
            break;
        case win::WM_NCHITTEST:
            // Only the topmost dialog takes the mouse.
            if (DialogDepth > 0 && DialogDepthOf(window) != DialogDepth) return win::HTTRANSPARENT;
            break;
        case win::WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == win::SC_MOVE) {
                BeginPopupDrag(window);
                return 0;
            }
            break;
        default:
            break;
    }
    return old != nullptr ? win::CallWindowProcA(old, window, message, wParam, lParam)
                          : win::DefWindowProcA(window, message, wParam, lParam);
}

std::vector<win::HWND> PanelWindows() {
    std::vector<win::HWND> out;
    for (const u32 id : kPopupPanelIds) {
        GSHotspot* control = FindHotspot(id, 0);
        if (control == nullptr || control->buffer == nullptr) continue;
        if (win::HWND w = control->buffer->GetWindow()) out.push_back(w);
    }
    return out;
}

bool KeyChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
}
bool ValueChar(char c) { return (c >= '0' && c <= '9') || c == '-' || c == ','; }

bool Acceptable(const char* text, u32 length, bool (*allowed)(char)) {
    if (length == 0 || length > kPopupChunkStringMax) return false;
    for (u32 i = 0; i < length; ++i)
        if (!allowed(text[i])) return false;
    return true;
}

// One chunk string: bytes up to a NUL, at most kPopupChunkStringBytes of
// them; a field that fills the bound without a NUL ends there and the next
// string begins after it. False when the chunk or the stream ends first.
bool ReadChunkString(StreamIO* file, u32* remaining, char (&text)[kPopupChunkStringBytes + 1], u32* length) {
    u32 n = 0;
    while (n < kPopupChunkStringBytes) {
        char c = 0;
        if (*remaining < 1 || !file->ReadValue(&c)) return false;
        *remaining -= 1;
        if (c == '\0') break;
        text[n++] = c;
    }
    text[n] = 0;
    *length = n;
    return true;
}

}  // namespace

// The lowest row the menu bar covers: its measured height, or the bottom
// of its strip's window with the strip's frame when that is lower.
i32 MenuBarBottom() {
    i32 bottom = GetMenuBarHeight();
    const GSMenuPopup* strip = gProgramMenu != nullptr ? gProgramMenu->bar : nullptr;
    if (strip != nullptr && strip->window != nullptr && win::IsWindowVisible(strip->window) &&
        gApp.mainWindow != nullptr) {
        win::RECT r{};
        win::GetWindowRect(strip->window, &r);
        win::POINT corner{r.right, r.bottom};
        win::ScreenToClient(gApp.mainWindow, &corner);
        bottom = std::max(bottom, static_cast<i32>(corner.y));
    }
    return bottom;
}

const char* PopupDefaultPlacement(const char* title) {
    if (title == nullptr) return nullptr;
    for (const DefaultPlacement& d : kDefaults)
        if (strcasecmp(d.title, title) == 0) return d.record;
    return nullptr;
}

void SubclassPopup(const char* name, win::HWND window, u32 group) {
    if (name == nullptr || window == nullptr || !win::IsWindow(window)) return;
    if (TitleOf(window) == nullptr) {
        std::string title(name);
        const std::size_t dot = title.rfind('.');
        const std::size_t cut = title.find_last_of("\\/:");
        if (dot != std::string::npos && (cut == std::string::npos || dot > cut)) title.erase(dot);
        if (title.empty()) return;
        char* copy = new char[title.size() + 1];
        std::memcpy(copy, title.c_str(), title.size() + 1);
        win::SetPropA(window, kTitleProp, copy);
        if (win::GetWindowTextLengthA(window) == 0) win::SetWindowTextA(window, copy);
        const win::LONG_PTR old =
            win::SetWindowLongPtrA(window, win::GWLP_WNDPROC, reinterpret_cast<win::LONG_PTR>(&PopupWindowProc));
        win::SetPropA(window, kOldProcProp, reinterpret_cast<win::HANDLE>(old));
        if (group != 0) {
            // The list runs by id downwards within a group: the handle is
            // the group's last member.
            GSHotspot* handle = FindHotspot(0, group);
            while (handle != nullptr && handle->next != nullptr && handle->next->group == group &&
                   handle->next->id < handle->id)
                handle = handle->next;
            if (handle != nullptr && handle->eventCallback == nullptr) {
                handle->eventCallback = PickupCallback;
                win::SetPropA(window, kPickupProp,
                              reinterpret_cast<win::HANDLE>(static_cast<std::uintptr_t>(handle->id)));
            }
        }
    }
    RestorePopupPlacement(window);
}

void UnsubclassPopup(win::HWND window, bool forget) {
    const char* title = window != nullptr ? TitleOf(window) : nullptr;
    if (title == nullptr) return;
    if (gPopupHotspot.window == window) EndDrag();
    if (auto old = win::GetPropA(window, kOldProcProp))
        win::SetWindowLongPtrA(window, win::GWLP_WNDPROC, reinterpret_cast<win::LONG_PTR>(old));
    if (forget) PutIniString(kPopupInfoSection, title, nullptr, nullptr);
    const auto pickup = static_cast<u32>(reinterpret_cast<std::uintptr_t>(win::GetPropA(window, kPickupProp)));
    if (pickup != 0) {
        GSHotspot* handle = FindHotspot(pickup, 0);
        if (handle != nullptr && handle->eventCallback == PickupCallback) handle->eventCallback = nullptr;
    }
    delete[] static_cast<char*>(win::RemovePropA(window, kTitleProp));
    win::RemovePropA(window, kOldProcProp);
    win::RemovePropA(window, kPickupProp);
}

void RestorePopupPlacement(win::HWND window) {
    if (window != nullptr) {
        RestoreOne(window);
        return;
    }
    for (win::HWND w : ChildrenOfMain()) RestoreOne(w);
}

void SavePopupPlacement(win::HWND window) {
    if (window != nullptr) {
        SaveOne(window);
        return;
    }
    for (win::HWND w : ChildrenOfMain()) SaveOne(w);
}

// ---- dragging ------------------------------------------------------------------------------

PopupHotspot::PopupHotspot() {
    id = kPopupDragHotspotId;
    group = kPopupDragHotspotId;
}

u32 PopupHotspot::HandleEvent(u32) {
    if (window != nullptr && (gInput.left & GSBUTTON_DOWN) != 0) {
        win::POINT cursor{};
        win::GetCursorPos(&cursor);
        win::UINT flags = win::SWP_NOSIZE | win::SWP_NOZORDER;
        if (gMainWindow.IsHardwareFullScreen()) flags |= win::SWP_NOREDRAW | win::SWP_NOCOPYBITS;
        win::SetWindowPos(window, nullptr, cursor.x + offsetX, cursor.y + offsetY, 0, 0, flags);
        return GSEV_CONSUMED;
    }
    const win::HWND dragged = window;
    EndDrag();
    if (dragged != nullptr) SavePopupPlacement(dragged);
    return 0;
}

void BeginPopupDrag(win::HWND window) {
    if (window == nullptr || gApp.mainWindow == nullptr || !win::IsWindow(window)) return;
    if (!DragRegistered() && AddHotspot(&gPopupHotspot) == 0) return;  // the id is another hotspot's
    const win::POINT at = PositionOf(window);
    win::POINT cursor{};
    win::GetCursorPos(&cursor);
    gPopupHotspot.window = window;
    gPopupHotspot.offsetX = at.x - cursor.x;
    gPopupHotspot.offsetY = at.y - cursor.y;
    if (gMainWindow.fullScreen == 0) {
        win::RECT client{};
        win::GetClientRect(gApp.mainWindow, &client);
        win::POINT topLeft{client.left, client.top + GetMenuBarHeight()};
        win::POINT bottomRight{client.right, client.bottom};
        win::ClientToScreen(gApp.mainWindow, &topLeft);
        win::ClientToScreen(gApp.mainWindow, &bottomRight);
        const win::RECT area{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
        win::ClipCursor(&area);
    }
    if (gProgramMenu != nullptr && gProgramMenu->IsActive()) gProgramMenu->CloseSubmenus();
    gHotspots.active = &gPopupHotspot;
}

// ---- stacking ------------------------------------------------------------------------------

void ApplyPopupZOrder(win::HWND window, win::WINDOWPOS* request) {
    if (window == nullptr || request == nullptr) return;
    if ((request->flags & win::SWP_NOZORDER) != 0 || request->hwndInsertAfter != win::HWND_TOP) return;
    if (gProgramMenu != nullptr) gProgramMenu->OrderWindow(window, request, 0);

    const std::vector<win::HWND> panels = PanelWindows();
    const auto isPanel = [&panels](win::HWND w) { return std::find(panels.begin(), panels.end(), w) != panels.end(); };
    const i32 depth = DialogDepthOf(window);
    if (DialogDepth > 0 && depth == 0) {
        request->flags |= win::SWP_NOZORDER;
        return;
    }

    const win::HWND requested = request->hwndInsertAfter;
    const bool gameArea = window == gMainWindow.childWindow && !isPanel(window) && depth == 0;
    std::vector<win::HWND> others;  // from the top
    for (win::HWND s = win::GetWindow(window, win::GW_HWNDFIRST); s != nullptr;
         s = win::GetWindow(s, win::GW_HWNDNEXT)) {
        if (s == window) continue;
        const i32 siblingDepth = DialogDepthOf(s);
        const bool panel = isPanel(s);
        if (siblingDepth > depth || (gameArea && panel)) request->hwndInsertAfter = s;
        if (siblingDepth == 0 && !panel && win::GetPropA(s, kMenuClassProp) == nullptr) others.push_back(s);
    }
    if (!gameArea || request->hwndInsertAfter == requested) return;

    const win::HWND under = request->hwndInsertAfter;
    win::HDWP batch = win::BeginDeferWindowPos(kDeferRoom);
    // Each goes right under the same window, so the lowest goes first and
    // the others keep their order above it.
    for (auto it = others.rbegin(); it != others.rend() && batch != nullptr; ++it) {
        if (*it == under) continue;
        batch = win::DeferWindowPos(batch, *it, under, 0, 0, 0, 0,
                                    win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);
    }
    if (batch != nullptr) win::EndDeferWindowPos(batch);
}

// ---- the saved-game chunk ----------------------------------------------------------------

bool WritePopupPlacements(StreamIO* file) {
    if (file == nullptr) return false;
    std::vector<std::pair<std::string, std::string>> entries;
    if (char* keys = GetIniString(kPopupInfoSection, nullptr, nullptr, nullptr)) {
        for (const char* k = keys; *k != 0 && entries.size() < 0xFFFF; k += std::strlen(k) + 1)
            entries.emplace_back(k, std::string());
        MemFree(keys);
    }
    for (auto& [key, value] : entries) value = GetIniString(kPopupInfoSection, key.c_str(), nullptr, nullptr);
    // A string the reader cannot take whole would put every later one out of
    // step: such an entry stays in the settings file only.
    std::erase_if(entries, [](const auto& e) {
        return e.first.size() > kPopupChunkStringMax || e.second.size() > kPopupChunkStringMax;
    });
    const auto put = [file](const std::string& text) {
        return file->Write(static_cast<u32>(text.size()) + 1, text.c_str());
    };
    bool ok = file->WriteValue(static_cast<u16>(entries.size()));
    for (const auto& [key, value] : entries) ok = put(key) && put(value) && ok;
    return ok;
}

bool ReadPopupPlacements(StreamIO* file, u32 available) {
    u16 count = 0;
    if (file == nullptr || available < 2 || !file->ReadValue(&count)) return false;
    u32 remaining = available - 2;
    // Each entry holds at least the NULs of its two strings.
    if (static_cast<u32>(count) * 2 > remaining) return false;
    std::vector<std::pair<std::string, std::string>> accepted;
    for (u32 i = 0; i < count; ++i) {
        char key[kPopupChunkStringBytes + 1], value[kPopupChunkStringBytes + 1];
        u32 keyLength = 0, valueLength = 0;
        if (!ReadChunkString(file, &remaining, key, &keyLength) ||
            !ReadChunkString(file, &remaining, value, &valueLength))
            return false;
        if (Acceptable(key, keyLength, KeyChar) && Acceptable(value, valueLength, ValueChar))
            accepted.emplace_back(key, value);
    }
    for (const auto& [key, value] : accepted) PutIniString(kPopupInfoSection, key.c_str(), value.c_str(), nullptr);
    RestorePopupPlacement(nullptr);
    return true;
}
