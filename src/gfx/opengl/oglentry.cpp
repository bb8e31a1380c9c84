// The OpenGL entry table: loading the two libraries, resolving the slots, the
// forwarders and the replaceable pixel-format calls.
#include "gfx/opengl/oglentry.h"

#include "platform/win/modules.h"

namespace OpenGL {

// Binds OpenGL at run time: the libraries are loaded by name, each name here is looked up into the
// slot of the same index, and the forwarders call through those slots. The order must therefore
// match EntrySlot exactly; "glClear" stands at index 4 because kClear is 4. LoadOpenGL has to
// succeed before a forwarder is used, since none of them checks its slot. The pixel-format calls
// are separate from the slots: they go through their own replaceable table, which works without a
// load.
const char* const kEntryNames[kEntryCount] = {
    "glAlphaFunc", "glBegin", "glBindTexture", "glBlendFunc", "glClear", "glClearColor", "glClearDepth",
    "glColor3f", "glColor4f", "glColor4fv", "glDeleteTextures", "glDepthFunc", "glDepthMask", "glDisable",
    "glEnable", "glEnd", "glFinish", "glFogfv", "glFogi", "glFrontFace", "glGenTextures", "glGetString",
    "glHint", "glLoadIdentity", "glMatrixMode", "glPixelStorei", "glReadBuffer", "glReadPixels", "glScalef",
    "glTexCoord2f", "glTexCoord2fv", "glTexEnvi", "glTexImage2D", "glTexParameteri", "glTexSubImage2D",
    "glTranslatef", "glVertex2f", "glVertex3f", "glVertex3fv", "glVertex4fv", "glViewport",
    "wglCreateContext", "wglDeleteContext", "wglGetProcAddress", "wglMakeCurrent",
};

namespace {

win::FARPROC gSlots[kEntryCount] = {};
win::HMODULE gOpenGL32 = nullptr;
win::HMODULE gGlu32 = nullptr;
// Kept apart from gLoaded so that a failed load is remembered too and not tried again on each
// call.
bool gTried = false;
bool gLoaded = false;

template <typename Fn>
Fn Slot(EntrySlot slot) {
    // The slot has lost its real signature, so the type given by the forwarder is the only
    // description of the call; a wrong one compiles and fails at run time.
    return reinterpret_cast<Fn>(gSlots[slot]);
}

const PixelFormatCalls kPlatformCalls{win::ChoosePixelFormat, win::DescribePixelFormat, win::GetPixelFormat,
                                      win::SetPixelFormat, win::SwapBuffers};
const PixelFormatCalls* gPixelFormats = &kPlatformCalls;

bool Load() {
    gOpenGL32 = win::LoadLibraryA("opengl32.dll");
    if (gOpenGL32 == nullptr) return false;
    // No entry is resolved from this library, yet its absence makes the whole load fail.
    gGlu32 = win::LoadLibraryA("glu32.dll");
    if (gGlu32 == nullptr) return false;
    for (int i = 0; i < kEntryCount; ++i) {
        gSlots[i] = win::GetProcAddress(gOpenGL32, kEntryNames[i]);
        // Stops at the first missing name. Slots before it stay filled and both library handles
        // stay stored, so ResetOpenGLForTesting can still release them.
        if (gSlots[i] == nullptr) return false;
    }
    return true;
}

}  // namespace

bool LoadOpenGL() {
    if (!gTried) {
        gTried = true;
        gLoaded = Load();
    }
    return gLoaded;
}

bool OpenGLLoaded() { return gLoaded; }

void ResetOpenGLForTesting() {
    if (gOpenGL32 != nullptr) win::FreeLibrary(gOpenGL32);
    if (gGlu32 != nullptr) win::FreeLibrary(gGlu32);
    gOpenGL32 = nullptr;
    gGlu32 = nullptr;
    // The addresses point into the library just freed, so they are cleared along with the handles.
    for (win::FARPROC& slot : gSlots) slot = nullptr;
    gTried = false;
    gLoaded = false;
}

// A failed load may leave some slots filled, so a non-null entry doesn't prove success;
// OpenGLLoaded does.
win::FARPROC Entry(EntrySlot slot) { return gSlots[slot]; }

void glAlphaFunc(GLenum func, GLclampf ref) { Slot<void (*)(GLenum, GLclampf)>(kAlphaFunc)(func, ref); }
// Between this and glEnd OpenGL accepts only vertex data calls such as colours, texture
// coordinates and vertices; state changes like glBindTexture must come before it.
void glBegin(GLenum mode) { Slot<void (*)(GLenum)>(kBegin)(mode); }
void glBindTexture(GLenum target, GLuint texture) {
    Slot<void (*)(GLenum, GLuint)>(kBindTexture)(target, texture);
}
void glBlendFunc(GLenum source, GLenum dest) { Slot<void (*)(GLenum, GLenum)>(kBlendFunc)(source, dest); }
void glClear(GLbitfield mask) { Slot<void (*)(GLbitfield)>(kClear)(mask); }
void glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) {
    Slot<void (*)(GLclampf, GLclampf, GLclampf, GLclampf)>(kClearColor)(r, g, b, a);
}
void glClearDepth(GLclampd depth) { Slot<void (*)(GLclampd)>(kClearDepth)(depth); }
void glColor3f(GLfloat r, GLfloat g, GLfloat b) { Slot<void (*)(GLfloat, GLfloat, GLfloat)>(kColor3f)(r, g, b); }
void glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
    Slot<void (*)(GLfloat, GLfloat, GLfloat, GLfloat)>(kColor4f)(r, g, b, a);
}
void glColor4fv(const GLfloat* rgba) { Slot<void (*)(const GLfloat*)>(kColor4fv)(rgba); }
void glDeleteTextures(GLsizei count, const GLuint* names) {
    Slot<void (*)(GLsizei, const GLuint*)>(kDeleteTextures)(count, names);
}
void glDepthFunc(GLenum func) { Slot<void (*)(GLenum)>(kDepthFunc)(func); }
// The mask also governs glClear: with depth writes off, clearing GL_DEPTH_BUFFER_BIT leaves the
// depth buffer unchanged.
void glDepthMask(GLboolean write) { Slot<void (*)(GLboolean)>(kDepthMask)(write); }
void glDisable(GLenum cap) { Slot<void (*)(GLenum)>(kDisable)(cap); }
void glEnable(GLenum cap) { Slot<void (*)(GLenum)>(kEnable)(cap); }
void glEnd() { Slot<void (*)()>(kEnd)(); }
// Blocks until the commands issued so far are complete, so frequent calls cost speed.
void glFinish() { Slot<void (*)()>(kFinish)(); }
void glFogfv(GLenum name, const GLfloat* values) { Slot<void (*)(GLenum, const GLfloat*)>(kFogfv)(name, values); }
void glFogi(GLenum name, GLint value) { Slot<void (*)(GLenum, GLint)>(kFogi)(name, value); }
void glFrontFace(GLenum mode) { Slot<void (*)(GLenum)>(kFrontFace)(mode); }
void glGenTextures(GLsizei count, GLuint* names) { Slot<void (*)(GLsizei, GLuint*)>(kGenTextures)(count, names); }
// Needs a current context; the text belongs to OpenGL and must not be freed.
const GLubyte* glGetString(GLenum name) { return Slot<const GLubyte* (*)(GLenum)>(kGetString)(name); }
void glHint(GLenum target, GLenum mode) { Slot<void (*)(GLenum, GLenum)>(kHint)(target, mode); }
void glLoadIdentity() { Slot<void (*)()>(kLoadIdentity)(); }
void glMatrixMode(GLenum mode) { Slot<void (*)(GLenum)>(kMatrixMode)(mode); }
void glPixelStorei(GLenum name, GLint value) { Slot<void (*)(GLenum, GLint)>(kPixelStorei)(name, value); }
void glReadBuffer(GLenum mode) { Slot<void (*)(GLenum)>(kReadBuffer)(mode); }
// Rows come bottom first and are padded to the pack alignment, 4 by default: three GL_RGB byte
// pixels take 9 bytes but 12 per row. The buffer must be sized for that.
void glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels) {
    Slot<void (*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*)>(kReadPixels)(x, y, width, height, format,
                                                                                        type, pixels);
}
// Multiplies the current matrix, so its order relative to glTranslatef matters: a scale issued
// first also scales the later translation.
void glScalef(GLfloat x, GLfloat y, GLfloat z) { Slot<void (*)(GLfloat, GLfloat, GLfloat)>(kScalef)(x, y, z); }
void glTexCoord2f(GLfloat s, GLfloat t) { Slot<void (*)(GLfloat, GLfloat)>(kTexCoord2f)(s, t); }
void glTexCoord2fv(const GLfloat* st) { Slot<void (*)(const GLfloat*)>(kTexCoord2fv)(st); }
void glTexEnvi(GLenum target, GLenum name, GLint value) {
    Slot<void (*)(GLenum, GLenum, GLint)>(kTexEnvi)(target, name, value);
}
// Null pixels reserve the image without filling it, which glTexSubImage2D can do afterwards.
void glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border,
                  GLenum format, GLenum type, const void* pixels) {
    Slot<void (*)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*)>(kTexImage2D)(
        target, level, internalFormat, width, height, border, format, type, pixels);
}
// The default minifying filter expects mipmaps, so a texture with only level 0 needs
// GL_TEXTURE_MIN_FILTER set to GL_NEAREST or GL_LINEAR before it can be drawn.
void glTexParameteri(GLenum target, GLenum name, GLint value) {
    Slot<void (*)(GLenum, GLenum, GLint)>(kTexParameteri)(target, name, value);
}
// Replaces part of an existing image; the rectangle must lie inside the size given to
// glTexImage2D.
void glTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height, GLenum format,
                     GLenum type, const void* pixels) {
    Slot<void (*)(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*)>(kTexSubImage2D)(
        target, level, x, y, width, height, format, type, pixels);
}
void glTranslatef(GLfloat x, GLfloat y, GLfloat z) {
    Slot<void (*)(GLfloat, GLfloat, GLfloat)>(kTranslatef)(x, y, z);
}
void glVertex2f(GLfloat x, GLfloat y) { Slot<void (*)(GLfloat, GLfloat)>(kVertex2f)(x, y); }
void glVertex3f(GLfloat x, GLfloat y, GLfloat z) { Slot<void (*)(GLfloat, GLfloat, GLfloat)>(kVertex3f)(x, y, z); }
void glVertex3fv(const GLfloat* xyz) { Slot<void (*)(const GLfloat*)>(kVertex3fv)(xyz); }
void glVertex4fv(const GLfloat* xyzw) { Slot<void (*)(const GLfloat*)>(kVertex4fv)(xyzw); }
void glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    Slot<void (*)(GLint, GLint, GLsizei, GLsizei)>(kViewport)(x, y, width, height);
}

// The device context must already have its pixel format set. The new context isn't current until
// MakeCurrent is called.
win::HGLRC CreateContext(win::HDC dc) { return Slot<win::HGLRC (*)(win::HDC)>(kWglCreateContext)(dc); }
win::BOOL DeleteContext(win::HGLRC context) {
    return Slot<win::BOOL (*)(win::HGLRC)>(kWglDeleteContext)(context);
}
// Serves extension functions and needs a current context. OpenGL 1.1 functions are generally not
// found this way, which is why the slots are filled from the library's exports.
win::PROC GetProcAddressGL(const char* name) {
    return Slot<win::PROC (*)(const char*)>(kWglGetProcAddress)(name);
}
// The current context is kept per thread; a null context releases the calling thread's one.
win::BOOL MakeCurrent(win::HDC dc, win::HGLRC context) {
    return Slot<win::BOOL (*)(win::HDC, win::HGLRC)>(kWglMakeCurrent)(dc, context);
}

// Null is turned into the platform table, so gPixelFormats is never null and PixelFormats can
// dereference it unchecked.
void SetPixelFormatCalls(const PixelFormatCalls* calls) { gPixelFormats = calls != nullptr ? calls : &kPlatformCalls; }
const PixelFormatCalls& PixelFormats() { return *gPixelFormats; }

}  // namespace OpenGL
