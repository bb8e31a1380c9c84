// The picture the hosts show, and screenshots of it.
#include "platform/win/compose.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "platform/win/gdi_layer.h"
#include "platform/win/user.h"
#include "platform/win/user_layer.h"
#include "platform/win/win_layer.h"

namespace win::layer {
namespace {

PrimaryImageSource gPrimarySource = nullptr;
PrimaryImageSource gBoardSource = nullptr;

int CursorForHost() {
    const HCURSOR cursor = CurrentCursor();
    if (!cursor || !CursorShown()) return 0;
    if (const int own = ProgramCursorId(cursor)) return own;
    const int id = SystemCursorId(cursor);
    return id ? id : 32512;  // IDC_ARROW
}

}  // namespace

HWND HostWindow() {
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT))
        if (IsWindowVisible(w) && !GetWindow(w, GW_OWNER)) return w;
    return nullptr;
}

void SetPrimaryImageSource(PrimaryImageSource source) { gPrimarySource = source; }

void SetBoardImageSource(PrimaryImageSource source) { gBoardSource = source; }

bool ComposeFrame(host::Frame* frame) {
    if (!frame) return false;
    const HWND main = HostWindow();
    host::Frame out;
    PrimaryImage primary;
    primary.exclusiveOnly = true;
    // The frame's pixels' memory takes the picture again.
    primary.pixels = std::move(frame->pixels);
    const auto shown = [&primary](PrimaryImageSource source) {
        return source && source(&primary) && primary.exclusive && primary.width > 0 && primary.height > 0;
    };
    if (shown(gBoardSource) || shown(gPrimarySource)) {
        out.width = static_cast<int>(primary.width);
        out.height = static_cast<int>(primary.height);
        out.pixels = std::move(primary.pixels);
    } else {
        // The window's picture is composed into memory kept for the thread's
        // next frame, and the client area is cut into the frame's own.
        thread_local ComposedImage image;
        frame->pixels = std::move(primary.pixels);
        if (!main || !ComposeWindow(main, &image)) return false;
        const RECT c = image.client;
        const LONG left = std::max<LONG>(c.left, 0), top = std::max<LONG>(c.top, 0);
        LONG right = std::min<LONG>(c.right, image.width), bottom = std::min<LONG>(c.bottom, image.height);
        // The display shows what lies on it: a maximised window reaches past
        // the display's bottom by the menu's height, and those rows are not
        // part of the picture. (A client area's left and top stay where they
        // are: the picture's points are the client's.)
        const host::Host::DisplayMode display = host::Current().CurrentDisplayMode();
        if (display.width > 0 && display.height > 0) {
            POINT at{0, 0};
            ClientToScreen(main, &at);  // the client's corner on the display
            right = std::max(left, std::min<LONG>(right, c.left - at.x + display.width));
            bottom = std::max(top, std::min<LONG>(bottom, c.top - at.y + display.height));
        }
        if (right <= left || bottom <= top) return false;
        out.width = right - left;
        out.height = bottom - top;
        out.pixels = std::move(frame->pixels);
        out.pixels.clear();
        out.pixels.reserve(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
        for (LONG y = top; y < bottom; ++y) {
            const auto row = image.pixels.begin() + static_cast<std::ptrdiff_t>(y) * image.width;
            out.pixels.insert(out.pixels.end(), row + left, row + right);
        }
        POINT origin{left - c.left, top - c.top};
        ClientToScreen(main, &origin);
        out.originX = origin.x;
        out.originY = origin.y;
    }
    if (main) {
        char title[256] = {};
        GetWindowTextA(main, title, sizeof title);
        out.title = title;
    }
    out.cursor = CursorForHost();
    if (out.cursor >= kProgramCursorFirst) {
        auto picture = std::make_shared<CursorImage>();
        if (ProgramCursorImage(out.cursor, picture.get())) out.cursorPicture = std::move(picture);
    }
    *frame = std::move(out);
    return true;
}

bool PresentToHost() {
    // The settings written during the frame reach the disk once it is done.
    WriteEditedProfiles();
    thread_local host::Frame frame;  // its pixels' memory serves every frame
    if (!ComposeFrame(&frame)) return false;
    host::Current().Present(frame);
    return true;
}

bool SaveScreenshot(const std::string& hostPath) {
    PresentToHost();
    host::Frame frame;
    if (!host::Current().ReadPresented(&frame)) return false;
    ComposedImage image;
    image.width = frame.width;
    image.height = frame.height;
    image.client = RECT{0, 0, frame.width, frame.height};
    image.pixels = std::move(frame.pixels);
    return WriteBmp(hostPath, image);
}

}  // namespace win::layer
