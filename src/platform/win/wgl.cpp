// OpenGL on windows: the pixel formats of window DCs, wgl contexts over the
// host's GL contexts, the kept front buffer without a display, the SGIS
// multitexture stand-in, and the modules "opengl32.dll" and "glu32.dll".
#include "platform/win/wgl.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/host.h"
#include "platform/win/compose.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/handle_table.h"
#include "platform/win/kernel.h"
#include "platform/win/user.h"
#include "platform/win/userdirs.h"
#include "platform/win/wgl_layer.h"

namespace win {
namespace {

// Our declarations of the GL types and values used here.
using GLenum = unsigned int;
using GLint = int;
using GLuint = unsigned int;
using GLsizei = int;
using GLbitfield = unsigned int;
using GLboolean = unsigned char;
using GLubyte = unsigned char;
using GLfloat = float;

constexpr GLenum kGlExtensions = 0x1F03;
constexpr GLenum kGlFront = 0x0404;
constexpr GLenum kGlFrontLeft = 0x0400;
constexpr GLenum kGlScissorTest = 0x0C11;
constexpr GLenum kGlUnsignedByte = 0x1401;
constexpr GLenum kGlBgra = 0x80E1;
constexpr GLenum kGlRgba8 = 0x8058;
constexpr GLenum kGlNearest = 0x2600;
constexpr GLbitfield kGlColorBufferBit = 0x4000;
constexpr GLbitfield kGlClientPixelStoreBit = 0x0001;
constexpr GLenum kGlPackAlignment = 0x0D05;
constexpr GLenum kGlFramebuffer = 0x8D40;
constexpr GLenum kGlReadFramebuffer = 0x8CA8;
constexpr GLenum kGlDrawFramebuffer = 0x8CA9;
constexpr GLenum kGlReadFramebufferBinding = 0x8CAA;
constexpr GLenum kGlDrawFramebufferBinding = 0x8CA6;
constexpr GLenum kGlRenderbuffer = 0x8D41;
constexpr GLenum kGlColorAttachment0 = 0x8CE0;
constexpr GLenum kGlFramebufferComplete = 0x8CD5;
constexpr GLenum kGlTexture0Arb = 0x84C0;
constexpr GLenum kSgisUnits = 32;

constexpr int kFormatCount = 4;
constexpr DWORD kSwapMainPlane = 1;

// ---- host libraries ---------------------------------------------------------------

struct Libraries {
    std::mutex mutex;
    std::string glName = layer::kDefaultGlLibrary;
    std::string gluName = layer::kDefaultGluLibrary;
    std::map<std::string, void*> opened;  // by name; null: it did not open
    bool sgis = true;
};

Libraries& TheLibraries() {
    static Libraries libraries;
    return libraries;
}

// Never closed: GL drivers keep threads and state until the process ends.
void* OpenLibrary(bool glu) {
    Libraries& libs = TheLibraries();
    std::lock_guard lock(libs.mutex);
    const std::string& name = glu ? libs.gluName : libs.glName;
    if (name.empty()) return nullptr;
    auto found = libs.opened.find(name);
    if (found == libs.opened.end())
        found = libs.opened.emplace(name, dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL)).first;
    return found->second;
}

bool SgisOn() {
    std::lock_guard lock(TheLibraries().mutex);
    return TheLibraries().sgis;
}

// A GL function by name: the GL library's, else the host's lookup.
FARPROC GlProc(const char* name) {
    if (void* gl = OpenLibrary(false))
        if (void* found = dlsym(gl, name)) return reinterpret_cast<FARPROC>(found);
    return reinterpret_cast<FARPROC>(host::Current().GlFunction(name));
}

template <typename F>
F Proc(const char* name) {
    return reinterpret_cast<F>(GlProc(name));
}

// The GL calls the layer makes itself, looked up once.
struct Gl {
    const GLubyte* (*getString)(GLenum) = nullptr;
    void (*readBuffer)(GLenum) = nullptr;
    void (*readPixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*) = nullptr;
    void (*getIntegerv)(GLenum, GLint*) = nullptr;
    GLboolean (*isEnabled)(GLenum) = nullptr;
    void (*enable)(GLenum) = nullptr;
    void (*disable)(GLenum) = nullptr;
    void (*clear)(GLbitfield) = nullptr;
    void (*pixelStorei)(GLenum, GLint) = nullptr;
    void (*pushClientAttrib)(GLbitfield) = nullptr;
    void (*popClientAttrib)() = nullptr;
    void (*genFramebuffers)(GLsizei, GLuint*) = nullptr;
    void (*bindFramebuffer)(GLenum, GLuint) = nullptr;
    GLenum (*checkFramebufferStatus)(GLenum) = nullptr;
    void (*framebufferRenderbuffer)(GLenum, GLenum, GLenum, GLuint) = nullptr;
    void (*genRenderbuffers)(GLsizei, GLuint*) = nullptr;
    void (*bindRenderbuffer)(GLenum, GLuint) = nullptr;
    void (*renderbufferStorage)(GLenum, GLenum, GLsizei, GLsizei) = nullptr;
    void (*blitFramebuffer)(GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield, GLenum) = nullptr;
    void (*activeTexture)(GLenum) = nullptr;
    void (*clientActiveTexture)(GLenum) = nullptr;
    void (*multiTexCoord2fv)(GLenum, const GLfloat*) = nullptr;
    void (*multiTexCoord4fv)(GLenum, const GLfloat*) = nullptr;

    bool Complete() const {
        return getString && readBuffer && readPixels && getIntegerv && isEnabled && enable && disable && clear &&
               pixelStorei && pushClientAttrib && popClientAttrib && genFramebuffers && bindFramebuffer &&
               checkFramebufferStatus && framebufferRenderbuffer && genRenderbuffers && bindRenderbuffer &&
               renderbufferStorage && blitFramebuffer;
    }
    bool Multitexture() const { return activeTexture && clientActiveTexture && multiTexCoord2fv && multiTexCoord4fv; }
};

// Looked up while a context is current (a host's lookup may need one).
const Gl& TheGl() {
    static const Gl gl = [] {
        Gl g;
        g.getString = Proc<decltype(g.getString)>("glGetString");
        g.readBuffer = Proc<decltype(g.readBuffer)>("glReadBuffer");
        g.readPixels = Proc<decltype(g.readPixels)>("glReadPixels");
        g.getIntegerv = Proc<decltype(g.getIntegerv)>("glGetIntegerv");
        g.isEnabled = Proc<decltype(g.isEnabled)>("glIsEnabled");
        g.enable = Proc<decltype(g.enable)>("glEnable");
        g.disable = Proc<decltype(g.disable)>("glDisable");
        g.clear = Proc<decltype(g.clear)>("glClear");
        g.pixelStorei = Proc<decltype(g.pixelStorei)>("glPixelStorei");
        g.pushClientAttrib = Proc<decltype(g.pushClientAttrib)>("glPushClientAttrib");
        g.popClientAttrib = Proc<decltype(g.popClientAttrib)>("glPopClientAttrib");
        g.genFramebuffers = Proc<decltype(g.genFramebuffers)>("glGenFramebuffers");
        g.bindFramebuffer = Proc<decltype(g.bindFramebuffer)>("glBindFramebuffer");
        g.checkFramebufferStatus = Proc<decltype(g.checkFramebufferStatus)>("glCheckFramebufferStatus");
        g.framebufferRenderbuffer = Proc<decltype(g.framebufferRenderbuffer)>("glFramebufferRenderbuffer");
        g.genRenderbuffers = Proc<decltype(g.genRenderbuffers)>("glGenRenderbuffers");
        g.bindRenderbuffer = Proc<decltype(g.bindRenderbuffer)>("glBindRenderbuffer");
        g.renderbufferStorage = Proc<decltype(g.renderbufferStorage)>("glRenderbufferStorage");
        g.blitFramebuffer = Proc<decltype(g.blitFramebuffer)>("glBlitFramebuffer");
        g.activeTexture = Proc<decltype(g.activeTexture)>("glActiveTextureARB");
        g.clientActiveTexture = Proc<decltype(g.clientActiveTexture)>("glClientActiveTextureARB");
        g.multiTexCoord2fv = Proc<decltype(g.multiTexCoord2fv)>("glMultiTexCoord2fvARB");
        g.multiTexCoord4fv = Proc<decltype(g.multiTexCoord4fv)>("glMultiTexCoord4fvARB");
        return g;
    }();
    return gl;
}

// ---- pixel formats -----------------------------------------------------------------

PIXELFORMATDESCRIPTOR Format(int number) {
    const bool deep = number == 1 || number == 3;
    const bool doubled = number <= 2;
    PIXELFORMATDESCRIPTOR f{};
    f.nSize = sizeof f;
    f.nVersion = 1;
    f.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | (doubled ? PFD_DOUBLEBUFFER : 0);
    f.iPixelType = PFD_TYPE_RGBA;
    f.iLayerType = PFD_MAIN_PLANE;
    if (deep) {
        f.cColorBits = 32;
        f.cRedBits = f.cGreenBits = f.cBlueBits = f.cAlphaBits = 8;
        f.cRedShift = 16;
        f.cGreenShift = 8;
        f.cAlphaShift = 24;
        f.cDepthBits = 24;
        f.cStencilBits = 8;
    } else {
        f.cColorBits = 16;
        f.cRedBits = 5;
        f.cRedShift = 11;
        f.cGreenBits = 6;
        f.cGreenShift = 5;
        f.cBlueBits = 5;
        f.cDepthBits = 16;
    }
    return f;
}

int FormatsOffered() { return host::Current().HasGl() ? kFormatCount : 0; }

// ---- state ---------------------------------------------------------------------------

struct Context {
    host::GlContext* surface = nullptr;  // the host's; destroyed with this context
    HWND window = nullptr;
    int width = 0;
    int height = 0;
    bool keptFront = false;  // the front buffer GL_FRONT reads is the layer's copy
    bool prepared = false;
    GLuint frontFramebuffer = 0;
    GLuint frontRenderbuffer = 0;
    bool readFront = false;  // glReadBuffer(GL_FRONT) asked for while the front is kept
    // GL_WIN_swap_hint: the rectangles the next swap shows (GL's window
    // coordinates, x and y from the bottom left); none: the whole picture.
    std::vector<RECT> swapHints;
    bool current = false;
    std::thread::id currentOn;
};

using ContextHandle = handles::Handle<handles::Kind::GlContext>;

struct State {
    std::recursive_mutex mutex;
    std::map<HWND, int> formats;  // windows with a format set
    handles::HandleTable<std::unique_ptr<Context>, handles::Kind::GlContext> contexts;
};

State& TheState() {
    static State state;
    return state;
}

thread_local HGLRC tCurrent = nullptr;
thread_local HDC tCurrentDc = nullptr;

Context* FindContext(HGLRC rc) {
    std::unique_ptr<Context>* found = TheState().contexts.Find(ContextHandle::Of(rc));
    return found ? found->get() : nullptr;
}

Context* CurrentContext() { return tCurrent ? FindContext(tCurrent) : nullptr; }

// The window of a window DC; null (ERROR_INVALID_HANDLE) for any other.
HWND WindowOf(HDC dc) {
    HWND window = gdi::WindowOfDc(dc);
    if (!window || !IsWindow(window)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return window;
}

// The window's format, forgetting windows that went away (handles are never
// reused, so this only keeps the map small).
int WindowFormat(HWND window) {
    auto& formats = TheState().formats;
    std::erase_if(formats, [](const auto& entry) { return !IsWindow(entry.first); });
    auto found = formats.find(window);
    return found == formats.end() ? 0 : found->second;
}

// The kept front buffer: a colour renderbuffer of the surface's size, black
// until the first swap. Made on the first wglMakeCurrent, with the state the
// new context starts with, so the clear needs no saving.
bool PrepareFront(Context* c) {
    const Gl& gl = TheGl();
    if (!gl.Complete()) return false;
    gl.genRenderbuffers(1, &c->frontRenderbuffer);
    gl.bindRenderbuffer(kGlRenderbuffer, c->frontRenderbuffer);
    gl.renderbufferStorage(kGlRenderbuffer, kGlRgba8, c->width, c->height);
    gl.bindRenderbuffer(kGlRenderbuffer, 0);
    gl.genFramebuffers(1, &c->frontFramebuffer);
    gl.bindFramebuffer(kGlFramebuffer, c->frontFramebuffer);
    gl.framebufferRenderbuffer(kGlFramebuffer, kGlColorAttachment0, kGlRenderbuffer, c->frontRenderbuffer);
    const bool complete = gl.checkFramebufferStatus(kGlFramebuffer) == kGlFramebufferComplete;
    if (complete) gl.clear(kGlColorBufferBit);
    gl.bindFramebuffer(kGlFramebuffer, 0);
    return complete;
}

// Copies the back buffer to the kept front buffer. The blit obeys the
// scissor test only, so that is put aside; the program's framebuffer
// bindings come back as they were.
void CopyToFront(const Context& c) {
    const Gl& gl = TheGl();
    GLint readBinding = 0, drawBinding = 0;
    gl.getIntegerv(kGlReadFramebufferBinding, &readBinding);
    gl.getIntegerv(kGlDrawFramebufferBinding, &drawBinding);
    const bool scissor = gl.isEnabled(kGlScissorTest) != 0;
    if (scissor) gl.disable(kGlScissorTest);
    gl.bindFramebuffer(kGlReadFramebuffer, 0);
    gl.bindFramebuffer(kGlDrawFramebuffer, c.frontFramebuffer);
    gl.blitFramebuffer(0, 0, c.width, c.height, 0, 0, c.width, c.height, kGlColorBufferBit, kGlNearest);
    gl.bindFramebuffer(kGlReadFramebuffer, static_cast<GLuint>(readBinding));
    gl.bindFramebuffer(kGlDrawFramebuffer, static_cast<GLuint>(drawBinding));
    if (scissor) gl.enable(kGlScissorTest);
}

// The swapped picture as GL reads it: BGRA bytes read little-endian
// (0xAARRGGBB), rows bottom up.
struct Picture {
    const std::uint32_t* rows = nullptr;
    int width = 0;
    int height = 0;
    // The picture's row y counted from the top.
    const std::uint32_t* Row(LONG y) const {
        return rows + static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(width);
    }
};

// Reads the kept front buffer into memory kept for the thread's next swap
// (read as it is: the rows are turned and the alpha dropped as they go into
// the window); the program's pixel-store settings come back as they were.
Picture ReadFront(const Context& c) {
    const Gl& gl = TheGl();
    thread_local std::vector<std::uint32_t> rows;
    rows.resize(static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.height));
    GLint readBinding = 0;
    gl.getIntegerv(kGlReadFramebufferBinding, &readBinding);
    gl.pushClientAttrib(kGlClientPixelStoreBit);
    gl.pixelStorei(kGlPackAlignment, 4);
    for (GLenum reset : {0x0D02u, 0x0D03u, 0x0D04u, 0x0D00u, 0x0D01u})  // row length, skips, swap, lsb first
        gl.pixelStorei(reset, 0);
    gl.bindFramebuffer(kGlReadFramebuffer, c.frontFramebuffer);
    gl.readPixels(0, 0, c.width, c.height, kGlBgra, kGlUnsignedByte, rows.data());
    gl.bindFramebuffer(kGlReadFramebuffer, static_cast<GLuint>(readBinding));
    gl.popClientAttrib();
    return Picture{rows.data(), c.width, c.height};
}

// Puts the presented picture into the window's client area, as a window
// drawn by OpenGL shows through GDI on the original.
// Copies the part of the picture (whose top left lies at the screen point
// origin) that falls on the client area of target and within part (the
// picture's coordinates, rows top down) into that area.
void CopyPictureInto(HWND target, const Picture& picture, POINT origin, const RECT& part) {
    const int width = picture.width, height = picture.height;
    HDC dc = GetDC(target);
    if (!dc) return;
    POINT at{0, 0};
    ClientToScreen(target, &at);
    {
        std::lock_guard guard(gdi::Lock());
        gdi::Dc* targetDc = gdi::FindDc(dc);
        const gdi::Surface s = targetDc ? targetDc->Target() : gdi::Surface{};
        if (s.top && s.bitsPerPixel == 32) {
            // The overlap in the picture's coordinates.
            const LONG left = std::max<LONG>({0, part.left, at.x - origin.x});
            const LONG top = std::max<LONG>({0, part.top, at.y - origin.y});
            const LONG right = std::min<LONG>({width, part.right, at.x - origin.x + s.width});
            const LONG bottom = std::min<LONG>({height, part.bottom, at.y - origin.y + s.height});
            for (LONG y = top; y < bottom && left < right; ++y) {
                u8* out = s.top + s.stride * (y - (at.y - origin.y)) + (left - (at.x - origin.x)) * 4;
                const std::uint32_t* in = picture.Row(y) + left;
                for (LONG x = 0; x < right - left; ++x) {
                    const std::uint32_t pixel = in[x] & 0x00FFFFFFu;
                    std::memcpy(out + x * 4, &pixel, 4);
                }
            }
        }
    }
    ReleaseDC(target, dc);
}

// The picture goes to the window's client area: the whole of it, or only the
// parts the swap hints named. A child window without WS_CLIPSIBLINGS is not
// clipped by its siblings: its picture also covers the parts of the visible
// siblings it overlaps (a full-screen OpenGL view draws over the menu bar and
// pop-ups, whose pictures are in the frame), until they paint themselves again.
void ShowInWindow(HWND window, const Picture& picture, const std::vector<RECT>& hints) {
    const int width = picture.width, height = picture.height;
    thread_local std::vector<RECT> parts;  // its memory kept for the thread's next swap
    parts.clear();
    for (const RECT& hint : hints)
        parts.push_back(RECT{hint.left, height - hint.bottom, hint.right, height - hint.top});
    if (hints.empty()) parts.push_back(RECT{0, 0, width, height});
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    for (const RECT& part : parts) CopyPictureInto(window, picture, origin, part);
    const auto style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
    HWND parent = GetParent(window);
    if (!(style & WS_CHILD) || (style & WS_CLIPSIBLINGS) || !parent) return;
    for (HWND w = GetWindow(parent, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
        if (w != window && IsWindowVisible(w))
            for (const RECT& part : parts) CopyPictureInto(w, picture, origin, part);
}

// glAddSwapHintRectWIN: one more rectangle for the current context's next swap.
void AddSwapHintRectWin(GLint x, GLint y, GLsizei width, GLsizei height) {
    std::lock_guard lock(TheState().mutex);
    Context* c = CurrentContext();
    if (!c || width <= 0 || height <= 0) return;
    c->swapHints.push_back(RECT{x, y, x + width, y + height});
}

// ---- what "opengl32.dll" puts in front of the driver -----------------------------

bool HasToken(const char* list, const char* token) {
    if (!list) return false;
    const std::size_t length = std::strlen(token);
    for (const char* at = std::strstr(list, token); at; at = std::strstr(at + 1, token)) {
        const bool starts = at == list || at[-1] == ' ';
        const bool ends = at[length] == '\0' || at[length] == ' ';
        if (starts && ends) return true;
    }
    return false;
}

// Whether the SGIS stand-in is offered in the current context.
bool SgisOffered() {
    if (!SgisOn() || !CurrentContext()) return false;
    const Gl& gl = TheGl();
    return gl.getString && gl.Multitexture() &&
           HasToken(reinterpret_cast<const char*>(gl.getString(kGlExtensions)), "GL_ARB_multitexture");
}

const GLubyte* GetStringThrough(GLenum name) {
    const Gl& gl = TheGl();
    if (!gl.getString) return nullptr;
    const GLubyte* answer = gl.getString(name);
    if (name != kGlExtensions || !answer) return answer;
    // Kept for the process, as the driver keeps its strings: one per
    // different driver list.
    static std::mutex mutex;
    static std::set<std::string> lists;
    std::lock_guard lock(mutex);
    std::string list = reinterpret_cast<const char*>(answer);
    if (!list.empty() && list.back() != ' ') list += ' ';
    list += "GL_WIN_swap_hint";
    if (SgisOffered()) list += " GL_SGIS_multitexture";
    return reinterpret_cast<const GLubyte*>(lists.insert(list).first->c_str());
}

void ReadBufferThrough(GLenum mode) {
    const Gl& gl = TheGl();
    {
        std::lock_guard lock(TheState().mutex);
        Context* c = CurrentContext();
        if (c && c->keptFront) {
            c->readFront = mode == kGlFront || mode == kGlFrontLeft;
            if (c->readFront) return;
        }
    }
    if (gl.readBuffer) gl.readBuffer(mode);
}

void ReadPixelsThrough(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels) {
    const Gl& gl = TheGl();
    if (!gl.readPixels) return;
    GLuint front = 0;
    {
        std::lock_guard lock(TheState().mutex);
        Context* c = CurrentContext();
        if (c && c->keptFront && c->readFront) front = c->frontFramebuffer;
    }
    GLint readBinding = 0;
    if (front && gl.getIntegerv) gl.getIntegerv(kGlReadFramebufferBinding, &readBinding);
    // Only the window's own framebuffer has a front buffer.
    if (!front || readBinding != 0) {
        gl.readPixels(x, y, width, height, format, type, pixels);
        return;
    }
    gl.bindFramebuffer(kGlReadFramebuffer, front);
    gl.readPixels(x, y, width, height, format, type, pixels);
    gl.bindFramebuffer(kGlReadFramebuffer, 0);
}

GLenum ArbUnit(GLenum sgisUnit) {
    // Outside the SGIS units the value goes on as it is, for GL to refuse.
    return sgisUnit >= GL_TEXTURE0_SGIS && sgisUnit < GL_TEXTURE0_SGIS + kSgisUnits
               ? sgisUnit - GL_TEXTURE0_SGIS + kGlTexture0Arb
               : sgisUnit;
}

void SelectTextureSgis(GLenum unit) {
    const Gl& gl = TheGl();
    gl.activeTexture(ArbUnit(unit));
    gl.clientActiveTexture(ArbUnit(unit));
}
void MultiTexCoord2fvSgis(GLenum unit, const GLfloat* st) { TheGl().multiTexCoord2fv(ArbUnit(unit), st); }
void MultiTexCoord4fvSgis(GLenum unit, const GLfloat* strq) { TheGl().multiTexCoord4fv(ArbUnit(unit), strq); }

template <typename F>
FARPROC AsProc(F* f) {
    return reinterpret_cast<FARPROC>(f);
}

FARPROC InterposedGl(const char* name) {
    if (std::strcmp(name, "glGetString") == 0) return AsProc(&GetStringThrough);
    if (std::strcmp(name, "glReadBuffer") == 0) return AsProc(&ReadBufferThrough);
    if (std::strcmp(name, "glReadPixels") == 0) return AsProc(&ReadPixelsThrough);
    return nullptr;
}

bool OpenGlAvailable() { return OpenLibrary(false) != nullptr; }
bool GluAvailable() { return OpenLibrary(true) != nullptr; }

FARPROC ResolveGl(const char* name) {
    // GLX and GLU names are no OpenGL calls, though a host's lookup might
    // make a stub for any name that starts with "gl".
    if (std::strncmp(name, "gl", 2) != 0 || std::strncmp(name, "glX", 3) == 0 || std::strncmp(name, "glu", 3) == 0)
        return nullptr;
    return GlProc(name);
}

FARPROC ResolveGlu(const char* name) {
    void* glu = OpenLibrary(true);
    if (!glu || std::strncmp(name, "glu", 3) != 0) return nullptr;
    return reinterpret_cast<FARPROC>(dlsym(glu, name));
}

BOOL NotSupported() {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}

struct RegisterAtStart {
    RegisterAtStart() { layer::RegisterOpenGlModules(); }
};
const RegisterAtStart g_registerAtStart;

}  // namespace

// ---- pixel formats -----------------------------------------------------------------

int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* wanted) {
    if (!WindowOf(dc)) return 0;
    if (!wanted) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (wanted->iPixelType != PFD_TYPE_RGBA) return 0;
    constexpr DWORD kRequired = PFD_DRAW_TO_WINDOW | PFD_DRAW_TO_BITMAP | PFD_SUPPORT_GDI | PFD_SUPPORT_OPENGL;
    const bool wantDouble = (wanted->dwFlags & PFD_DOUBLEBUFFER) != 0;
    // Larger is better, compared in order: buffering, enough colour, colour
    // nearness, enough depth, depth nearness.
    auto score = [&](const PIXELFORMATDESCRIPTOR& f) {
        return std::array<int, 5>{((f.dwFlags & PFD_DOUBLEBUFFER) != 0) == wantDouble,
                                  f.cColorBits >= wanted->cColorBits, -std::abs(f.cColorBits - wanted->cColorBits),
                                  f.cDepthBits >= wanted->cDepthBits, -std::abs(f.cDepthBits - wanted->cDepthBits)};
    };
    int best = 0;
    std::array<int, 5> bestScore{};
    for (int n = 1; n <= FormatsOffered(); ++n) {
        const PIXELFORMATDESCRIPTOR f = Format(n);
        if ((wanted->dwFlags & kRequired & ~f.dwFlags) != 0) continue;
        const std::array<int, 5> s = score(f);
        if (best == 0 || s > bestScore) {
            best = n;
            bestScore = s;
        }
    }
    return best;
}

int DescribePixelFormat(HDC dc, int format, UINT bytes, PIXELFORMATDESCRIPTOR* out) {
    if (!WindowOf(dc)) return 0;
    const int count = FormatsOffered();
    if (!out) return count;
    if (format < 1 || format > count) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const PIXELFORMATDESCRIPTOR f = Format(format);
    std::memcpy(out, &f, std::min<std::size_t>(bytes, sizeof f));
    return count;
}

int GetPixelFormat(HDC dc) {
    HWND window = WindowOf(dc);
    if (!window) return 0;
    std::lock_guard lock(TheState().mutex);
    return WindowFormat(window);
}

BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR*) {
    HWND window = WindowOf(dc);
    if (!window) return FALSE;
    if (format == 0) return TRUE;
    if (format < 0 || format > FormatsOffered()) {
        SetLastError(ERROR_INVALID_PIXEL_FORMAT);
        return FALSE;
    }
    std::lock_guard lock(TheState().mutex);
    const int set = WindowFormat(window);
    if (set != 0 && set != format) {
        SetLastError(ERROR_INVALID_PIXEL_FORMAT);
        return FALSE;
    }
    TheState().formats[window] = format;
    return TRUE;
}

BOOL SwapBuffers(HDC dc) {
    HWND window = WindowOf(dc);
    if (!window) return FALSE;
    std::unique_lock lock(TheState().mutex);
    Context* c = CurrentContext();
    if (!c || c->window != window) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const std::vector<RECT> hints = std::move(c->swapHints);
    c->swapHints.clear();
    if (c->keptFront) CopyToFront(*c);
    if (!c->keptFront) return host::Current().SwapGlBuffers(c->surface) ? TRUE : FALSE;
    const Picture picture = ReadFront(*c);
    lock.unlock();
    ShowInWindow(window, picture, hints);
    if (IsWindowVisible(window)) layer::PresentToHost();
    return TRUE;
}

// ---- wgl ---------------------------------------------------------------------------

int wglChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* wanted) { return ChoosePixelFormat(dc, wanted); }
BOOL wglCopyContext(HGLRC, HGLRC, UINT) { return NotSupported(); }

HGLRC wglCreateContext(HDC dc) {
    HWND window = WindowOf(dc);
    if (!window) return nullptr;
    std::lock_guard lock(TheState().mutex);
    const int format = WindowFormat(window);
    if (format == 0) {
        SetLastError(ERROR_INVALID_PIXEL_FORMAT);
        return nullptr;
    }
    RECT client{};
    GetClientRect(window, &client);
    host::Host& h = host::Current();
    const PIXELFORMATDESCRIPTOR f = Format(format);
    host::GlConfig config;
    // The host shows one picture, the windows composed; a context's own
    // on-screen surface would be a second window beside (or under) it, so
    // each frame goes into the window's picture at the swap instead.
    config.offscreen = true;
    config.width = std::max<LONG>(1, client.right - client.left);
    config.height = std::max<LONG>(1, client.bottom - client.top);
    config.depthBits = f.cDepthBits;
    config.stencilBits = f.cStencilBits;
    host::GlContext* surface = h.CreateGlContext(config);
    if (!surface) {
        SetLastError(ERROR_INVALID_PIXEL_FORMAT);
        return nullptr;
    }
    auto c = std::make_unique<Context>();
    c->surface = surface;
    c->window = window;
    c->width = config.width;
    c->height = config.height;
    c->keptFront = true;
    const ContextHandle handle = TheState().contexts.Add<handles::Kind::GlContext>(std::move(c));
    if (!handle) {
        h.DestroyGlContext(surface);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return handle.As<HGLRC__>();
}

HGLRC wglCreateLayerContext(HDC dc, int layer) {
    if (layer == 0) return wglCreateContext(dc);
    NotSupported();
    return nullptr;
}

BOOL wglDeleteContext(HGLRC rc) {
    std::lock_guard lock(TheState().mutex);
    Context* c = FindContext(rc);
    if (!c) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (c->current && c->currentOn != std::this_thread::get_id()) {
        SetLastError(ERROR_BUSY);
        return FALSE;
    }
    if (tCurrent == rc) {
        host::Current().MakeGlCurrent(nullptr);
        tCurrent = nullptr;
        tCurrentDc = nullptr;
    }
    host::Current().DestroyGlContext(c->surface);
    TheState().contexts.Remove(ContextHandle::Of(rc));
    return TRUE;
}

BOOL wglDescribeLayerPlane(HDC, int, int, UINT, LAYERPLANEDESCRIPTOR*) { return NotSupported(); }
int wglDescribePixelFormat(HDC dc, int format, UINT bytes, PIXELFORMATDESCRIPTOR* out) {
    return DescribePixelFormat(dc, format, bytes, out);
}

HGLRC wglGetCurrentContext() {
    std::lock_guard lock(TheState().mutex);
    return CurrentContext() ? tCurrent : nullptr;
}

HDC wglGetCurrentDC() {
    std::lock_guard lock(TheState().mutex);
    return CurrentContext() ? tCurrentDc : nullptr;
}

PROC wglGetDefaultProcAddress(LPCSTR) { return nullptr; }
int wglGetLayerPaletteEntries(HDC, int, int, int, COLORREF*) { return NotSupported(); }
int wglGetPixelFormat(HDC dc) { return GetPixelFormat(dc); }

namespace {

// Mesa's dispatch answers every "gl" name with a stub, known or not; its
// table tells the names it knows (an offset of -1: none). Where that table is
// not loaded (another driver) the driver's own answer stands.
bool DriverKnows(const char* name) {
    using Offset = int (*)(const char*);
    static std::atomic<Offset> table{nullptr};
    Offset offset = table.load();
    if (offset == nullptr) {
        if (void* glapi = dlopen("libglapi.so.0", RTLD_LAZY | RTLD_NOLOAD)) {
            offset = reinterpret_cast<Offset>(dlsym(glapi, "_glapi_get_proc_offset"));
            table.store(offset);
        }
    }
    return offset == nullptr || offset(name) >= 0;
}

}  // namespace

PROC wglGetProcAddress(LPCSTR name) {
    if (!name) return nullptr;
    {
        std::lock_guard lock(TheState().mutex);
        if (!CurrentContext()) return nullptr;
    }
    if (FARPROC interposed = InterposedGl(name)) return interposed;
    if (std::strcmp(name, "glAddSwapHintRectWIN") == 0) return AsProc(&AddSwapHintRectWin);
    const bool sgisName = std::strcmp(name, "glSelectTextureSGIS") == 0 ||
                          std::strcmp(name, "glMultiTexCoord2fvSGIS") == 0 ||
                          std::strcmp(name, "glMultiTexCoord4fvSGIS") == 0;
    if (sgisName) {
        if (!SgisOffered()) return nullptr;
        if (std::strcmp(name, "glSelectTextureSGIS") == 0) return AsProc(&SelectTextureSgis);
        if (std::strcmp(name, "glMultiTexCoord2fvSGIS") == 0) return AsProc(&MultiTexCoord2fvSgis);
        return AsProc(&MultiTexCoord4fvSgis);
    }
    if (!DriverKnows(name)) return nullptr;
    return reinterpret_cast<PROC>(host::Current().GlFunction(name));
}

namespace {

// Makes no context current on this thread.
void ReleaseCurrent() {
    if (Context* old = CurrentContext()) {
        host::Current().MakeGlCurrent(nullptr);
        old->current = false;
    }
    tCurrent = nullptr;
    tCurrentDc = nullptr;
}

// As on the original, a failed wglMakeCurrent leaves no context current.
BOOL MakeCurrentFailed(DWORD error) {
    if (error) SetLastError(error);
    ReleaseCurrent();
    return FALSE;
}

}  // namespace

BOOL wglMakeCurrent(HDC dc, HGLRC rc) {
    std::lock_guard lock(TheState().mutex);
    if (!rc) {
        ReleaseCurrent();
        return TRUE;
    }
    Context* c = FindContext(rc);
    if (!c) return MakeCurrentFailed(ERROR_INVALID_HANDLE);
    if (c->current && c->currentOn != std::this_thread::get_id()) return MakeCurrentFailed(ERROR_BUSY);
    HWND window = WindowOf(dc);
    if (!window) return MakeCurrentFailed(0);
    if (window != c->window) return MakeCurrentFailed(ERROR_INVALID_PIXEL_FORMAT);
    if (Context* old = CurrentContext(); old && old != c) old->current = false;
    if (!host::Current().MakeGlCurrent(c->surface)) {
        tCurrent = nullptr;
        tCurrentDc = nullptr;
        return MakeCurrentFailed(ERROR_INVALID_HANDLE);
    }
    c->current = true;
    c->currentOn = std::this_thread::get_id();
    tCurrent = rc;
    tCurrentDc = dc;
    if (c->keptFront && !c->prepared) {
        c->prepared = PrepareFront(c);
        if (!c->prepared) c->keptFront = false;  // then GL_FRONT is the driver's
    }
    return TRUE;
}

BOOL wglRealizeLayerPalette(HDC, int, BOOL) { return NotSupported(); }
int wglSetLayerPaletteEntries(HDC, int, int, int, const COLORREF*) { return NotSupported(); }
BOOL wglSetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* descriptor) {
    return SetPixelFormat(dc, format, descriptor);
}
BOOL wglShareLists(HGLRC, HGLRC) { return NotSupported(); }
BOOL wglSwapBuffers(HDC dc) { return SwapBuffers(dc); }
BOOL wglSwapLayerBuffers(HDC dc, UINT planes) {
    if (planes & kSwapMainPlane) return SwapBuffers(dc);
    return NotSupported();
}
BOOL wglUseFontBitmapsA(HDC, DWORD, DWORD, DWORD) { return NotSupported(); }
BOOL wglUseFontBitmapsW(HDC, DWORD, DWORD, DWORD) { return NotSupported(); }
BOOL wglUseFontOutlinesA(HDC, DWORD, DWORD, DWORD, FLOAT, FLOAT, int, GLYPHMETRICSFLOAT*) { return NotSupported(); }
BOOL wglUseFontOutlinesW(HDC, DWORD, DWORD, DWORD, FLOAT, FLOAT, int, GLYPHMETRICSFLOAT*) { return NotSupported(); }

// ---- layer controls --------------------------------------------------------------------

namespace layer {

void RegisterOpenGlModules() {
    RegisterModule("opengl32.dll",
                   {{"wglChoosePixelFormat", AsProc(&wglChoosePixelFormat)},
                    {"wglCopyContext", AsProc(&wglCopyContext)},
                    {"wglCreateContext", AsProc(&wglCreateContext)},
                    {"wglCreateLayerContext", AsProc(&wglCreateLayerContext)},
                    {"wglDeleteContext", AsProc(&wglDeleteContext)},
                    {"wglDescribeLayerPlane", AsProc(&wglDescribeLayerPlane)},
                    {"wglDescribePixelFormat", AsProc(&wglDescribePixelFormat)},
                    {"wglGetCurrentContext", AsProc(&wglGetCurrentContext)},
                    {"wglGetCurrentDC", AsProc(&wglGetCurrentDC)},
                    {"wglGetDefaultProcAddress", AsProc(&wglGetDefaultProcAddress)},
                    {"wglGetLayerPaletteEntries", AsProc(&wglGetLayerPaletteEntries)},
                    {"wglGetPixelFormat", AsProc(&wglGetPixelFormat)},
                    {"wglGetProcAddress", AsProc(&wglGetProcAddress)},
                    {"wglMakeCurrent", AsProc(&wglMakeCurrent)},
                    {"wglRealizeLayerPalette", AsProc(&wglRealizeLayerPalette)},
                    {"wglSetLayerPaletteEntries", AsProc(&wglSetLayerPaletteEntries)},
                    {"wglSetPixelFormat", AsProc(&wglSetPixelFormat)},
                    {"wglShareLists", AsProc(&wglShareLists)},
                    {"wglSwapBuffers", AsProc(&wglSwapBuffers)},
                    {"wglSwapLayerBuffers", AsProc(&wglSwapLayerBuffers)},
                    {"wglUseFontBitmapsA", AsProc(&wglUseFontBitmapsA)},
                    {"wglUseFontBitmapsW", AsProc(&wglUseFontBitmapsW)},
                    {"wglUseFontOutlinesA", AsProc(&wglUseFontOutlinesA)},
                    {"wglUseFontOutlinesW", AsProc(&wglUseFontOutlinesW)},
                    {"glGetString", AsProc(&GetStringThrough)},
                    {"glReadBuffer", AsProc(&ReadBufferThrough)},
                    {"glReadPixels", AsProc(&ReadPixelsThrough)}});
    RegisterModuleResolver("opengl32.dll", ModuleResolver{&OpenGlAvailable, &ResolveGl});
    RegisterModule("glu32.dll", {});
    RegisterModuleResolver("glu32.dll", ModuleResolver{&GluAvailable, &ResolveGlu});
}

void SetOpenGlLibraries(const std::string& gl, const std::string& glu) {
    Libraries& libs = TheLibraries();
    std::lock_guard lock(libs.mutex);
    libs.glName = gl;
    libs.gluName = glu;
}

void SetSgisMultitexture(bool on) {
    std::lock_guard lock(TheLibraries().mutex);
    TheLibraries().sgis = on;
}

}  // namespace layer

}  // namespace win
