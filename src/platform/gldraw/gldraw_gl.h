// Our declarations of the OpenGL types, values and entry points the drawer
// calls, and their lookup through the host; for the drawer's own files
// (platform/gldraw/gldraw*.cpp).
#pragma once

#include <cstddef>

#include "platform/host/host.h"

namespace win::gldraw {

// Our declarations of the GL types and values used here.
using GLenum = unsigned int;
using GLint = int;
using GLuint = unsigned int;
using GLsizei = int;
using GLbitfield = unsigned int;
using GLboolean = unsigned char;
using GLfloat = float;
using GLchar = char;

// Supplies the small part of OpenGL that the drawer needs, without a system GL header: constants
// with the standard's numeric values, and a table of function pointers. The constants are passed
// as arguments to calls made through the table. ResolveAll has to succeed before any such call,
// since the pointers start out null. Values and signatures must match the OpenGL ABI exactly,
// because a wrong one still compiles and goes wrong only at run time.
constexpr GLenum kPoints = 0x0000;
constexpr GLenum kLines = 0x0001;
constexpr GLenum kTriangles = 0x0004;
// The eight comparisons are consecutive and in the order of Compare in gldraw.h, so a function's
// value is kNever plus its index: LessEqual is 3, giving 0x0203.
constexpr GLenum kNever = 0x0200;  // .. kNever + 7: always
constexpr GLenum kZero = 0;
constexpr GLenum kOne = 1;
// Blend in gldraw.h lists its factors in this same order after Zero and One, so a factor is
// kSrcColour plus its index less 2: DestAlpha is 6, giving 0x0304. Zero and One lie outside the
// run and keep their own values.
constexpr GLenum kSrcColour = 0x0300;  // .. 0x0307: one minus dest colour
constexpr GLenum kBlend = 0x0BE2;
constexpr GLenum kDepthTest = 0x0B71;
constexpr GLenum kScissorTest = 0x0C11;
// OpenGL starts with dithering enabled, so it has to be disabled where exact colours matter.
constexpr GLenum kDither = 0x0BD0;
constexpr GLenum kTexture2D = 0x0DE1;
// Unit n is selected with kTexture0 + n, whereas a sampler uniform takes the plain number n.
constexpr GLenum kTexture0 = 0x84C0;
constexpr GLenum kMagFilter = 0x2800;
constexpr GLenum kMinFilter = 0x2801;
constexpr GLenum kWrapS = 0x2802;
constexpr GLenum kWrapT = 0x2803;
constexpr GLenum kNearest = 0x2600;
constexpr GLenum kLinear = 0x2601;
// In these four values, adding 1 makes filtering within a level linear and adding 2 blends between
// levels: 0x2700 + 1 + 2 is kLinearMipmapLinear. They are valid for kMinFilter only.
constexpr GLenum kNearestMipmapNearest = 0x2700;
constexpr GLenum kLinearMipmapNearest = 0x2701;
constexpr GLenum kNearestMipmapLinear = 0x2702;
constexpr GLenum kLinearMipmapLinear = 0x2703;
constexpr GLenum kRepeat = 0x2901;
constexpr GLenum kClampToEdge = 0x812F;
constexpr GLenum kMirroredRepeat = 0x8370;
constexpr GLenum kBaseLevel = 0x813C;
// A mipmapped minifying filter needs every level up to this limit or down to 1 x 1; a shorter
// chain must lower the limit, or the texture is incomplete.
constexpr GLenum kMaxLevel = 0x813D;
constexpr GLenum kRgba = 0x1908;
// On a little-endian machine a 0xAARRGGBB word lies in memory as B, G, R, A, so with kUnsignedByte
// such pixels transfer without reordering.
constexpr GLenum kBgra = 0x80E1;
constexpr GLenum kRgba8 = 0x8058;
constexpr GLenum kUnsignedByte = 0x1401;
constexpr GLenum kFloat = 0x1406;
constexpr GLenum kArrayBuffer = 0x8892;
constexpr GLenum kStreamDraw = 0x88E0;
constexpr GLenum kFragmentShader = 0x8B30;
constexpr GLenum kVertexShader = 0x8B31;
constexpr GLenum kCompileStatus = 0x8B81;
constexpr GLenum kLinkStatus = 0x8B82;
constexpr GLenum kFramebuffer = 0x8D40;
constexpr GLenum kRenderbuffer = 0x8D41;
constexpr GLenum kColourAttachment0 = 0x8CE0;
constexpr GLenum kDepthAttachment = 0x8D00;
constexpr GLenum kDepthComponent24 = 0x81A6;
constexpr GLenum kFramebufferComplete = 0x8CD5;
constexpr GLenum kPackAlignment = 0x0D05;
constexpr GLenum kUnpackAlignment = 0x0CF5;
constexpr GLbitfield kColourBufferBit = 0x4000;
// Clearing depth obeys the depth mask, so depth writes must be on for this bit to have effect.
constexpr GLbitfield kDepthBufferBit = 0x0100;

struct Gl {
    void (*enable)(GLenum) = nullptr;
    void (*disable)(GLenum) = nullptr;
    void (*viewport)(GLint, GLint, GLsizei, GLsizei) = nullptr;
    // Takes x, y, width and height with y counted from the bottom in OpenGL's window coordinates,
    // not a right and bottom edge as Rect holds.
    void (*scissor)(GLint, GLint, GLsizei, GLsizei) = nullptr;
    void (*clearColor)(GLfloat, GLfloat, GLfloat, GLfloat) = nullptr;
    void (*clearDepth)(double) = nullptr;
    void (*clear)(GLbitfield) = nullptr;
    void (*colorMask)(GLboolean, GLboolean, GLboolean, GLboolean) = nullptr;
    void (*depthMask)(GLboolean) = nullptr;
    void (*depthFunc)(GLenum) = nullptr;
    void (*blendFunc)(GLenum, GLenum) = nullptr;
    void (*pixelStorei)(GLenum, GLint) = nullptr;
    void (*readPixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*) = nullptr;
    void (*genTextures)(GLsizei, GLuint*) = nullptr;
    void (*deleteTextures)(GLsizei, const GLuint*) = nullptr;
    void (*bindTexture)(GLenum, GLuint) = nullptr;
    void (*activeTexture)(GLenum) = nullptr;
    void (*texImage2D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*) = nullptr;
    // Writes into storage that texImage2D has already made; the region must lie inside that level.
    void (*texSubImage2D)(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*) = nullptr;
    void (*texParameteri)(GLenum, GLenum, GLint) = nullptr;
    void (*genFramebuffers)(GLsizei, GLuint*) = nullptr;
    void (*deleteFramebuffers)(GLsizei, const GLuint*) = nullptr;
    void (*bindFramebuffer)(GLenum, GLuint) = nullptr;
    void (*framebufferTexture2D)(GLenum, GLenum, GLenum, GLuint, GLint) = nullptr;
    void (*framebufferRenderbuffer)(GLenum, GLenum, GLenum, GLuint) = nullptr;
    GLenum (*checkFramebufferStatus)(GLenum) = nullptr;
    void (*genRenderbuffers)(GLsizei, GLuint*) = nullptr;
    void (*deleteRenderbuffers)(GLsizei, const GLuint*) = nullptr;
    void (*bindRenderbuffer)(GLenum, GLuint) = nullptr;
    void (*renderbufferStorage)(GLenum, GLenum, GLsizei, GLsizei) = nullptr;
    GLuint (*createShader)(GLenum) = nullptr;
    void (*shaderSource)(GLuint, GLsizei, const GLchar* const*, const GLint*) = nullptr;
    void (*compileShader)(GLuint) = nullptr;
    void (*getShaderiv)(GLuint, GLenum, GLint*) = nullptr;
    void (*deleteShader)(GLuint) = nullptr;
    GLuint (*createProgram)() = nullptr;
    void (*attachShader)(GLuint, GLuint) = nullptr;
    // Takes effect at the next linkProgram, so it must come before the link.
    void (*bindAttribLocation)(GLuint, GLuint, const GLchar*) = nullptr;
    void (*linkProgram)(GLuint) = nullptr;
    void (*getProgramiv)(GLuint, GLenum, GLint*) = nullptr;
    void (*useProgram)(GLuint) = nullptr;
    void (*deleteProgram)(GLuint) = nullptr;
    // Gives -1 for a name the linked program does not use; the uniform calls silently ignore that
    // location.
    GLint (*getUniformLocation)(GLuint, const GLchar*) = nullptr;
    void (*uniform1i)(GLint, GLint) = nullptr;
    void (*uniform1f)(GLint, GLfloat) = nullptr;
    void (*uniform4f)(GLint, GLfloat, GLfloat, GLfloat, GLfloat) = nullptr;
    void (*enableVertexAttribArray)(GLuint) = nullptr;
    // With a buffer bound to kArrayBuffer, the last argument is a byte offset into it, and that
    // binding is captured at this call.
    void (*vertexAttribPointer)(GLuint, GLint, GLenum, GLboolean, GLsizei, const void*) = nullptr;
    void (*drawArrays)(GLenum, GLint, GLsizei) = nullptr;
    void (*genBuffers)(GLsizei, GLuint*) = nullptr;
    void (*bindBuffer)(GLenum, GLuint) = nullptr;
    void (*bufferData)(GLenum, std::ptrdiff_t, const void*, GLenum) = nullptr;
    // Cannot grow a buffer: offset plus size must fit what bufferData allocated.
    void (*bufferSubData)(GLenum, std::ptrdiff_t, std::ptrdiff_t, const void*) = nullptr;
    void (*flush)() = nullptr;
};

// Looks every entry point up through the host; false when one is missing.
bool ResolveAll(host::Host& h, Gl& g);

}  // namespace win::gldraw
