// Choosing and starting the host, the picture the hosts show, screenshots.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/ddraw/ddraw_layer.h"
#include "platform/host/host_sdl.h"
#include "platform/host/host_layer.h"
#include "platform/win/gdi_layer.h"
#include "platform/win/user.h"
#include "platform/win/user_layer.h"

namespace win::layer {
namespace {

std::unique_ptr<host::SdlHost>& Sdl() {
    static std::unique_ptr<host::SdlHost> sdl;
    return sdl;
}

bool Named(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
}

bool FrameSourceCall(host::Frame* frame) { return ComposeFrame(frame); }

int CursorForHost() {
    const HCURSOR cursor = CurrentCursor();
    if (!cursor || !CursorShown()) return 0;
    if (const int own = ProgramCursorId(cursor)) return own;
    const int id = SystemCursorId(cursor);
    return id ? id : 32512;  // IDC_ARROW
}

}  // namespace

HostOptions TakeHostOptions(int* argc, char** argv) {
    HostOptions options;
    if (!argc || !argv || *argc <= 0) return options;
    int kept = 1;
    for (int i = 1; i < *argc; ++i) {
        if (argv[i] && std::strcmp(argv[i], "--headless") == 0) {
            options.headless = true;
            continue;
        }
        argv[kept++] = argv[i];
    }
    *argc = kept;
    argv[kept] = nullptr;
    return options;
}

HostKind ChooseHost(const HostOptions& options, const std::function<bool()>& videoStarts) {
    if (options.headless) return HostKind::Headless;
    const char* forced = std::getenv("KOVRA3D_HEADLESS");
    if (forced && *forced && std::strcmp(forced, "0") != 0) return HostKind::Headless;
    if (!Named("DISPLAY") && !Named("WAYLAND_DISPLAY")) return HostKind::Headless;
    return videoStarts && videoStarts() ? HostKind::Sdl : HostKind::Headless;
}

HostKind StartHost(const HostOptions& options) {
    StopHost();
    host::SetFrameSource(&FrameSourceCall);
    std::unique_ptr<host::SdlHost> sdl;
    std::string why;
    const HostKind kind = ChooseHost(options, [&] {
        sdl = host::SdlHost::Create(&why);
        if (!sdl) std::fprintf(stderr, "[host] SDL2 video could not start (%s); running headless\n", why.c_str());
        return sdl != nullptr;
    });
    if (kind == HostKind::Sdl) {
        Sdl() = std::move(sdl);
        host::Install(Sdl().get());
    }
    return kind;
}

void StopHost() {
    host::Install(nullptr);
    Sdl().reset();
}

host::Host* RunningSdlHost() { return Sdl().get(); }

HWND HostWindow() {
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT))
        if (IsWindowVisible(w) && !GetWindow(w, GW_OWNER)) return w;
    return nullptr;
}

bool ComposeFrame(host::Frame* frame) {
    if (!frame) return false;
    const HWND main = HostWindow();
    host::Frame out;
    PrimaryImage primary;
    if (CapturePrimarySurface(&primary) && primary.exclusive && primary.width > 0 && primary.height > 0) {
        out.width = static_cast<int>(primary.width);
        out.height = static_cast<int>(primary.height);
        out.pixels = std::move(primary.pixels);
    } else {
        ComposedImage image;
        if (!main || !ComposeWindow(main, &image)) return false;
        const RECT c = image.client;
        const LONG left = std::max<LONG>(c.left, 0), top = std::max<LONG>(c.top, 0);
        const LONG right = std::min<LONG>(c.right, image.width), bottom = std::min<LONG>(c.bottom, image.height);
        if (right <= left || bottom <= top) return false;
        out.width = right - left;
        out.height = bottom - top;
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
    *frame = std::move(out);
    return true;
}

bool PresentToHost() {
    host::Frame frame;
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
