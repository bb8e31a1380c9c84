// The OpenGL surface: creation (full-screen switch, pixel format, context),
// the frame slots (lock, flip with the tint, capture), destruction in the
// reverse order, the "OpenGL" window class and the renderer probe.
#include "gfx/opengl/oglsurface.h"

#include <cstring>
#include <new>
#include <vector>

#include "gfx/devicemanager.h"
#include "gfx/gfxbitmap.h"
#include "gfx/gfxpalette.h"
#include "gfx/opengl/oglentry.h"
#include "gfx/renderstats.h"
#include "platform/win/gdi.h"
#include "platform/win/user.h"

namespace OpenGL {

namespace {

// Runs an OpenGL surface from window to screen. Create optionally switches to full screen, then
// opens the device context, pixel format and rendering context, and sets the default raster state.
// Each frame then goes through Lock, which prepares the projection, the drawing itself, and Flip,
// which blends a pending tint and swaps buffers. A failed Create deletes the surface, so the
// destructor must cope with one that is only partly built. A separate part makes plain windows of
// the "OpenGL" class and uses one briefly to read the renderer's name.
Surface* gCurrent = nullptr;
// Colour depth of the last pixel format that was set, kept after that surface is gone so that a
// later full-screen switch can ask for the same depth. 0 means none has been set yet.
u8 gLastColourBits = 0;

// The text belongs to OpenGL, so a copy is kept that does not depend on the context. glGetString
// can return null, which stays null here.
std::unique_ptr<char[]> CopyString(const GLubyte* text) {
    if (text == nullptr) return nullptr;
    const char* s = reinterpret_cast<const char*>(text);
    const std::size_t n = std::strlen(s) + 1;
    std::unique_ptr<char[]> copy(new char[n]);
    std::memcpy(copy.get(), s, n);
    return copy;
}

// Removed on entering full screen and added again by the destructor; both use this one constant so
// that they stay in step.
constexpr win::LONG_PTR kFullScreenStyles = win::WS_CAPTION | win::WS_THICKFRAME | win::WS_SYSMENU;

}  // namespace

Surface::Surface() {
    kind = kKindOpenGL;
    rasterTable = &kOpenGLRasterTable;
    // The newest surface becomes the current one.
    gCurrent = this;
}

Surface* Surface::Current() { return gCurrent; }
u8 Surface::LastColourBits() { return gLastColourBits; }
bool Surface::IsAvailable() { return LoadOpenGL(); }

void Surface::RestoreDisplayMode() {
    // Only a switch that succeeded sets the flag, so calling this without one, or twice, leaves
    // the display alone. A null mode returns to the desktop's own settings.
    if (gDisplayModeChanged == 0) return;
    win::ChangeDisplaySettingsA(nullptr, 0);
    gDisplayModeChanged = 0;
}

namespace {
bool IsChildWindow(win::HWND window) { return (win::GetWindowLongA(window, win::GWL_STYLE) & win::WS_CHILD) != 0; }
}  // namespace

bool Surface::SwitchToFullScreen(i32 w, i32 h) {
    win::DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    bool found = false;
    // Only the size has to match. This runs before the window is touched, so an unsupported size
    // fails without side effects.
    for (win::DWORD i = 0; !found && win::EnumDisplaySettingsA(nullptr, i, &mode); ++i) {
        found = static_cast<i32>(mode.dmPelsWidth) == w && static_cast<i32>(mode.dmPelsHeight) == h;
    }
    if (!found) return false;

    // Must be read before the window is moved, since the destructor restores this position and
    // size.
    win::GetWindowRect(window, &savedWindowRect);
    win::SetWindowLongA(window, win::GWL_STYLE, win::GetWindowLongA(window, win::GWL_STYLE) & ~kFullScreenStyles);
    win::SetWindowLongA(window, win::GWL_EXSTYLE, win::GetWindowLongA(window, win::GWL_EXSTYLE) | win::WS_EX_TOPMOST);
    win::SetWindowPos(window, nullptr, 0, 0, 0, 0, 0x27);
    // From here on destruction puts the window back.
    fullScreen = true;

    win::DEVMODEA wanted{};
    wanted.dmSize = sizeof wanted;
    wanted.dmFields = win::DM_PELSWIDTH | win::DM_PELSHEIGHT;
    wanted.dmPelsWidth = static_cast<win::DWORD>(w);
    wanted.dmPelsHeight = static_cast<win::DWORD>(h);
    // Without a known depth the field is left out and the display keeps its current one.
    if (gLastColourBits != 0) {
        wanted.dmFields |= win::DM_BITSPERPEL;
        wanted.dmBitsPerPel = gLastColourBits;
    }
    if (win::ChangeDisplaySettingsA(&wanted, win::CDS_FULLSCREEN) != win::DISP_CHANGE_SUCCESSFUL) return false;
    // Set only after success, so a refused mode is not undone later. The window's styles have
    // changed by then, and the destructor restores them.
    gDisplayModeChanged = 1;
    win::SetForegroundWindow(window);
    // A child window keeps its place among its siblings: raised, it would lie
    // over the game's own windows (the menu bar, its drop-downs, pop-ups),
    // hiding them from the frame that composes them over the view and taking
    // their clicks. Only a top-level window is put on top.
    const bool child = IsChildWindow(window);
    win::SetWindowPos(window, child ? win::HWND_TOP : win::HWND_TOPMOST, 0, 0, w, h,
                      win::SWP_FRAMECHANGED | (child ? win::SWP_NOZORDER : 0));
    return true;
}

// Each early return leaves what was obtained so far in the members; Create then deletes the
// surface, and the destructor frees just those parts.
bool Surface::Open(win::HWND target, i32 w, i32 h) {
    window = target;
    deviceContext = win::GetDC(target);
    if (deviceContext == nullptr) return false;

    const PixelFormatCalls& pf = PixelFormats();
    const int saved = pf.get(deviceContext);
    // A window that already has a pixel format keeps a record of it, which the destructor sets
    // again.
    if (saved > 0) {
        savedPixelFormat = saved;
        pf.describe(deviceContext, saved, sizeof savedPixelFormatDescriptor, &savedPixelFormatDescriptor);
    }

    win::PIXELFORMATDESCRIPTOR wanted{};
    wanted.nSize = sizeof wanted;
    wanted.nVersion = 1;
    wanted.dwFlags = win::PFD_DRAW_TO_WINDOW | win::PFD_SUPPORT_OPENGL | win::PFD_DOUBLEBUFFER;
    wanted.iPixelType = win::PFD_TYPE_RGBA;
    wanted.cColorBits = 24;
    wanted.cDepthBits = 16;
    wanted.iLayerType = win::PFD_MAIN_PLANE;
    // This yields the closest match and not necessarily what was asked for, so the format is
    // described and checked below. 24 colour bits are requested, but 16 are accepted.
    const int format = pf.choose(deviceContext, &wanted);
    if (format <= 0) return false;
    win::PIXELFORMATDESCRIPTOR chosen{};
    if (pf.describe(deviceContext, format, sizeof chosen, &chosen) == 0) return false;
    if ((chosen.dwFlags & win::PFD_DOUBLEBUFFER) == 0 || chosen.iPixelType != win::PFD_TYPE_RGBA ||
        chosen.cColorBits < 16 || chosen.cDepthBits < 16) {
        return false;
    }
    if (pf.set(deviceContext, format, &chosen) != 1) return false;
    gLastColourBits = chosen.cColorBits;

    renderContext = CreateContext(deviceContext);
    if (renderContext == nullptr) return false;
    // The context has to be current before the strings below can be read, as glGetString returns
    // nothing without one.
    if (MakeCurrent(deviceContext, renderContext) != 1) return false;
    contextCurrent = true;

    vendor = CopyString(glGetString(GL_VENDOR));
    renderer = CopyString(glGetString(GL_RENDERER));
    version = CopyString(glGetString(GL_VERSION));
    extensions = CopyString(glGetString(GL_EXTENSIONS));
    // Where the extension is not listed the pointer is left alone, and FlipWithOption relies on
    // its null check to swap the whole window.
    if (extensions != nullptr && std::strstr(extensions.get(), "GL_WIN_swap_hint") != nullptr)
        addSwapHintRect = reinterpret_cast<void (*)(GLint, GLint, GLsizei, GLsizei)>(
            GetProcAddressGL("glAddSwapHintRectWIN"));

    width = w;
    height = h;
    depth = chosen.cColorBits;
    // Inclusive edges, so a width of 640 gives columns 0 to 639.
    clipRect = GFXRect{0, 0, w - 1, h - 1};

    // Has to exist before the raster calls below, which go through it.
    glState = std::make_unique<GLState>(this);
    textureTable = std::make_unique<TextureTable>();

    const GFXColorF black{0, 0, 0};
    // The order matters: setting the texture mode resets the constant colour to white, so black
    // has to follow it.
    rasterTable->SetTextureMode(this, 0);
    rasterTable->SetColour(this, &black);
    rasterTable->SetAlphaMode(this, 0);
    rasterTable->SetShadeMode(this, 1);
    // Mode 8 is neither 16 nor 32, the two modes whose polygons are queued for haze, so a new
    // surface draws without it.
    rasterTable->SetHazeMode(this, 8);
    rasterTable->SetTextureRepeat(this, 1);
    rasterTable->SetTransparency(this, 0);

    // Image rows are read without padding. With the default of 4, a row of 3 single-byte pixels
    // would be taken as 4 bytes and the image would shear.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    return true;
}

Surface* Surface::Create(win::HWND target, i32 w, i32 h, bool wantFullScreen) {
    if (!LoadOpenGL() || w <= 0 || h <= 0) return nullptr;
    Surface* surface = new (std::nothrow) Surface();
    if (surface == nullptr) return nullptr;
    // The full-screen switch comes before Open and works on this member, so it is set here
    // already.
    surface->window = target;
    // Full screen first, so the pixel format is chosen in the new display mode. Either failure
    // leads to the same delete, which also puts the window and display back.
    if ((wantFullScreen && !surface->SwitchToFullScreen(w, h)) || !surface->Open(target, w, h)) {
        delete surface;
        return nullptr;
    }
    return surface;
}

Surface::~Surface() {
    // Textures are released first, while both the state object and the context still exist. Either
    // member is null when Open failed early.
    if (glState != nullptr && textureTable != nullptr) textureTable->ReleaseAll(glState.get());
    textureTable.reset();
    if (glState != nullptr) glState->Flush();
    glState.reset();

    if (renderContext != nullptr) {
        // The context is detached from the thread before it is deleted.
        MakeCurrent(deviceContext, nullptr);
        contextCurrent = false;
        DeleteContext(renderContext);
    }
    if (savedPixelFormat > 0 && deviceContext != nullptr) {
        PixelFormats().set(deviceContext, savedPixelFormat, &savedPixelFormatDescriptor);
    }
    // Only after the context and pixel format are done with, since both use the device context.
    if (deviceContext != nullptr) win::ReleaseDC(window, deviceContext);
    vendor.reset();
    renderer.reset();
    version.reset();
    extensions.reset();

    if (fullScreen) {
        win::SetWindowLongA(window, win::GWL_STYLE, win::GetWindowLongA(window, win::GWL_STYLE) | kFullScreenStyles);
        win::SetWindowLongA(window, win::GWL_EXSTYLE,
                            win::GetWindowLongA(window, win::GWL_EXSTYLE) & ~static_cast<win::LONG_PTR>(win::WS_EX_TOPMOST));
        win::SetForegroundWindow(window);
        // The changed styles take effect only with SWP_FRAMECHANGED. A child window keeps its
        // place among its siblings, as it did on entry.
        win::SetWindowPos(window, nullptr, savedWindowRect.left, savedWindowRect.top,
                          savedWindowRect.right - savedWindowRect.left, savedWindowRect.bottom - savedWindowRect.top,
                          win::SWP_FRAMECHANGED | (IsChildWindow(window) ? win::SWP_NOZORDER : 0));
    }
    // Outside the full-screen block because it checks its own flag.
    RestoreDisplayMode();
    renderContext = nullptr;
    deviceContext = nullptr;
    window = nullptr;
    // A newer surface may have taken over, and its entry must stay.
    if (gCurrent == this) gCurrent = nullptr;
}

bool Surface::SetPalette(GFXPalette* newPalette, i32, i32, bool) {
    // Stored first, because the haze colour set below is looked up in this member. A null palette
    // is accepted too, but returns false.
    palette = newPalette;
    if (glState != nullptr) glState->SetPalette(newPalette, gamma);
    if (newPalette != nullptr) rasterTable->SetHazeColourIndex(this, newPalette->hazeColorIndex);
    return newPalette != nullptr;
}

void Surface::RefreshPalette() {
    if (glState != nullptr) glState->SetGamma(gamma);
}

void Surface::Lock(u32) {
    // The context is made current only when it is not already, so repeated locks skip the switch.
    if (!contextCurrent) contextCurrent = MakeCurrent(deviceContext, renderContext) == 1;
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Maps pixels with y downwards onto OpenGL's -1..1 with y upwards. The calls apply to a vertex
    // in reverse order: y is mirrored about the middle, then both axes are scaled and shifted. At
    // 640 x 480, (0, 0) becomes (-1, 1), (320, 240) the centre and (640, 480) becomes (1, -1).
    // Depth passes through unchanged.
    glTranslatef(-1.0f, -1.0f, 0.0f);
    glScalef(2.0f / static_cast<f32>(width), 2.0f / static_cast<f32>(height), 1.0f);
    glTranslatef(0.0f, static_cast<f32>(height) / 2.0f, 0.0f);
    glScalef(1.0f, -1.0f, 1.0f);
    glTranslatef(0.0f, -static_cast<f32>(height) / 2.0f, 0.0f);
    gRenderStats.BeginFrame();
    // For 2D drawing: nothing is hidden and no depth is written until GLBegin3D changes this.
    glState->SetDepth(true, false, GL_ALWAYS);
    glFogi(GL_FOG_MODE, static_cast<GLint>(GL_LINEAR));
    glHint(GL_FOG_HINT, GL_DONT_CARE);
    // Stays on for good; opaque drawing selects GL_ONE, GL_ZERO instead of turning blending off.
    glEnable(GL_BLEND);
}

void Surface::Unlock() {}
void Surface::Update() {}
void Surface::DrawSurface(GFXSurface*, const GFXRect*, const GFXPoint*) {}
u32 Surface::GetAccelerationLevel() { return 1; }

void Surface::SetTint(const GFXColorF* colour, f32 amount) {
    if (colour == nullptr) return;
    // The amount serves as the alpha of the tint, and 0 means no tint. It holds for one flip only,
    // as Flip clears it.
    tint[0] = amount;
    tint[1] = colour->red;
    tint[2] = colour->green;
    tint[3] = colour->blue;
}

void Surface::FlipWithOption(const GFXRect* area) {
    // The swap shows only the area (right and bottom exclusive), where the
    // window's other pictures (a strip of its own below the view) stay.
    if (area != nullptr && addSwapHintRect != nullptr && area->right > area->left && area->bottom > area->top)
        addSwapHintRect(area->left, height - area->bottom, area->right - area->left, area->bottom - area->top);
    Flip();
}

void Surface::Flip() {
    // The tint is blended over the finished back buffer: at amount 0.25 the frame keeps three
    // quarters of its colour. It is drawn before the swap so that it appears with this frame.
    if (tint[0] != 0.0f) {
        glState->SetTexturing(0, false);
        glState->SetBlend(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glState->SetDepth(true, false, GL_ALWAYS);
        glState->SetAlphaTest(false);
        const f32 w = static_cast<f32>(width);
        const f32 h = static_cast<f32>(height);
        glColor4f(tint[1], tint[2], tint[3], tint[0]);
        glBegin(GL_TRIANGLE_FAN);
        // Clockwise on screen like the other quads, since culling may still be on from the 3D part
        // of the frame.
        glVertex2f(0, 0);
        glVertex2f(w, 0);
        glVertex2f(w, h);
        glVertex2f(0, h);
        glEnd();
        tint[0] = 0.0f;
    }
    // Waits until drawing is complete before the buffers are swapped.
    glFinish();
    PixelFormats().swap(deviceContext);
    glState->Unset();
}

void Surface::CaptureToBitmap(GFXBitmap* bitmap) {
    // The bitmap must be 24-bit and at least as large as the surface. If it is larger, the pixels
    // beyond the surface's size are left as they were.
    if (bitmap == nullptr || bitmap->pixels == nullptr || bitmap->depth != 24 || bitmap->width < width ||
        bitmap->height < height) {
        return;
    }
    // glReadPixels pads rows to 4 bytes by default: a width of 5 needs 15 bytes and takes 16. A
    // buffer without the padding would be too small.
    const i32 readStride = (3 * width + 3) & ~3;
    std::vector<u8> rows(static_cast<std::size_t>(readStride) * static_cast<std::size_t>(height));
    // Reads the picture on display, so a capture shows the last flipped frame and not one still
    // being drawn.
    glReadBuffer(GL_FRONT);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    const i32 bytesPerPixel = bitmap->depth / 8;
    for (i32 y = 0; y < height; ++y) {
        // OpenGL's first row is the bottom one.
        const u8* src = rows.data() + static_cast<std::size_t>(height - 1 - y) * readStride;
        u8* dst = bitmap->pixels + static_cast<std::size_t>(y) * bitmap->stride;
        for (i32 x = 0; x < width; ++x) {
            // OpenGL delivers red first and the bitmap stores blue first, so the outer two bytes
            // change places.
            dst[x * bytesPerPixel] = src[x * 3 + 2];
            dst[x * bytesPerPixel + 1] = src[x * 3 + 1];
            dst[x * bytesPerPixel + 2] = src[x * 3];
        }
    }
}

void Surface::Command(i32 argc, const char* const* argv) {
    // Missing names are ignored, as are unknown commands.
    if (argc < 1 || argv == nullptr || argv[0] == nullptr) return;
    if (std::strcmp(argv[0], "flushCache") == 0) {
        rasterTable->FlushTextureCache(this);
    } else if (std::strcmp(argv[0], "bilinear") == 0) {
        // A toggle: the same command switches it on and off again.
        bilinear = !bilinear;
    }
}

// ---------------------------------------------------------------------------
// The "OpenGL" window class and the renderer probe

win::LRESULT OpenGLWindowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    switch (message) {
        case win::WM_SIZE:
            win::PostMessageA(hwnd, win::WM_PAINT, 0, 0);
            return 0;
        case win::WM_PAINT: {
            win::PAINTSTRUCT paint{};
            // The begin and end pair marks the window as painted. Without it Windows would keep
            // sending WM_PAINT.
            win::BeginPaint(hwnd, &paint);
            win::EndPaint(hwnd, &paint);
            return 0;
        }
        case win::WM_CLOSE:
            // Ends the message loop without destroying the window, which stays for its creator to
            // destroy.
            win::PostQuitMessage(0);
            return 0;
        case win::WM_CHAR:
            if (wParam == win::VK_ESCAPE) win::PostQuitMessage(0);
            return 0;
        default:
            return win::DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

win::HWND CreateOpenGLWindow(const char* title, int x, int y, int w, int h, win::BYTE pixelType,
                             win::DWORD extraFlags) {
    const win::HINSTANCE module = win::GetModuleHandleA(nullptr);
    win::WNDCLASSA known{};
    // Registering the same class twice fails, so it is done only for the first window.
    if (win::GetClassInfoA(module, "OpenGL", &known) == 0) {
        win::WNDCLASSA wc{};
        // Gives each window its own device context, kept between GetDC calls.
        wc.style = win::CS_OWNDC;
        wc.lpfnWndProc = OpenGLWindowProc;
        wc.hInstance = module;
        wc.hIcon = win::LoadIconA(nullptr, win::IDI_APPLICATION);
        wc.hCursor = win::LoadCursorA(nullptr, win::IDC_ARROW);
        wc.lpszClassName = "OpenGL";
        if (win::RegisterClassA(&wc) == 0) return nullptr;
    }
    const win::HWND hwnd =
        win::CreateWindowExA(0, "OpenGL", title, win::WS_OVERLAPPEDWINDOW | win::WS_CLIPSIBLINGS | win::WS_CLIPCHILDREN,
                             x, y, w, h, nullptr, nullptr, module, nullptr);
    if (hwnd == nullptr) return nullptr;
    const win::HDC dc = win::GetDC(hwnd);
    win::PIXELFORMATDESCRIPTOR wanted{};
    wanted.nSize = sizeof wanted;
    wanted.nVersion = 1;
    wanted.dwFlags = extraFlags | win::PFD_DRAW_TO_WINDOW | win::PFD_SUPPORT_OPENGL;
    wanted.iPixelType = pixelType;
    wanted.cColorBits = 16;
    const PixelFormatCalls& pf = PixelFormats();
    const int format = dc != nullptr ? pf.choose(dc, &wanted) : 0;
    // Without a device context the format is 0, so this one branch handles each failure and leaves
    // no window behind.
    if (format <= 0 || pf.set(dc, format, &wanted) != 1) {
        if (dc != nullptr) win::ReleaseDC(hwnd, dc);
        win::DestroyWindow(hwnd);
        return nullptr;
    }
    pf.describe(dc, format, sizeof wanted, &wanted);
    // The pixel format belongs to the window, so it still holds for the device context a caller
    // gets later.
    win::ReleaseDC(hwnd, dc);
    return hwnd;
}

// Returns the renderer's name, or null when any step fails. The text lies in a static buffer, so
// it outlives the probe window, but the next successful call overwrites it.
const char* ProbeRenderer() {
    static char name[256];
    const win::HWND hwnd = CreateOpenGLWindow("wglinfo", 0, 0, 100, 100, win::PFD_TYPE_RGBA, 0);
    if (hwnd == nullptr) return nullptr;
    const char* result = nullptr;
    const win::HDC dc = win::GetDC(hwnd);
    const win::HGLRC context = dc != nullptr ? CreateContext(dc) : nullptr;
    const bool current = context != nullptr && MakeCurrent(dc, context) == 1;
    win::ShowWindow(hwnd, win::SW_HIDE);
    if (current) {
        const GLubyte* text = glGetString(GL_RENDERER);
        if (text != nullptr) {
            std::strncpy(name, reinterpret_cast<const char*>(text), sizeof name - 1);
            // strncpy adds no terminator when it fills its limit, so a name longer than 255
            // characters is cut and ended here.
            name[sizeof name - 1] = '\0';
            result = name;
        }
        // The context is released from the thread before it is deleted below.
        MakeCurrent(nullptr, nullptr);
    }
    if (dc != nullptr) win::ReleaseDC(hwnd, dc);
    if (context != nullptr) DeleteContext(context);
    win::DestroyWindow(hwnd);
    return result;
}

}  // namespace OpenGL
