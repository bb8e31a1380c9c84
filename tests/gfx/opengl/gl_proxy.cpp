// The recording stand-in for the OpenGL libraries and the pixel-format calls.
#include "gl_proxy.h"

#include <cstring>
#include <utility>

#include "gfx/opengl/oglentry.h"
#include "platform/win/userdirs.h"

namespace gltest {

// Stands in for the OpenGL and GLU modules and the pixel-format calls, so back-end tests can run
// without a driver and examine what was asked of it. InstallProxy registers the fakes as module
// procedures. From then on, a GL, wgl or pixel-format call that reaches a fake appends one line of
// text to gProxy.calls, and texture uploads also keep their pixels. The same global holds the
// answers that tests can set beforehand, such as failure results and driver strings. Count,
// CountPrefix and InOrder then query the log. InstallProxy replaces the whole state, so settings
// must be made after it.
ProxyState gProxy;

namespace {

void Rec(std::string text) { gProxy.calls.push_back(std::move(text)); }

// Any type other than GL_UNSIGNED_BYTE counts as a packed 16-bit texel, whatever the format. Byte
// texels take 4 bytes for GL_RGBA and 3 for the rest, so a new byte format of another size needs a
// case here or KeepUpload copies the wrong length.
size_t TexelBytes(GLenum format, GLenum type) {
    if (type != GL_UNSIGNED_BYTE) return 2;
    return format == GL_RGBA ? 4 : 3;
}

// Copies the pixels, because the pointer need only be valid during the GL call while tests look at
// the data later. Rows are taken as tightly packed: 64 x 32 GL_RGBA bytes give 64 * 32 * 4 = 8192.
// A null pointer, which in GL allocates a texture without filling it, leaves data empty.
void KeepUpload(bool sub, int level, int internal, int w, int h, GLenum format, GLenum type, const void* pixels) {
    Upload up{sub, level, internal, w, h, format, type, {}};
    if (pixels != nullptr) {
        const u8* p = static_cast<const u8*>(pixels);
        up.data.assign(p, p + static_cast<size_t>(w) * static_cast<size_t>(h) * TexelBytes(format, type));
    }
    gProxy.uploads.push_back(std::move(up));
}

void FakeAlphaFunc(GLenum f, GLclampf r) { Rec(Call("glAlphaFunc", f, r)); }
void FakeBegin(GLenum m) { Rec(Call("glBegin", m)); }
void FakeBindTexture(GLenum t, GLuint n) { Rec(Call("glBindTexture", t, n)); }
void FakeBlendFunc(GLenum s, GLenum d) { Rec(Call("glBlendFunc", s, d)); }
void FakeClear(GLbitfield m) { Rec(Call("glClear", m)); }
void FakeClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) { Rec(Call("glClearColor", r, g, b, a)); }
void FakeClearDepth(GLclampd d) { Rec(Call("glClearDepth", d)); }
void FakeColor3f(GLfloat r, GLfloat g, GLfloat b) { Rec(Call("glColor3f", r, g, b)); }
void FakeColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) { Rec(Call("glColor4f", r, g, b, a)); }
void FakeColor4fv(const GLfloat* c) { Rec(Call("glColor4fv", c[0], c[1], c[2], c[3])); }
// The names follow the count in the same entry, each after a space, so one deletion of several
// textures is still one call in the log.
void FakeDeleteTextures(GLsizei n, const GLuint* names) {
    std::string text = Call("glDeleteTextures", n);
    for (GLsizei i = 0; i < n; ++i) text += " " + std::to_string(names[i]);
    Rec(text);
}
void FakeDepthFunc(GLenum f) { Rec(Call("glDepthFunc", f)); }
void FakeDepthMask(GLboolean w) { Rec(Call("glDepthMask", w)); }
void FakeDisable(GLenum c) { Rec(Call("glDisable", c)); }
void FakeEnable(GLenum c) { Rec(Call("glEnable", c)); }
void FakeEnd() { Rec("glEnd"); }
void FakeFinish() { Rec("glFinish"); }
void FakeFogfv(GLenum n, const GLfloat* v) { Rec(Call("glFogfv", n, v[0], v[1], v[2], v[3])); }
void FakeFogi(GLenum n, GLint v) { Rec(Call("glFogi", n, v)); }
void FakeFrontFace(GLenum m) { Rec(Call("glFrontFace", m)); }
// Names come from a running counter and are not reused after a deletion, so a name in the log
// stands for one texture until InstallProxy resets the state.
void FakeGenTextures(GLsizei n, GLuint* names) {
    for (GLsizei i = 0; i < n; ++i) names[i] = gProxy.nextName++;
    Rec(Call("glGenTextures", n));
}
// The request is logged even when stringsNull makes it fail. Any name besides vendor, renderer and
// version gets the extensions string. The result points into gProxy, so changing that string or
// reinstalling the proxy can invalidate it.
const GLubyte* FakeGetString(GLenum name) {
    Rec(Call("glGetString", name));
    if (gProxy.stringsNull) return nullptr;
    const std::string* s = name == GL_VENDOR     ? &gProxy.vendor
                           : name == GL_RENDERER ? &gProxy.renderer
                           : name == GL_VERSION  ? &gProxy.version
                                                 : &gProxy.extensions;
    return reinterpret_cast<const GLubyte*>(s->c_str());
}
void FakeHint(GLenum t, GLenum m) { Rec(Call("glHint", t, m)); }
void FakeLoadIdentity() { Rec("glLoadIdentity"); }
void FakeMatrixMode(GLenum m) { Rec(Call("glMatrixMode", m)); }
void FakePixelStorei(GLenum n, GLint v) { Rec(Call("glPixelStorei", n, v)); }
void FakeReadBuffer(GLenum m) { Rec(Call("glReadBuffer", m)); }
void FakeReadPixels(GLint x, GLint y, GLsizei w, GLsizei h, GLenum f, GLenum t, void* p) {
    Rec(Call("glReadPixels", x, y, w, h, f, t));
    // Rows of 3 x width bytes padded to 4, as the default pack alignment has them.
    const size_t bytes = static_cast<size_t>((3 * w + 3) & ~3) * static_cast<size_t>(h);
    // The smaller size wins, so a short frontBuffer is never read past its end and the remainder
    // of p stays untouched. With w = 5 a row is (15 + 3) & ~3 = 16 bytes.
    std::memcpy(p, gProxy.frontBuffer.data(), std::min(bytes, gProxy.frontBuffer.size()));
}
void FakeScalef(GLfloat x, GLfloat y, GLfloat z) { Rec(Call("glScalef", x, y, z)); }
void FakeTexCoord2f(GLfloat s, GLfloat t) { Rec(Call("glTexCoord2f", s, t)); }
void FakeTexCoord2fv(const GLfloat* st) { Rec(Call("glTexCoord2fv", st[0], st[1])); }
void FakeTexEnvi(GLenum t, GLenum n, GLint v) { Rec(Call("glTexEnvi", t, n, v)); }
void FakeTexImage2D(GLenum t, GLint l, GLint i, GLsizei w, GLsizei h, GLint b, GLenum f, GLenum ty, const void* p) {
    Rec(Call("glTexImage2D", t, l, i, w, h, b, f, ty));
    KeepUpload(false, l, i, w, h, f, ty, p);
}
void FakeTexParameteri(GLenum t, GLenum n, GLint v) { Rec(Call("glTexParameteri", t, n, v)); }
void FakeTexSubImage2D(GLenum t, GLint l, GLint x, GLint y, GLsizei w, GLsizei h, GLenum f, GLenum ty,
                       const void* p) {
    Rec(Call("glTexSubImage2D", t, l, x, y, w, h, f, ty));
    // A sub-image call carries no internal format, so 0 is stored. The x and y offsets are found
    // only in the logged text.
    KeepUpload(true, l, 0, w, h, f, ty, p);
}
void FakeTranslatef(GLfloat x, GLfloat y, GLfloat z) { Rec(Call("glTranslatef", x, y, z)); }
void FakeVertex2f(GLfloat x, GLfloat y) { Rec(Call("glVertex2f", x, y)); }
void FakeVertex3f(GLfloat x, GLfloat y, GLfloat z) { Rec(Call("glVertex3f", x, y, z)); }
void FakeVertex3fv(const GLfloat* v) { Rec(Call("glVertex3fv", v[0], v[1], v[2])); }
void FakeVertex4fv(const GLfloat* v) { Rec(Call("glVertex4fv", v[0], v[1], v[2], v[3])); }
void FakeViewport(GLint x, GLint y, GLsizei w, GLsizei h) { Rec(Call("glViewport", x, y, w, h)); }

// Lives outside ProxyState, so InstallProxy does not restart it and handles stay distinct from one
// test to the next. The first handle is 0x110, since the step is added before use; a failed
// creation does not advance it.
int gContextSerial = 0x100;
win::HGLRC FakeCreateContext(win::HDC) {
    Rec("wglCreateContext");
    if (!gProxy.contextResult) return nullptr;
    return reinterpret_cast<win::HGLRC>(static_cast<std::intptr_t>(gContextSerial += 0x10));
}
win::BOOL FakeDeleteContext(win::HGLRC) {
    Rec("wglDeleteContext");
    return 1;
}
void FakeSelectTexture(GLenum unit) { Rec(Call("glSelectTextureSGIS", unit)); }
void FakeMultiTexCoord2fv(GLenum unit, const GLfloat* st) { Rec(Call("glMultiTexCoord2fvSGIS", unit, st[0], st[1])); }
void FakeMultiTexCoord4fv(GLenum unit, const GLfloat* v) { Rec(Call("glMultiTexCoord4fvSGIS", unit, v[0], v[1])); }
// Lookups are logged whether or not they succeed. Names other than these three yield null, which
// is how an absent extension function is reported.
win::PROC FakeGetProcAddress(const char* name) {
    Rec(std::string("wglGetProcAddress ") + name);
    const std::string n = name;
    if (n == "glSelectTextureSGIS") return reinterpret_cast<win::PROC>(&FakeSelectTexture);
    if (n == "glMultiTexCoord2fvSGIS") return reinterpret_cast<win::PROC>(&FakeMultiTexCoord2fv);
    if (n == "glMultiTexCoord4fvSGIS") return reinterpret_cast<win::PROC>(&FakeMultiTexCoord4fv);
    return nullptr;
}
// Releasing the context succeeds regardless of makeCurrentResult; the configured result applies
// only when a context is being made current.
win::BOOL FakeMakeCurrent(win::HDC dc, win::HGLRC rc) {
    Rec(rc == nullptr ? "wglMakeCurrent none" : "wglMakeCurrent");
    (void)dc;
    return rc == nullptr ? 1 : gProxy.makeCurrentResult;
}
// These two only give the lookup a non-null address. They take no arguments and log nothing.
void FakeGluErrorString() {}
void FakeGluBuild2DMipmaps() {}

int FakeChoose(win::HDC, const win::PIXELFORMATDESCRIPTOR* want) {
    Rec(Call("ChoosePixelFormat", want->dwFlags, want->iPixelType, want->cColorBits, want->cDepthBits));
    return gProxy.chooseResult;
}
// A null out is accepted, as when a caller wants only the number of formats. Every format index
// gets the same description.
int FakeDescribe(win::HDC, int format, win::UINT bytes, win::PIXELFORMATDESCRIPTOR* out) {
    Rec(Call("DescribePixelFormat", format, bytes));
    if (out != nullptr) *out = gProxy.described;
    return 4;
}
int FakeGet(win::HDC) {
    Rec("GetPixelFormat");
    return gProxy.currentFormat;
}
// The chosen format is not stored: FakeGet goes on returning currentFormat as the test set it.
win::BOOL FakeSet(win::HDC, int format, const win::PIXELFORMATDESCRIPTOR*) {
    Rec(Call("SetPixelFormat", format));
    return gProxy.setResult;
}
win::BOOL FakeSwap(win::HDC) {
    Rec("SwapBuffers");
    ++gProxy.swaps;
    return 1;
}
// The initialisers are positional, so their order must match the members of PixelFormatCalls.
// Static storage keeps the address given to SetPixelFormatCalls valid.
const PixelFormatCalls kFakeFormats{FakeChoose, FakeDescribe, FakeGet, FakeSet, FakeSwap};

// Erases the signature so that all fakes fit one table. The compiler cannot check the match any
// more, so a fake's parameters must agree with the type its caller casts back to.
template <typename Fn>
win::FARPROC P(Fn fn) {
    return reinterpret_cast<win::FARPROC>(fn);
}

}  // namespace

win::PIXELFORMATDESCRIPTOR GoodFormat() {
    win::PIXELFORMATDESCRIPTOR f{};
    f.nSize = sizeof f;
    f.nVersion = 1;
    f.dwFlags = win::PFD_DRAW_TO_WINDOW | win::PFD_SUPPORT_OPENGL | win::PFD_DOUBLEBUFFER;
    f.iPixelType = win::PFD_TYPE_RGBA;
    f.cColorBits = 16;
    f.cDepthBits = 16;
    return f;
}

// leaveOut names one opengl32 entry to withhold, so a test can see how a missing function is
// handled; null or an unknown name withholds nothing. It has no effect on the GLU entries, which
// withGlu controls as a pair.
void InstallProxy(const char* leaveOut, bool withGlu) {
    gProxy = ProxyState{};
    // Must follow the reset above, which would otherwise overwrite the description.
    gProxy.described = GoodFormat();
    const win::layer::ModuleProcs all{
        {"glAlphaFunc", P(FakeAlphaFunc)},         {"glBegin", P(FakeBegin)},
        {"glBindTexture", P(FakeBindTexture)},     {"glBlendFunc", P(FakeBlendFunc)},
        {"glClear", P(FakeClear)},                 {"glClearColor", P(FakeClearColor)},
        {"glClearDepth", P(FakeClearDepth)},       {"glColor3f", P(FakeColor3f)},
        {"glColor4f", P(FakeColor4f)},             {"glColor4fv", P(FakeColor4fv)},
        {"glDeleteTextures", P(FakeDeleteTextures)}, {"glDepthFunc", P(FakeDepthFunc)},
        {"glDepthMask", P(FakeDepthMask)},         {"glDisable", P(FakeDisable)},
        {"glEnable", P(FakeEnable)},               {"glEnd", P(FakeEnd)},
        {"glFinish", P(FakeFinish)},               {"glFogfv", P(FakeFogfv)},
        {"glFogi", P(FakeFogi)},                   {"glFrontFace", P(FakeFrontFace)},
        {"glGenTextures", P(FakeGenTextures)},     {"glGetString", P(FakeGetString)},
        {"glHint", P(FakeHint)},                   {"glLoadIdentity", P(FakeLoadIdentity)},
        {"glMatrixMode", P(FakeMatrixMode)},       {"glPixelStorei", P(FakePixelStorei)},
        {"glReadBuffer", P(FakeReadBuffer)},       {"glReadPixels", P(FakeReadPixels)},
        {"glScalef", P(FakeScalef)},               {"glTexCoord2f", P(FakeTexCoord2f)},
        {"glTexCoord2fv", P(FakeTexCoord2fv)},     {"glTexEnvi", P(FakeTexEnvi)},
        {"glTexImage2D", P(FakeTexImage2D)},       {"glTexParameteri", P(FakeTexParameteri)},
        {"glTexSubImage2D", P(FakeTexSubImage2D)}, {"glTranslatef", P(FakeTranslatef)},
        {"glVertex2f", P(FakeVertex2f)},           {"glVertex3f", P(FakeVertex3f)},
        {"glVertex3fv", P(FakeVertex3fv)},         {"glVertex4fv", P(FakeVertex4fv)},
        {"glViewport", P(FakeViewport)},           {"wglCreateContext", P(FakeCreateContext)},
        {"wglDeleteContext", P(FakeDeleteContext)}, {"wglGetProcAddress", P(FakeGetProcAddress)},
        {"wglMakeCurrent", P(FakeMakeCurrent)},
    };
    win::layer::ModuleProcs procs;
    for (const auto& p : all) {
        if (leaveOut == nullptr || p.first != leaveOut) procs.push_back(p);
    }
    win::layer::RegisterModule("opengl32.dll", procs);
    if (withGlu) {
        win::layer::RegisterModule("glu32.dll", {{"gluErrorString", P(FakeGluErrorString)},
                                                 {"gluBuild2DMipmaps", P(FakeGluBuild2DMipmaps)}});
    }
    OpenGL::SetPixelFormatCalls(&kFakeFormats);
    OpenGL::ResetOpenGLForTesting();
}

// The back-end is reset while the fakes are still registered, and only then are they withdrawn.
// gProxy keeps its contents, so the log can still be read afterwards.
void RemoveProxy() {
    OpenGL::ResetOpenGLForTesting();
    OpenGL::SetPixelFormatCalls(nullptr);
    win::layer::UnregisterModule("opengl32.dll");
    win::layer::UnregisterModule("glu32.dll");
}

// Only the two logs are emptied. The swap counter, the next texture name and the configured
// results carry on.
void ClearCalls() {
    gProxy.calls.clear();
    gProxy.uploads.clear();
}

// Compares the whole entry, arguments included.
int Count(const std::string& call) {
    int n = 0;
    for (const std::string& c : gProxy.calls) n += c == call ? 1 : 0;
    return n;
}

// Searching backwards from position 0 can match only at the start, which makes this a starts-with
// test. A prefix of "glColor4f" therefore also counts glColor4fv entries.
int CountPrefix(const std::string& prefix) {
    int n = 0;
    for (const std::string& c : gProxy.calls) n += c.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
}

// Looks for a subsequence: other calls may lie between the expected ones. With the log A, B, A, C,
// the list A, C passes and C, A fails. One logged call satisfies at most one expected entry, so a
// repeated entry needs as many calls. An empty list passes.
bool InOrder(const std::vector<std::string>& expected) {
    size_t at = 0;
    for (const std::string& c : gProxy.calls) {
        if (at < expected.size() && c == expected[at]) ++at;
    }
    return at == expected.size();
}

}  // namespace gltest
