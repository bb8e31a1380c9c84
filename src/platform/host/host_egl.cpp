// The headless host's OpenGL: EGL on Mesa, loaded by name. The display is
// the surfaceless Mesa platform (no window system; llvmpipe renders), and
// each context draws into a pbuffer of its size.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/host/host_headless.h"
#include "platform/host/rasteriser_threads.h"

namespace win::host {
namespace {

// Our declarations of the EGL calls and values used here.
using EGLDisplay = void*;
using EGLConfig = void*;
using EGLContext = void*;
using EGLSurface = void*;
using EGLint = std::int32_t;
using EGLBoolean = unsigned int;
using EGLenum = unsigned int;

// These values go straight to the EGL library, so they must equal the ones EGL defines. Attribute
// lists are built as key and value pairs and must end with kNone, which is how EGL finds their
// end.
constexpr EGLint kNone = 0x3038;
constexpr EGLint kAlphaSize = 0x3021;
constexpr EGLint kBlueSize = 0x3022;
constexpr EGLint kGreenSize = 0x3023;
constexpr EGLint kRedSize = 0x3024;
constexpr EGLint kDepthSize = 0x3025;
constexpr EGLint kStencilSize = 0x3026;
constexpr EGLint kSurfaceType = 0x3033;
constexpr EGLint kRenderableType = 0x3040;
constexpr EGLint kHeight = 0x3056;
constexpr EGLint kWidth = 0x3057;
constexpr EGLint kExtensions = 0x3055;
constexpr EGLint kPbufferBit = 0x0001;
constexpr EGLint kOpenGlBit = 0x0008;
constexpr EGLenum kOpenGlApi = 0x30A2;
constexpr EGLenum kPlatformSurfacelessMesa = 0x31DD;

// Filled in once by TheEgl and only read afterwards, which is why the methods use it without a
// lock. The getPlatformDisplay pointer is optional and may stay null; the other entry points must
// all be found before ready can become true.
struct Egl {
    void* library = nullptr;
    EGLDisplay display = nullptr;
    bool ready = false;

    void* (*getProcAddress)(const char*) = nullptr;
    const char* (*queryString)(EGLDisplay, EGLint) = nullptr;
    EGLDisplay (*getDisplay)(void*) = nullptr;
    EGLDisplay (*getPlatformDisplay)(EGLenum, void*, const EGLint*) = nullptr;
    EGLBoolean (*initialize)(EGLDisplay, EGLint*, EGLint*) = nullptr;
    EGLBoolean (*bindApi)(EGLenum) = nullptr;
    EGLBoolean (*chooseConfig)(EGLDisplay, const EGLint*, EGLConfig*, EGLint, EGLint*) = nullptr;
    EGLContext (*createContext)(EGLDisplay, EGLConfig, EGLContext, const EGLint*) = nullptr;
    EGLSurface (*createPbufferSurface)(EGLDisplay, EGLConfig, const EGLint*) = nullptr;
    EGLBoolean (*makeCurrent)(EGLDisplay, EGLSurface, EGLSurface, EGLContext) = nullptr;
    EGLBoolean (*swapBuffers)(EGLDisplay, EGLSurface) = nullptr;
    EGLBoolean (*destroyContext)(EGLDisplay, EGLContext) = nullptr;
    EGLBoolean (*destroySurface)(EGLDisplay, EGLSurface) = nullptr;
    EGLContext (*getCurrentContext)() = nullptr;
};

// F is deduced from the member that out points to, so the cast always takes the type declared in
// Egl. A wrong signature there would compile and fail only when called.
template <typename F>
bool Load(void* library, const char* name, F* out) {
    *out = reinterpret_cast<F>(dlsym(library, name));
    return *out != nullptr;
}

// Loads EGL and opens its display once; later calls answer from the first.
Egl* TheEgl() {
    static std::once_flag once;
    static Egl* egl = new Egl;  // never closed: drivers keep threads and state until exit
    // A failure is remembered as well: any early return below leaves ready false, and later calls
    // answer null without trying again. Threads that arrive during the first call wait until it
    // has finished.
    std::call_once(once, [] {
        Egl& e = *egl;
        // Keep this ahead of dlopen, so that it has run before any EGL code is loaded.
        ChooseRasteriserThreads();
        e.library = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!e.library) return;
        // The chain stops at the first name that is missing, and the pointers after it stay null.
        // The early return then keeps ready false, so no caller gets a table with holes in it.
        bool ok = Load(e.library, "eglGetProcAddress", &e.getProcAddress) &&
                  Load(e.library, "eglQueryString", &e.queryString) &&
                  Load(e.library, "eglGetDisplay", &e.getDisplay) &&
                  Load(e.library, "eglInitialize", &e.initialize) && Load(e.library, "eglBindAPI", &e.bindApi) &&
                  Load(e.library, "eglChooseConfig", &e.chooseConfig) &&
                  Load(e.library, "eglCreateContext", &e.createContext) &&
                  Load(e.library, "eglCreatePbufferSurface", &e.createPbufferSurface) &&
                  Load(e.library, "eglMakeCurrent", &e.makeCurrent) &&
                  Load(e.library, "eglSwapBuffers", &e.swapBuffers) &&
                  Load(e.library, "eglDestroyContext", &e.destroyContext) &&
                  Load(e.library, "eglDestroySurface", &e.destroySurface) &&
                  Load(e.library, "eglGetCurrentContext", &e.getCurrentContext);
        if (!ok) return;
        // Asking with a null display queries the extensions of the EGL client library itself,
        // before any display exists. An EGL without support for that answers null, hence the test
        // before strstr.
        const char* clientExtensions = e.queryString(nullptr, kExtensions);
        if (clientExtensions && std::strstr(clientExtensions, "EGL_MESA_platform_surfaceless")) {
            // An extension function need not be exported by the library, so it is fetched through
            // eglGetProcAddress and not with dlsym.
            e.getPlatformDisplay = reinterpret_cast<decltype(e.getPlatformDisplay)>(
                e.getProcAddress("eglGetPlatformDisplayEXT"));
            if (e.getPlatformDisplay) e.display = e.getPlatformDisplay(kPlatformSurfacelessMesa, nullptr, nullptr);
        }
        // Without the surfaceless platform: the default display (which may
        // need a window system; failing is fine).
        if (!e.display) e.display = e.getDisplay(nullptr);
        EGLint major = 0, minor = 0;
        if (!e.display || !e.initialize(e.display, &major, &minor)) return;
        e.ready = e.bindApi(kOpenGlApi) != 0;
    });
    return egl->ready ? egl : nullptr;
}

// Pairs a context with the pbuffer it draws into. The methods below cast any GlContext they are
// given to this type without a check, so they must be passed only pointers that came from
// CreateGlContext.
class EglContext final : public GlContext {
public:
    EGLContext context = nullptr;
    EGLSurface surface = nullptr;
};

// What MakeGlCurrent last made current on this thread.
thread_local GlContext* tCurrent = nullptr;

}  // namespace

// The first call does the whole loading of EGL, so it can take far longer than later ones.
bool HeadlessHost::HasGl() { return TheEgl() != nullptr; }

GlContext* HeadlessHost::CreateGlContext(const GlConfig& config) {
    Egl* egl = TheEgl();
    if (!egl || config.width <= 0 || config.height <= 0) return nullptr;
    // EGL treats the colour, depth and stencil sizes as minimums, so the chosen config may have
    // more bits than were asked for.
    const EGLint attributes[] = {kSurfaceType, kPbufferBit, kRenderableType, kOpenGlBit, kRedSize, 8, kGreenSize, 8,
                                 kBlueSize,    8,           kAlphaSize,      8,          kDepthSize,
                                 config.depthBits, kStencilSize, config.stencilBits, kNone};
    EGLConfig chosen = nullptr;
    EGLint count = 0;
    // The call can succeed and still match nothing, so the count is tested too. Room for one
    // config is given, so the first in EGL's own order is taken.
    if (!egl->chooseConfig(egl->display, attributes, &chosen, 1, &count) || count < 1) return nullptr;
    const EGLint size[] = {kWidth, config.width, kHeight, config.height, kNone};
    EGLSurface surface = egl->createPbufferSurface(egl->display, chosen, size);
    if (!surface) return nullptr;
    // The null share context means that textures and other objects are not shared between contexts
    // made here.
    EGLContext context = egl->createContext(egl->display, chosen, nullptr, nullptr);
    if (!context) {
        // The surface already exists at this point and nothing else refers to it, so it is freed
        // here before giving up.
        egl->destroySurface(egl->display, surface);
        return nullptr;
    }
    auto* out = new EglContext;
    out->context = context;
    out->surface = surface;
    out->width = config.width;
    out->height = config.height;
    return out;
}

bool HeadlessHost::MakeGlCurrent(GlContext* context) {
    Egl* egl = TheEgl();
    if (!egl) return false;
    auto* c = static_cast<EglContext*>(context);
    // A null context passes null for both surfaces and the context, which is how EGL releases the
    // current one. When the call fails, tCurrent is left alone and still names the previous
    // context.
    if (!egl->makeCurrent(egl->display, c ? c->surface : nullptr, c ? c->surface : nullptr, c ? c->context : nullptr))
        return false;
    tCurrent = context;
    return true;
}

// The answer is per thread: a context made current on another thread is not seen here.
GlContext* HeadlessHost::CurrentGlContext() { return tCurrent; }

bool HeadlessHost::SwapGlBuffers(GlContext* context) {
    Egl* egl = TheEgl();
    if (!egl || !context) return false;
    // EGL defines a swap of a pbuffer as having no effect, so the drawn picture stays where it is.
    return egl->swapBuffers(egl->display, static_cast<EglContext*>(context)->surface) != 0;
}

void HeadlessHost::DestroyGlContext(GlContext* context) {
    Egl* egl = TheEgl();
    if (!egl || !context) return;
    auto* c = static_cast<EglContext*>(context);
    // Current on this thread, it is released first (EGL would only mark it
    // for deletion and keep it alive).
    if (egl->getCurrentContext() == c->context) egl->makeCurrent(egl->display, nullptr, nullptr, nullptr);
    // Clears the note of this thread only. A context that is current on another thread should be
    // released there first, or that thread's tCurrent would keep pointing at the deleted object.
    if (tCurrent == context) tCurrent = nullptr;
    egl->destroyContext(egl->display, c->context);
    egl->destroySurface(egl->display, c->surface);
    delete c;
}

void* HeadlessHost::GlFunction(const char* name) {
    Egl* egl = TheEgl();
    if (!egl || !name) return nullptr;
    // A non-null answer does not prove that the function is supported, since EGL may return a stub
    // for an unknown name. The pointers stay usable because the library is never closed.
    return egl->getProcAddress(name);
}

}  // namespace win::host
