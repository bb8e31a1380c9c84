// The OpenGL entry table: "opengl32.dll" and "glu32.dll" loaded by name, the
// entry points the back end calls resolved into slots, and one-line
// forwarders through them. Also the window pixel-format calls the surface
// makes, behind a table a test may replace.
#pragma once

#include "gfx/opengl/glconst.h"
#include "platform/basetypes.h"
#include "platform/win/wgl.h"

namespace OpenGL {

// The slots, in the order of the library's export list (the OpenGL 1.1
// functions alphabetically, then its wgl functions). Only the entries the
// back end calls are resolved.
enum EntrySlot : int {
    kAlphaFunc, kBegin, kBindTexture, kBlendFunc, kClear, kClearColor, kClearDepth, kColor3f, kColor4f,
    kColor4fv, kDeleteTextures, kDepthFunc, kDepthMask, kDisable, kEnable, kEnd, kFinish, kFogfv, kFogi,
    kFrontFace, kGenTextures, kGetString, kHint, kLoadIdentity, kMatrixMode, kPixelStorei, kReadBuffer,
    kReadPixels, kScalef, kTexCoord2f, kTexCoord2fv, kTexEnvi, kTexImage2D, kTexParameteri, kTexSubImage2D,
    kTranslatef, kVertex2f, kVertex3f, kVertex3fv, kVertex4fv, kViewport,
    kWglCreateContext, kWglDeleteContext, kWglGetProcAddress, kWglMakeCurrent,
    kEntryCount
};

// The exported name of each slot.
extern const char* const kEntryNames[kEntryCount];

// Loads "opengl32.dll", then "glu32.dll", and resolves every slot from the
// first. False when either library or any slot's name is missing (slots
// after the missing one stay empty). Loads once: later calls answer the
// first call's result without loading again.
bool LoadOpenGL();
// Whether LoadOpenGL succeeded.
bool OpenGLLoaded();
// Frees both libraries and forgets the answer, so that the next LoadOpenGL
// loads again (tests).
void ResetOpenGLForTesting();

// The resolved slot (null before a successful load).
win::FARPROC Entry(EntrySlot slot);

// ---- forwarders (calling one whose slot is empty is a fault) --------------
void glAlphaFunc(GLenum func, GLclampf ref);
void glBegin(GLenum mode);
void glBindTexture(GLenum target, GLuint texture);
void glBlendFunc(GLenum source, GLenum dest);
void glClear(GLbitfield mask);
void glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha);
void glClearDepth(GLclampd depth);
void glColor3f(GLfloat red, GLfloat green, GLfloat blue);
void glColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha);
void glColor4fv(const GLfloat* rgba);
void glDeleteTextures(GLsizei count, const GLuint* names);
void glDepthFunc(GLenum func);
void glDepthMask(GLboolean write);
void glDisable(GLenum cap);
void glEnable(GLenum cap);
void glEnd();
void glFinish();
void glFogfv(GLenum name, const GLfloat* values);
void glFogi(GLenum name, GLint value);
void glFrontFace(GLenum mode);
void glGenTextures(GLsizei count, GLuint* names);
const GLubyte* glGetString(GLenum name);
void glHint(GLenum target, GLenum mode);
void glLoadIdentity();
void glMatrixMode(GLenum mode);
void glPixelStorei(GLenum name, GLint value);
void glReadBuffer(GLenum mode);
void glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels);
void glScalef(GLfloat x, GLfloat y, GLfloat z);
void glTexCoord2f(GLfloat s, GLfloat t);
void glTexCoord2fv(const GLfloat* st);
void glTexEnvi(GLenum target, GLenum name, GLint value);
void glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border,
                  GLenum format, GLenum type, const void* pixels);
void glTexParameteri(GLenum target, GLenum name, GLint value);
void glTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height, GLenum format,
                     GLenum type, const void* pixels);
void glTranslatef(GLfloat x, GLfloat y, GLfloat z);
void glVertex2f(GLfloat x, GLfloat y);
void glVertex3f(GLfloat x, GLfloat y, GLfloat z);
void glVertex3fv(const GLfloat* xyz);
void glVertex4fv(const GLfloat* xyzw);
void glViewport(GLint x, GLint y, GLsizei width, GLsizei height);

// The library's wgl calls (named apart from the platform's own).
win::HGLRC CreateContext(win::HDC dc);
win::BOOL DeleteContext(win::HGLRC context);
win::PROC GetProcAddressGL(const char* name);
win::BOOL MakeCurrent(win::HDC dc, win::HGLRC context);

// ---- window pixel formats ------------------------------------------------------
// The GDI pixel-format calls the surface and the renderer probe make; by
// default the platform's. Every pointer is set.
struct PixelFormatCalls {
    int (*choose)(win::HDC dc, const win::PIXELFORMATDESCRIPTOR* wanted);
    int (*describe)(win::HDC dc, int format, win::UINT bytes, win::PIXELFORMATDESCRIPTOR* out);
    int (*get)(win::HDC dc);
    win::BOOL (*set)(win::HDC dc, int format, const win::PIXELFORMATDESCRIPTOR* descriptor);
    win::BOOL (*swap)(win::HDC dc);
};
// Installs other calls (null: the platform's again). The table must outlive
// its use.
void SetPixelFormatCalls(const PixelFormatCalls* calls);
const PixelFormatCalls& PixelFormats();

}  // namespace OpenGL
