/*
 * Implements the part of a display device that does not depend on the back end: ordering the mode
 * list, choosing and stepping through modes, and fitting the drawing window to a resolution. Mode
 * stepping only picks a size and passes it to the virtual SetResolution, so the actual switch
 * belongs to the derived device. Window work goes through the replaceable windowPlacement pointer,
 * which by default leads to the window-manager wrapper below. AdjustWindowSize and
 * RestoreWindowPlacement work as a pair through savedRect and placementSaved.
 */
#include "gfx/device.h"

#include <algorithm>

#include "gfx/surface.h"
#include "platform/win/gdi.h"
#include "platform/win/user.h"

namespace {

// The window manager's own placement calls.
class WindowManager final : public GFXWindowPlacement {
public:
    bool GetWindowRect(win::HWND window, GFXRect* out) override {
        win::RECT r{};
        // The caller's rectangle is written only on success; a failed query leaves it as it was.
        if (!win::GetWindowRect(window, &r)) return false;
        *out = GFXRect{r.left, r.top, r.right, r.bottom};
        return true;
    }

    // Windows of this platform carry no menu of the window manager's: the
    // program's menu bar is a window of its own.
    bool FrameClientRect(win::HWND window, GFXRect* rect) override {
        win::RECT r{rect->left, rect->top, rect->right, rect->bottom};
        const auto style = static_cast<win::DWORD>(win::GetWindowLongA(window, win::GWL_STYLE));
        const auto exStyle = static_cast<win::DWORD>(win::GetWindowLongA(window, win::GWL_EXSTYLE));
        if (!win::AdjustWindowRectEx(&r, style, false, exStyle)) return false;
        *rect = GFXRect{r.left, r.top, r.right, r.bottom};
        return true;
    }

    bool PlaceWindow(win::HWND window, i32 x, i32 y, i32 width, i32 height, bool topMost) override {
        // Only leaving top-most passes SWP_NOOWNERZORDER, which keeps the owner window's place in
        // the order.
        return win::SetWindowPos(window, topMost ? win::HWND_TOPMOST : win::HWND_NOTOPMOST, x, y, width, height,
                                 topMost ? 0 : win::SWP_NOOWNERZORDER) != 0;
    }
};

// Taken in 64 bits so that unsigned mode sizes and signed requests subtract without wrapping.
i64 Distance(i64 a, i64 b) { return a > b ? a - b : b - a; }

}  // namespace

void SortDisplayModes(GFXDisplayMode* modes, i32 count) {
    if (modes == nullptr || count < 2) return;
    std::sort(modes, modes + count, [](const GFXDisplayMode& a, const GFXDisplayMode& b) {
        if (a.width != b.width) return a.width < b.width;
        return a.height < b.height;
    });
}

GFXWindowPlacement& WindowManagerPlacement() {
    // Built on the first call, so a device's default windowPlacement is valid however early the
    // device is created.
    static WindowManager manager;
    return manager;
}

GFXDevice::GFXDevice(win::HWND owner, win::HWND draw) : ownerWindow(owner), drawWindow(draw) {}

GFXDevice::~GFXDevice() = default;  // the mode list frees the data it owns

void GFXDevice::SortModes() { SortDisplayModes(modes.Data(), modes.Count()); }

GFXSize GFXDevice::FindNearestMode(GFXSize requested) {
    i64 bestWidth = 0;
    i64 bestHeight = 0;
    for (const GFXDisplayMode& mode : modes) {
        // The starting best of 0 x 0 is as far away as the request itself, so a mode more than
        // twice the request in either direction cannot qualify. Ties go to the later entry: for
        // 720 x 540, 640 x 480 and then 800 x 600 are both 80 and 60 away, and 800 x 600 wins.
        if (Distance(requested.width, mode.width) <= Distance(requested.width, bestWidth) &&
            Distance(requested.height, mode.height) <= Distance(requested.height, bestHeight)) {
            bestWidth = mode.width;
            bestHeight = mode.height;
        }
    }
    if (bestWidth == 0) return requested;
    return GFXSize{static_cast<i32>(bestWidth), static_cast<i32>(bestHeight)};
}

bool GFXDevice::StepMode(i32 direction) {
    if (!fullScreen) return true;
    const i32 count = modes.Count();
    i32 found = -1;
    for (i32 i = 0; i < count; ++i) {
        const GFXDisplayMode& mode = modes[i];
        if (static_cast<i64>(mode.width) == width && static_cast<i64>(mode.height) == height && mode.flag == 0) {
            found = i;
            break;
        }
    }
    if (found < 0) return false;
    const i32 next = found + direction;
    if (next < 0 || next >= count) return false;
    // A copy, because SetResolution may adjust the size it is given and must not alter the list
    // entry.
    GFXSize size{static_cast<i32>(modes[next].width), static_cast<i32>(modes[next].height)};
    return SetResolution(&size);
}

bool GFXDevice::NextLargerMode() { return StepMode(+1); }

bool GFXDevice::NextSmallerMode() { return StepMode(-1); }

bool GFXDevice::AdjustWindowSize(const GFXSize* size) {
    if (windowPlacement == nullptr) return false;
    // Later calls skip this, or the already resized rectangle would replace the one to go back to.
    if (!placementSaved) windowPlacement->GetWindowRect(drawWindow, &savedRect);
    GFXRect rect{0, 0, size != nullptr ? size->width : width, size != nullptr ? size->height : height};
    // The frame grows outwards from 0,0: with a 4-pixel border, 640 x 480 becomes -4,-4 to
    // 644,484, so the window is 648 x 488 and its client area starts at 0,0.
    windowPlacement->FrameClientRect(drawWindow, &rect);
    const bool moved = windowPlacement->PlaceWindow(drawWindow, rect.left, rect.top, rect.right - rect.left,
                                                    rect.bottom - rect.top, true);
    placementSaved = 1;
    return moved;
}

bool GFXDevice::RestoreWindowPlacement() {
    if (windowPlacement == nullptr) return false;
    const bool moved = windowPlacement->PlaceWindow(drawWindow, savedRect.left, savedRect.top,
                                                    savedRect.right - savedRect.left,
                                                    savedRect.bottom - savedRect.top, false);
    placementSaved = 0;
    return moved;
}

void GFXDevice::ApplyKeptGamma(GFXSurface* made, f32 keptGamma) {
    // Written as a negated test so that a NaN gamma is refused too.
    if (made == nullptr || !(keptGamma > 0.0f)) return;
    made->gamma = keptGamma;
    made->RefreshPalette();
}
